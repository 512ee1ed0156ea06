// Input formatter (ISP_ACQ_PROP 0x0404, acquisition window 0x0408-0x0414): the sensor
// interface between the first exposure buffer and acqBuffer.
//
// It undoes the pipeline's widening of the 16-bit samples, merges the two 16-bit halves
// of samples wider than 16 bits that the sensor delivers in two cycles, and crops the
// acquisition window into acqBuffer. With stitching enabled (ISP_ACQ_PROP bit 31) the
// stitched frame is only cropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/shared/register_file.h"

namespace algmod {

class inform {
public:
    // `input` holds width x height 32-bit words (the widened first exposure or the
    // stitched frame) and is reformatted in place; `output` receives the acquisition
    // window. Capacities are in words.
    inform(uint32_t* input, size_t inputCapacityWords, uint32_t* output, size_t outputCapacityWords,
           int32_t height, int32_t width, const globalRegiVari* record);
    virtual ~inform();

    // Formats the input and crops the acquisition window into the output. Does nothing
    // with a missing buffer or record, a zero frame or window size; refuses, with an
    // "error:" line, a frame or window larger than its buffer.
    virtual void process();

private:
    // Frame width after formatting: halved by the two-cycle merge.
    uint32_t formatSamples(uint32_t acqProp);

    uint32_t* input_;
    size_t inputCapacityWords_;
    uint32_t* output_;
    size_t outputCapacityWords_;
    int32_t height_;
    int32_t width_;
    // Acquisition window, read from the registers by process().
    uint32_t acqHeight_ = 0;
    uint32_t acqWidth_ = 0;
    uint32_t acqHOffset_ = 0;
    uint32_t acqVOffset_ = 0;
    const globalRegiVari* record_;
};

}  // namespace algmod
