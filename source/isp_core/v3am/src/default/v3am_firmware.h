// 3A firmware simulation (3AM): from the block sums, the V3AM values and the previous
// white-balance gains to one result record: exposure gain and outputs, white-balance
// gains, light-source weights, colour matrix and shading tables. Pure: nothing printed,
// nothing kept; the caller stores the new gains and prints the record.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/v3am/src/default/v3am_light_sources.h"
#include "isp_core/v3am/src/default/v3am_shading_model.h"
#include "isp_core/v3am/src/default/v3am_statistics.h"

namespace v3am {

// White-balance gains in the order r, gr, gb, b.
using Gains = std::array<float, 4>;

// The section V3AM: input exposure, the exposure target and the white-point weights of
// the light sources 0-5.
struct FirmwareValues {
    float time = 0.02f;
    float analogGain = 1.0f;
    float digitalGain = 1.0f;  // printed only
    float target = 50.0f;
    std::array<float, kLightSources> weights{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.2f};
};

// The window the firmware initialisation programs for a W x H input: no offsets, block
// sizes W / 32 and H / 32 made even, inverses (int)(65536.0 / size + 0.5). A block size
// of 0 (an input below 64 samples) leaves both inverses 0; such a window is not
// measurable.
BlockWindow initialWindow(int width, int height);

struct ExposureResult {
    float average = 0;
    float delta = 0;
    float saturatedFraction = 0;  // printed only
    bool stable = true;
    float gainBeforeLimit = 1.0f;  // the computed gain, before it is raised to 1.0
    float outputTime = 0;          // the exposure the firmware would program (printed only)
    float outputAnalogGain = 0;
    float outputDigitalGain = 0;
    float gain = 1.0f;  // applied to every channel, never below 1.0
};

struct WhiteBalanceResult {
    float meanR = 0, meanG = 0, meanB = 0;  // the white-point means (or the last block's values)
    float rGain = 0, bGain = 0;             // from the white points, or the D50 fallback
    int whitePoints = 0;
    int best = 0;           // light source closest to (rGain, bGain)
    float bestDistance = 0;
    Gains matched{};        // r, gr, gb, b after the pull towards the best source
    float delta = 0;        // distance to the previous r, b
    bool stable = true;
    std::array<float, kLightSources> weights{};
    Gains applied{};        // after the normalisation; the next frame's previous gains
};

struct FirmwareResult {
    FirmwareValues values;
    ExposureResult exposure;
    WhiteBalanceResult whiteBalance;
    std::array<float, 9> colourMatrix{};
    ShadingTables shading{};
};

FirmwareResult runFirmware(const BlockSums& sums, const FirmwareValues& values, const Gains& previous,
                           const ShadingModel& model);

}  // namespace v3am
