// Output-path resizer (MRESIZE, MRSZ_*_SHD 0x0C30-0x0C44): scales a planar YCbCr picture, luma and chroma
// independently, at 8-bit sample precision.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isp_core/self_resize/src/default/resize_config.h"

namespace algmod::resize {

// One plane of 32-bit samples: sample (x, y) at data[x + y * stride].
template <typename Sample>
struct PlaneRef {
    Sample* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    Sample* row(int y) const { return data + static_cast<int64_t>(y) * stride; }
};
using InPlane = PlaneRef<const int32_t>;
using OutPlane = PlaneRef<int32_t>;

// Sizes the scaling produced, for the driver's plane-size record: the last luma row's
// length and the luma row count, the last chroma row's Cb and Cr counts and the chroma
// row count.
struct ProducedSizes {
    int lumaWidth = 0;
    int lumaRows = 0;
    int cbWidth = 0;
    int crWidth = 0;
    int chromaRows = 0;
};

struct ResizeResult {
    ProducedSizes sizes;
    // Chroma rows whose up-scaling ended in the end repetition (one console line each).
    int endRepetitions = 0;
    // Empty on success; otherwise why nothing was scaled (see checkConfig) or which
    // buffer a row overran.
    std::string error;
};

// The scaler with its buffers, allocated once; each run starts from zeroed buffers.
//
// The output planes are those of the picture the output geometry describes. A produced
// row or sample beyond a plane is not stored; a plane's samples right of a shorter
// produced row repeat that row's last sample, and rows below the last produced row
// repeat it (0 when nothing was produced).
class Resizer {
public:
    Resizer();

    // in: 4:2:2 planes Y (W x H), Cb and Cr (read at column x >> 1 for x < W, the
    // last column standing in beyond a plane's width).
    ResizeResult run(const Config& config, const InPlane& inY, const InPlane& inCb, const InPlane& inCr,
                     const OutPlane& outY, const OutPlane& outCb, const OutPlane& outCr);

private:
    void scaleLuma(const Config& config, const InPlane& in, const OutPlane& out, ResizeResult& result);
    // width, height: the luma size of the input picture.
    void scaleChroma(const Config& config, const InPlane& inCb, const InPlane& inCr, const OutPlane& outCb,
                     const OutPlane& outCr, int width, int height, ResizeResult& result);
    // Chroma row y as `count` entries Cb0, Cr0, Cb1, ... into entries_.
    void gatherChroma(const InPlane& inCb, const InPlane& inCr, int count, int y);
    // entries_ through the horizontal chroma step (or laid out as they are) into the
    // line buffer; returns the line's entry count and sets the row's Cb and Cr counts.
    int chromaLine(const Config& config, int count, ResizeResult& result, int& cbCount, int& crCount);

    std::vector<int16_t> line_;         // one row after the horizontal step
    std::vector<uint16_t> columns_;     // vertical line buffer
    std::vector<int16_t> split_;        // chroma after the horizontal step: Cb, then Cr from kChromaEntries
    std::vector<int32_t> entries_;      // one input chroma row, interleaved
};

}  // namespace algmod::resize
