// BitConversion: rescales the bit depth of every plane at unchanged size.
//
// A b-bit sample s becomes d bits as (s * m[b]) mod 2^32 >> (32 - d), in
// unsigned 32-bit arithmetic. Luma multipliers m[b] = floor((2^32 - 1) /
// (2^b - 1)) replicate the sample's bits downwards, so 0 stays 0 and the
// maximum code becomes the new maximum; chroma multipliers m[b] = 2^(32 - b)
// are a plain shift, so the mid value stays the mid value.
#pragma once

#include <array>
#include <cstdint>

#include "vpp_core/converter_module/conversion_function.h"

// Indexed by the input depth 1..16 (entry 0 unused).
extern const std::array<uint32_t, 17> lumaBitMultipliers;
extern const std::array<uint32_t, 17> chromaBitMultipliers;

// The output plane becomes a copy when both depths are equal; otherwise every
// sample is rescaled with `multipliers`. An input depth outside 1..16 or an
// output depth outside 1..32 leaves the output unwritten.
void convertPlaneBits(const ImageComponent& input, ImageComponent& output, const std::array<uint32_t, 17>& multipliers);

class BitConversion : public ConversionFunction {
public:
    // Whether a depth change from `from` to `to` bits can be computed.
    static bool canConvert(int from, int to) { return from == to || (from >= 1 && from <= 16 && to >= 1 && to <= 32); }
    // Planes below this index use the luma multipliers: all three of RGB, the
    // luma plane of grey and YUV formats.
    static int lumaPlaneCount(int format);

    void convert(const Image& input, Image& output) override;
};
