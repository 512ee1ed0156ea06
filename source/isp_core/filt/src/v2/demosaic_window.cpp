// Demosaic filter v2.2: colour types, border rules and padded window copies.
#include "isp_core/filt/src/v2/demosaic_window.h"

namespace dmsc {

int mirrorIndex(int index, int last) {
    if (last <= 0) return 0;
    // Repeated mirroring at 0 and at `last` is periodic with period 2 * last.
    const int period = 2 * last;
    int folded = index % period;
    if (folded < 0) folded += period;
    return folded > last ? period - folded : folded;
}

int clampIndex(int index, int last) { return index < 0 ? 0 : (index > last ? last : index); }

PaddedPlane::PaddedPlane(ConstPlane source, int pad, Border border)
    : stride_(static_cast<std::ptrdiff_t>(source.width) + 2 * pad), pad_(pad) {
    const int paddedHeight = source.height + 2 * pad;
    data_.resize(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(paddedHeight));
    auto sourceIndex = [border](int index, int last) {
        return border == Border::kMirror ? mirrorIndex(index, last) : clampIndex(index, last);
    };
    std::vector<int> columns(static_cast<std::size_t>(stride_));
    for (int i = 0; i < stride_; ++i) columns[i] = sourceIndex(i - pad, source.width - 1);
    for (int row = 0; row < paddedHeight; ++row) {
        const int32_t* in = source.data + static_cast<std::ptrdiff_t>(sourceIndex(row - pad, source.height - 1)) *
                                              source.stride;
        int32_t* out = data_.data() + static_cast<std::ptrdiff_t>(row) * stride_;
        for (int i = 0; i < pad; ++i) out[i] = in[columns[i]];
        for (int i = 0; i < source.width; ++i) out[pad + i] = in[i];
        for (int i = pad + source.width; i < stride_; ++i) out[i] = in[columns[i]];
    }
}

std::vector<int> mirrorTable(int size, int pad) {
    std::vector<int> table(static_cast<std::size_t>(size) + 2 * static_cast<std::size_t>(pad));
    for (int i = 0; i < static_cast<int>(table.size()); ++i) table[i] = mirrorIndex(i - pad, size - 1);
    return table;
}

}  // namespace dmsc
