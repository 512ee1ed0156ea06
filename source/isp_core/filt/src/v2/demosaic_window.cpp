// Demosaic filter v2.2: border rules.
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

std::vector<int> mirrorTable(int size, int pad) {
    std::vector<int> table(static_cast<std::size_t>(size) + 2 * static_cast<std::size_t>(pad));
    for (int i = 0; i < static_cast<int>(table.size()); ++i) table[i] = mirrorIndex(i - pad, size - 1);
    return table;
}

}  // namespace dmsc
