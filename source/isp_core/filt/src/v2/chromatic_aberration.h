// Demosaic filter v2.2: lateral chromatic-aberration correction (isp_cac_* 0x3E50-0x3E68),
// the vertical and the horizontal resampling of red and blue.
//
// Shifts are in 1/16 pixel offset by 128 (128 = none; 160 takes the sample two rows or
// columns toward lower indices, one same-colour step of the mosaic). Both steps also fill
// in red and blue where the mosaic has no sample of that colour, so they run with the
// correction disabled too (every shift then 128).
#pragma once

#include <cstdint>

#include "isp_core/filt/src/v2/demosaic_window.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace dmsc {

enum class CacColour { kRed, kBlue };
enum class CacAxis { kVertical, kHorizontal };

// Value of the vertical step at sites whose column holds no sample of the colour.
constexpr int32_t kCacPlaceholder = 111;

// Decodes isp_cac_ctrl (read directly) and the seven active words: control, count
// start, a, b, c, x norm, y norm.
CacConfig decodeCacConfig(uint32_t cacCtrl, const uint32_t (&active)[7]);

// About 4 * sqrt(a) for a 12-bit a, 0..255, by a 13-segment line approximation.
int32_t cacSquareRoot(int32_t a);

// Shift of pixel (x, y) for one colour: 64..192 vertically, 48..208 horizontally.
int32_t cacShift(const CacConfig& config, int x, int y, CacColour colour, CacAxis axis);

// Vertical step: resamples the separation image's red and blue planes along columns.
// Outputs are the planes of the vertical CAC image (same size as the inputs).
void cacVerticalStep(const CacConfig& config, int pattern, ConstPlane separationRed, ConstPlane separationBlue,
                     Plane outRed, Plane outBlue);

// Horizontal step: resamples the vertical result along rows and subtracts a green
// reference from the separation image's green plane; the outputs are R - G + 4096 and
// B - G + 4096. gradientV and gradientH hold (g2 + g6) / 2 and (g0 + g4) / 2 per pixel,
// demosaicThreshold is ISP_DMSC_CTRL bits 24-31.
void cacHorizontalStep(const CacConfig& config, int pattern, int32_t demosaicThreshold, ConstPlane verticalRed,
                       ConstPlane verticalBlue, ConstPlane separationGreen, ConstPlane gradientV,
                       ConstPlane gradientH, Plane outRed, Plane outBlue);

}  // namespace dmsc
