// Window crop shared by the input formatter and the chain formatter.
#include "isp_core/inform/src/default/window_crop.h"

#include <algorithm>
#include <cstring>

namespace algmod {

void cropWindow(const WordFrame& frame, const CropWindow& window, uint32_t* output) {
    // Columns of the window that lie inside the frame: the same for every row.
    const uint64_t firstOutside = frame.width > window.hOffset ? frame.width - window.hOffset : 0;
    const size_t inside = static_cast<size_t>(std::min<uint64_t>(window.width, firstOutside));
    for (uint32_t r = 0; r < window.height; ++r) {
        uint32_t* row = output + static_cast<size_t>(r) * window.width;
        const uint64_t sourceRow = static_cast<uint64_t>(r) + window.vOffset;
        size_t copied = 0;
        if (sourceRow < frame.height && inside > 0) {
            const uint32_t* source = frame.words + sourceRow * frame.width + window.hOffset;
            std::memcpy(row, source, inside * sizeof(uint32_t));
            copied = inside;
        }
        std::fill(row + copied, row + window.width, 0u);
    }
}

bool fitsWords(uint32_t width, uint32_t height, size_t capacityWords) {
    return static_cast<uint64_t>(width) * height <= capacityWords;
}

}  // namespace algmod
