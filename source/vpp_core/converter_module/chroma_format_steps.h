// Pixel-format steps between grey, interleaved (I422, I420) and planar (P444,
// P422, P420) YUV: the luma plane is copied, chroma is resampled.
#pragma once

#include <memory>

#include "vpp_core/converter_module/conversion_function.h"

// The step converting `from` into `to`, or nullptr when no step exists (RGB,
// P411, invalid, don't care, or from == to).
std::unique_ptr<ConversionFunction> makeYuvFormatStep(int from, int to);

// Grey to any YUV format: every chroma sample, border included, becomes the
// mid value 2^(chroma bits - 1).
class YtoYUV : public ConversionFunction {
public:
    YtoYUV() : ConversionFunction(OutputWrites::EverySample) {}
    void convert(const Image& input, Image& output) override;
};

// Any YUV format to grey: the luma plane only.
class YUVtoY : public ConversionFunction {
public:
    YUVtoY() : ConversionFunction(OutputWrites::EverySample) {}
    void convert(const Image& input, Image& output) override;
};

// Chroma between two YUV layouts. Per direction the output takes the co-sited
// source sample (same factor), the rounded mean of a pair (half the samples:
// (a + b + 1) >> 1, or (a + b + c + d + 2) >> 2 when both directions halve), or
// the sample at half the index (twice the samples). Source indexes are clamped
// to the source plane, so an odd last column or row repeats the last sample.
class ChromaResample : public ConversionFunction {
public:
    ChromaResample(int from, int to) : ConversionFunction(OutputWrites::EverySample), from_(from), to_(to) {}
    void convert(const Image& input, Image& output) override;

private:
    int from_;
    int to_;
};
