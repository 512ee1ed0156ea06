// Section `RESIZE`: programs the main-path resizer's active registers once.
#include <cstdint>
#include <cstdio>

#include "driver/config_access.h"
#include "driver/shared/run_status.h"
#include "driver/section_readers.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr int kDefaultTargetSize = 500;

// Control bits of one direction: MRSZ_CTRL_SHD bits 0-3 enable horizontal luma,
// horizontal chroma, vertical luma, vertical chroma; bits 4-7 mark them as scaling up.
struct AxisBits {
    uint32_t down;
    uint32_t up;
};
constexpr AxisBits kHorizontal = {0x03, 0x33};
constexpr AxisBits kVertical = {0x0C, 0xCC};

// (a * 65536 - 65536) / divisor in the hardware's signed 32-bit arithmetic: the
// product wraps at 32 bits and the quotient truncates toward zero.
int32_t scaleQuotient(int32_t a, int64_t divisor) {
    const int32_t numerator = static_cast<int32_t>(static_cast<uint32_t>(a) * 65536u - 65536u);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(numerator) / divisor));
}

// The 16.16 scale factor from `size` to `target` and its control bits. False when
// the pair would divide by zero (a size or target of 1 against a smaller partner).
bool resizeAxis(int32_t size, int32_t target, const AxisBits& bits, uint32_t& control, int32_t& scale) {
    if (target < size) {
        const int64_t divisor = int64_t{size} - 1;
        if (divisor == 0) return false;
        control |= bits.down;
        scale = static_cast<int32_t>(static_cast<uint32_t>(scaleQuotient(target, divisor)) + 1u);
    } else if (target > size) {
        const int64_t divisor = int64_t{target} - 1;
        if (divisor == 0) return false;
        control |= bits.up;
        scale = scaleQuotient(size, divisor);
    } else {
        scale = 0;
    }
    return true;
}

}  // namespace

int readResizeSection(IspSim& sim) {
    selectConfigSection("RESIZE");
    if (getConfigInt("resize_enable", 0) == 0) return 0;
    const int widthOut = getConfigInt("width_out", kDefaultTargetSize);
    const int heightOut = getConfigInt("height_out", kDefaultTargetSize);

    uint32_t control = 0;
    int32_t scaleH = 0;
    int32_t scaleV = 0;
    if (!resizeAxis(simConfig.width, widthOut, kHorizontal, control, scaleH) ||
        !resizeAxis(simConfig.height, heightOut, kVertical, control, scaleV)) {
        printError("RESIZE cannot scale %dx%d to %dx%d", simConfig.width, simConfig.height, widthOut, heightOut);
        return kStatusConfiguration;
    }
    writeRegisterLogged(&sim, reg::MRSZ_CTRL_SHD, control);
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HY_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HCB_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HCR_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_VY_SHD, static_cast<uint32_t>(scaleV));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_VC_SHD, static_cast<uint32_t>(scaleV));
    return 0;
}
