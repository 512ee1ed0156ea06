// 2-D block-matching denoise (2DNR): one enabled frame, from the Bayer input plane to the
// Bayer output plane, with its console lines.
#pragma once

#include <cstdint>

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"
#include "vpp_core/image_component.h"

namespace algmod::dnr2d {

struct FrameSettings {
    int pattern = 0;   // ISP_ACQ_PROP bits 3-4 as read: 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
    int strength = 0;  // 0..127, share of the filtered value in 1/128
    int depth = 12;    // bits per sample of input and output
    WeightCurve curve;
};

// Console lines of the weight curve set-up: the pregamma strength (its shift is not set by
// the stage and prints as 0) and the three curve values.
void printWeightCurve(int pregammaStrength, const WeightCurve& curve);

// 12-bit input, bilinear demosaic, block filter row passes, then every site written as the
// blend of the filtered value of its colour with its unfiltered sample. Prints the
// demosaic, pregamma, overlap-add window and denoised statistics lines.
void denoiseFrame(const ImageComponent& input, ImageComponent& output, const FrameSettings& settings);

}  // namespace algmod::dnr2d
