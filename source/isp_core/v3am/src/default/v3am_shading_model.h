// 3A firmware simulation (3AM): the lens-shading model, one 17 x 17 gain table per light
// source and channel, rising from the centre by a strength per source and channel.
#pragma once

#include <array>

#include "isp_core/v3am/src/default/v3am_light_sources.h"

namespace v3am {

constexpr int kShadingGrid = 17;
constexpr int kShadingChannels = 4;

using ShadingTable = std::array<std::array<float, kShadingGrid>, kShadingGrid>;
using ShadingTables = std::array<ShadingTable, kShadingChannels>;  // per channel
using ShadingModel = std::array<ShadingTables, kLightSources>;     // per light source

// T[i][j][k][m] = 1 / (1 - r(k, m) / 11.32 * e) in double, stored as float, r the distance
// from the centre (8, 8) and e the strength: 0.5 - i / 6 * 0.3 for source i, rounded to
// float, then + 0.01 (rounded to float) before each channel.
ShadingModel buildShadingModel();

}  // namespace v3am
