// Chain formatter (output window ISP_OUT_H_OFFS 0x0594, ISP_OUT_V_OFFS 0x0598,
// ISP_OUT_H_SIZE_SHD 0x05B4, ISP_OUT_V_SIZE_SHD 0x05B8): crops the output window out of the
// acquisition frame in acqBuffer into the chain buffer that the data reader reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/shared/register_file.h"

namespace algmod {

class ChainFormat {
public:
    // `input` is acqBuffer (the acquisition frame, ISP_ACQ_H_SIZE x ISP_ACQ_V_SIZE words);
    // `output` the chain buffer. Capacities are in words.
    ChainFormat(const uint32_t* input, size_t inputCapacityWords, uint32_t* output, size_t outputCapacityWords,
                const globalRegiVari* record);
    virtual ~ChainFormat();

    // Crops the output window into the chain buffer. Does nothing with a missing buffer or
    // record or a zero size; refuses, with an "error:" line, a frame or window larger than
    // its buffer.
    virtual void process();

private:
    const uint32_t* input_;
    size_t inputCapacityWords_;
    uint32_t* output_;
    size_t outputCapacityWords_;
    // Read from the registers by process().
    uint32_t sourceWidth_ = 0;
    uint32_t sourceHeight_ = 0;
    uint32_t outHeight_ = 0;
    uint32_t outWidth_ = 0;
    uint32_t outHOffset_ = 0;
    uint32_t outVOffset_ = 0;
    const globalRegiVari* record_;
};

}  // namespace algmod
