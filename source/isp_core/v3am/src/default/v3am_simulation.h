// 3A firmware simulation (3AM): the picture multiplied by the gains the firmware found,
// one gain per position of the 2 x 2 Bayer quad.
#pragma once

#include <array>

#include "isp_core/v3am/src/default/v3am_firmware.h"
#include "vpp_core/image_component.h"

namespace v3am {

constexpr int kSimulationBits = 12;

// Quad positions: top-left, top-right, bottom-left, bottom-right.
using QuadValues = std::array<float, 4>;

// The gains of the quad positions for a Bayer pattern code, each times the exposure gain.
QuadValues quadGains(int patternCode, const Gains& gains, float exposureGain);

struct SimulationSums {
    QuadValues before{};  // input samples (12-bit) summed per quad position
    QuadValues after{};   // results summed per quad position
};

// Every whole quad of `input` (samples of `bits` bits): each sample brought to 12 bits,
// times its quad gain, truncated to an integer within 0..0xFFF (a negative, infinite or
// undefined product gives 0 or 0xFFF, never an undefined conversion), written to the
// same position of `output` shifted back to `bits`.
// quirk: the result is requantised to 12 bits and shifted back to the picture's depth.
// quirk: an odd last column or row is not gained (it keeps the copied input in `output`).
SimulationSums applyQuadGains(const ImageComponent& input, int bits, const QuadValues& gains, ImageComponent& output);

}  // namespace v3am
