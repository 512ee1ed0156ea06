// 3-D temporal denoise (Denoise3D): one enabled frame, from the Bayer input plane and the
// previous frame's reference to the Bayer output plane and the next reference.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"
#include "vpp_core/image_component.h"

namespace algmod::dnr3d {

struct FrameSettings {
    int pattern = 0;  // ISP_ACQ_PROP bits 3-4 as read: 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
    int depth = 12;   // bits per sample of input and output
};

// Spatial filters (row, then column) on the bilinear RGB frame, temporal blend with the
// reference (width * height 12-bit Bayer samples; empty means a zero reference), then every
// site written as the blend of the filtered value of its colour with its unfiltered sample.
// `newReference` receives the 12-bit output. Returns the frame average: the sum of R + 2 G + B
// over the demosaiced input, shifted right by 16.
uint32_t filterFrame(const ImageComponent& input, ImageComponent& output, const Params& params,
                     const FrameSettings& settings, const std::vector<uint16_t>& reference,
                     std::vector<uint16_t>& newReference);

}  // namespace algmod::dnr3d
