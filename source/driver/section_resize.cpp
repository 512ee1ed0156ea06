// Section `RESIZE`: programs the main-path resizer's active registers once.
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/config_access.h"
#include "driver/config_place.h"
#include "driver/shared/run_status.h"
#include "driver/section_readers.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "isp_core/self_resize/src/default/resize_config.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr int kDefaultTargetSize = 500;

// The frame size the scales were programmed from, while the resizer scales: an input that
// brings another size of its own would be scaled by the wrong factors.
struct ScaledFrame {
    int resizeEnable = 0;  // 0: no direction is scaled
    int width = 0;
    int height = 0;
};
ScaledFrame scaledFrame;

// Control bits of one direction: MRSZ_CTRL_SHD bits 0-3 enable horizontal luma,
// horizontal chroma, vertical luma, vertical chroma; bits 4-7 mark them as scaling up.
// With them the keys that give the direction's scale, for messages.
struct AxisBits {
    uint32_t down;
    uint32_t up;
    const char* sizeKey;    // of [read]
    const char* targetKey;  // of [RESIZE]
    const char* scaleName;  // the luma scale register
};
constexpr AxisBits kHorizontal = {0x03, 0x33, "width", "width_out", "MRSZ_SCALE_HY"};
constexpr AxisBits kVertical = {0x0C, 0xCC, "height", "height_out", "MRSZ_SCALE_VY"};

// The 16.16 scale the resizer accepts: 0 would divide by zero, above 0xFFFF it would
// read past the line it scales.
bool resizerTakesScale(int32_t scale) {
    return scale >= 1 && static_cast<uint32_t>(scale) <= algmod::resize::kMaxScale;
}

// A scale the resizer would refuse at the first frame is refused here, naming the
// keys that gave it.
int refuseScale(const AxisBits& axis, int size, int32_t scale) {
    // Up to this target a frame of `size` scales with a scale of at least 1.
    const int64_t largestTarget = (int64_t{size} - 1) * 65536 + 1;
    char scaleText[16];
    std::snprintf(scaleText, sizeof scaleText, "0x%08x", static_cast<uint32_t>(scale));
    refuseConfigValue(axis.targetKey, std::string("gives the resize scale ") + axis.scaleName + " = " + scaleText +
                                          " for [read] " + axis.sizeKey + " = " + std::to_string(size) +
                                          ", outside 1..0xFFFF; " + axis.targetKey + " must lie in 1.." +
                                          std::to_string(largestTarget));
    return refusedConfigValues();
}

// A size of 1 has no step to scale by, and a target of 1 none to scale to.
int refuseSingleLine(const AxisBits& axis, int size) {
    refuseConfigValue(axis.targetKey, std::string("a size of 1 cannot be scaled to another size ([read] ") +
                                          axis.sizeKey + " = " + std::to_string(size) + ")");
    return refusedConfigValues();
}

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
    scaledFrame = ScaledFrame{};
    selectConfigSection("RESIZE");
    const int resizeEnable = getConfigInt("resize_enable", 0);
    if (resizeEnable == 0) return 0;
    const int widthOut = getConfigInt("width_out", kDefaultTargetSize);
    const int heightOut = getConfigInt("height_out", kDefaultTargetSize);

    // The scales are programmed with the configuration, from the configured frame size,
    // so an input that brings its own size (PGM, VAW, DNG) cannot stand in for it.
    if (simConfig.width == 0 || simConfig.height == 0) {
        refuseConfigValue("resize_enable", "resizing needs the frame size: set [read] width and height, also for an "
                                           "input that brings its own size");
        return refusedConfigValues();
    }
    uint32_t control = 0;
    int32_t scaleH = 0;
    int32_t scaleV = 0;
    if (!resizeAxis(simConfig.width, widthOut, kHorizontal, control, scaleH))
        return refuseSingleLine(kHorizontal, simConfig.width);
    if (!resizeAxis(simConfig.height, heightOut, kVertical, control, scaleV))
        return refuseSingleLine(kVertical, simConfig.height);
    if (widthOut != simConfig.width && !resizerTakesScale(scaleH))
        return refuseScale(kHorizontal, simConfig.width, scaleH);
    if (heightOut != simConfig.height && !resizerTakesScale(scaleV))
        return refuseScale(kVertical, simConfig.height, scaleV);
    writeRegisterLogged(&sim, reg::MRSZ_CTRL_SHD, control);
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HY_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HCB_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_HCR_SHD, static_cast<uint32_t>(scaleH));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_VY_SHD, static_cast<uint32_t>(scaleV));
    writeRegisterLogged(&sim, reg::MRSZ_SCALE_VC_SHD, static_cast<uint32_t>(scaleV));
    if (control != 0) scaledFrame = {resizeEnable, simConfig.width, simConfig.height};
    return 0;
}

bool resizeTakesInputSize(int width, int height, const std::string& name, int slot, int frame) {
    if (scaledFrame.resizeEnable == 0 || (width == scaledFrame.width && height == scaledFrame.height)) return true;
    const std::string widthText = std::to_string(scaledFrame.width);
    const std::string heightText = std::to_string(scaledFrame.height);
    printError("%s: the resize scales are set for the %sx%s frame of %s and %s, but the HDR%d input %s of frame %d "
               "is %dx%d; set width = %d and height = %d",
               configValueStatement("RESIZE", "resize_enable", std::to_string(scaledFrame.resizeEnable)).c_str(),
               widthText.c_str(), heightText.c_str(), configKeyWithPlace("read", "width", widthText).c_str(),
               configKeyWithPlace("read", "height", heightText).c_str(), slot, name.c_str(), frame, width, height,
               width, height);
    return false;
}
