// Global tone curve and defog of the frame start.
#include "driver/frame_tone_curve.h"

#include <cstdio>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"

namespace {

using Curve = std::array<int32_t, kToneCurvePoints>;

// Programs a fixed tone curve picked by sensor gain, or the two colour-processing values that
// defog uses instead. All curves share this grid of x positions; the hardware gets it only as
// segment width codes, while the y points are written as they are. The grid and both point tables
// must therefore keep the same 33 entries.
constexpr Curve kGrid = {0,    128,  256,  384,  512,  640,  768,  896,  1024, 1152, 1280,
                         1408, 1536, 1664, 1792, 1920, 2048, 2176, 2304, 2432, 2560, 2688,
                         2816, 2944, 3072, 3200, 3328, 3456, 3584, 3712, 3840, 3968, 4095};

// The lowlight and indoor curves are the same; they lift the shadows more than outdoor.
constexpr Curve kLowlightIndoor = {0,    32,   88,   164,  256,  356,  468,  592,  724,  864,  1008,
                                   1164, 1328, 1496, 1676, 1856, 2048, 2296, 2528, 2744, 2944, 3128,
                                   3296, 3448, 3584, 3704, 3808, 3896, 3968, 4024, 4064, 4088, 4095};
// At x = 128 this gives 72 where the other table gives 32; from x = 2048 on the two hold the same
// points.
constexpr Curve kOutdoor = {0,    72,   168,  272,  388,  504,  628,  756,  888,  1024, 1164,
                            1304, 1448, 1596, 1744, 1892, 2048, 2296, 2528, 2744, 2944, 3128,
                            3296, 3448, 3584, 3704, 3808, 3896, 3968, 4024, 4064, 4088, 4095};

constexpr uint32_t kWdrEnable = 3;            // isp_wdr_ctrl: enable and curve mode
constexpr uint32_t kWdrDeltaMin = 0x100000;
constexpr uint32_t kCopyToActive = 0x200;      // ISP_CTRL bit 9
constexpr uint32_t kDefogContrast = 0xC0;
constexpr uint32_t kDefogBrightness = 0x88;

// Smallest n with 2^n >= value: 127 and 128 give 7, 129 gives 8, 0 and 1 give 0. The 64-bit shift
// keeps values above 2^31 defined, where n reaches 32.
uint32_t ceilLog2(uint32_t value) {
    uint32_t bits = 0;
    while ((uint64_t{1} << bits) < value) ++bits;
    return bits;
}

// Outdoor leaves the switch for the final return, so a value outside the enum also gets a message.
const char* choiceMessage(ToneCurve curve) {
    switch (curve) {
        case ToneCurve::Lowlight: return "\nGWDR choosing lowlight curve\n";
        case ToneCurve::Indoor: return "\nGWDR choosing indoor curve\n";
        case ToneCurve::Outdoor: break;
    }
    return "\nGWDR choosing outdoor curve\n";
}

}  // namespace

// Both limits are exclusive: a gain of exactly 4 is indoor, exactly 2 is outdoor.
ToneCurve chooseToneCurve(float sensorGain) {
    if (sensorGain > 4.0f) return ToneCurve::Lowlight;
    if (sensorGain > 2.0f) return ToneCurve::Indoor;
    return ToneCurve::Outdoor;
}

const std::array<int32_t, kToneCurvePoints>& toneCurveGrid() { return kGrid; }

// Lowlight and indoor share one table, so crossing gain 4 changes the printed choice but not the
// programmed points.
const std::array<int32_t, kToneCurvePoints>& toneCurvePoints(ToneCurve curve) {
    return curve == ToneCurve::Outdoor ? kOutdoor : kLowlightIndoor;
}

std::array<uint32_t, 4> toneCurveSegmentWords() {
    std::array<uint32_t, 4> words{};
    for (int k = 0; k + 1 < kToneCurvePoints; ++k) {
        // Steps of 128 and the last one of 127 both give 7 - 3 = 4, so each word is 0x44444444. A
        // grid step must be at least 5, or the unsigned subtraction wraps.
        const uint32_t code = ceilLog2(static_cast<uint32_t>(kGrid[k + 1] - kGrid[k])) - 3;
        words[k / 8] |= (code & 0xF) << (4 * (k % 8));
    }
    return words;
}

void programToneCurve(IspSim* sim, float sensorGain) {
    const ToneCurve curve = chooseToneCurve(sensorGain);
    std::printf("%s", choiceMessage(curve));
    writeRegisterLogged(sim, reg::ISP_WDR_CTRL, kWdrEnable);
    writeRegisterLogged(sim, reg::ISP_WDR_DELTAMIN, kWdrDeltaMin);
    const std::array<uint32_t, 4> segments = toneCurveSegmentWords();
    for (int n = 0; n < 4; ++n) writeRegisterLogged(sim, reg::ISP_WDR_TONECURVE_DY_0 + 4u * n, segments[n]);
    const Curve& points = toneCurvePoints(curve);
    for (int k = 0; k < kToneCurvePoints; ++k) {
        // Registers lie 4 bytes apart, so point 32 lands at 0x2A14 + 128 = 0x2A94.
        writeRegisterLogged(sim, reg::ISP_WDR_TONECURVE_YM_0 + 4u * k, static_cast<uint32_t>(points[k]));
        std::printf("before GWDR %d after GWDR %d\n", kGrid[k], points[k]);
    }
    // Written last so that the copy to the active registers finds the whole curve in place; the OR
    // keeps the control bits set earlier in the frame.
    writeRegisterLogged(sim, reg::ISP_CTRL, registerBits(*sim->regiVari, reg::ISP_CTRL) | kCopyToActive);
}

void programDefogColourProcessing(IspSim* sim) {
    writeRegisterLogged(sim, reg::ISP_CPROC_CONTRAST, kDefogContrast);
    writeRegisterLogged(sim, reg::ISP_CPROC_BRIGHTNESS, kDefogBrightness);
}
