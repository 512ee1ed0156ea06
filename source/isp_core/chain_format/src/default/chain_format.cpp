// Chain formatter (output window 0x0594, 0x0598, 0x05B4, 0x05B8).
#include "isp_core/chain_format/src/default/chain_format.h"

#include <cstdio>

#include "driver/shared/register_map.h"
#include "isp_core/inform/src/default/window_crop.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

// Copies a rectangular window of 32-bit words from the acquisition frame into the chain buffer.
// process() reads the geometry from the register record on each call, checks it in two steps and
// only then hands both buffers to cropWindow(). The object borrows the buffers and the record, so
// they must outlive every process() call.
ChainFormat::ChainFormat(const uint32_t* input, size_t inputCapacityWords, uint32_t* output,
                         size_t outputCapacityWords, const globalRegiVari* record)
    : input_(input),
      inputCapacityWords_(inputCapacityWords),
      output_(output),
      outputCapacityWords_(outputCapacityWords),
      record_(record) {}

ChainFormat::~ChainFormat() {
    input_ = nullptr;
    output_ = nullptr;
}

void ChainFormat::process() {
    if (!input_ || !output_ || !record_) return;
    // Bayer input: the chain works on whole 2 x 2 cells, so the width is made even.
    outWidth_ = fixp::field(registerBits(*record_, reg::ISP_OUT_H_SIZE_SHD), 0, 15) & ~1u;
    outHeight_ = fixp::field(registerBits(*record_, reg::ISP_OUT_V_SIZE_SHD), 0, 14);
    // quirk: the offsets are the programmed registers, the sizes their active copies.
    outHOffset_ = fixp::field(registerBits(*record_, reg::ISP_OUT_H_OFFS), 0, 14);
    outVOffset_ = fixp::field(registerBits(*record_, reg::ISP_OUT_V_OFFS), 0, 14);
    sourceWidth_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_H_SIZE), 0, 15);
    sourceHeight_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_V_SIZE), 0, 14);
    // The even-width masking above can itself produce a zero: a programmed width of 1 becomes 0
    // and ends here without a message, while 1921 becomes 1920 and goes on.
    if (sourceWidth_ == 0 || sourceHeight_ == 0 || outWidth_ == 0 || outHeight_ == 0) return;
    // Both rectangles are measured against their capacities before any word is copied, so a
    // refused frame leaves the chain buffer as it was.
    if (!fitsWords(sourceWidth_, sourceHeight_, inputCapacityWords_) ||
        !fitsWords(outWidth_, outHeight_, outputCapacityWords_)) {
        printError("ChainFormat: acquisition frame %ux%u or output window %ux%u exceeds its buffer",
                   sourceWidth_, sourceHeight_, outWidth_, outHeight_);
        return;
    }
    cropWindow(WordFrame{input_, sourceWidth_, sourceHeight_},
               CropWindow{outWidth_, outHeight_, outHOffset_, outVOffset_}, output_);
}

}  // namespace algmod
