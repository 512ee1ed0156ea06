// YUV <-> RGB steps in 28-bit fixed point (BT.601 coefficients), between P444
// and planar RGB of the same size.
#pragma once

#include <cstdint>

#include "vpp_core/converter_module/conversion_function.h"

// P444 (lumaBits, chromaBits) to RGB (outputBits):
//   R = clip(s*Y + cRV*v + r) >> k, G = clip(s*Y + cGV*v + cGU*u + r) >> k,
//   B = clip(s*Y + cBU*u + r) >> k, with u, v the chroma minus its mid value,
//   s = 2^(28 - lumaBits), x = 2^(28 - chromaBits), r = 2^(27 - outputBits),
//   k = 28 - outputBits and clip to [0, 2^28 - 1].
class YUVtoRGB : public ConversionFunction {
public:
    // Whether the fixed-point constants exist for these depths.
    static bool canConvert(int lumaBits, int chromaBits, int outputBits);
    YUVtoRGB(int lumaBits, int chromaBits, int outputBits);
    void convert(const Image& input, Image& output) override;

private:
    int64_t yScale_, chromaOffset_, rounding_;
    unsigned shift_;
    int64_t cRV_, cGV_, cGU_, cBU_;
};

// RGB (inputBits) to P444 (lumaBits, chromaBits):
//   Y = clip(cYR*R + cYG*G + cYB*B + 2^(27 - lumaBits)) >> (28 - lumaBits),
//   U, V = clipC(c*R + c*G + c*B + 2^(27 - chromaBits)) >> (28 - chromaBits)
//          + 2^(chromaBits - 1), clipC to +-(2^27 - 1), arithmetic shift.
class RGBtoYUV : public ConversionFunction {
public:
    static bool canConvert(int inputBits, int lumaBits, int chromaBits);
    RGBtoYUV(int inputBits, int lumaBits, int chromaBits);
    void convert(const Image& input, Image& output) override;

private:
    unsigned lumaShift_, chromaShift_;
    int64_t lumaRounding_, chromaRounding_, chromaOffset_;
    int64_t cYR_, cYG_, cYB_, cUR_, cUG_, cUB_, cVR_, cVG_, cVB_;
};
