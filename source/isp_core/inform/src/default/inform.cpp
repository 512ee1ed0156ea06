// Input formatter (ISP_ACQ_PROP 0x0404, acquisition window 0x0408-0x0414).
#include "isp_core/inform/src/default/inform.h"

#include <cstdio>

#include "driver/shared/register_map.h"
#include "isp_core/inform/src/default/window_crop.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

namespace {

constexpr unsigned kWidthCodeShift = 20;  // ISP_ACQ_PROP bits 20-23: input width code
constexpr unsigned kTwoCycleMergeBit = 24;
constexpr unsigned kStitchingBit = 31;

// Samples reach the formatter left-aligned to 16 bits and widened by 4 (20-bit words).
constexpr unsigned kWideningShift = 4;

// Input bits of a width code: 2 * code + 6, code 0 meaning "not given".
uint32_t inputBitsOfCode(uint32_t code) { return code == 0 ? 0 : 2 * code + 6; }

// One sensor sample from its two 16-bit halves (low half first), left-aligned to 20
// bits: the high half lands above the low half's bits.
uint32_t mergeTwoCycleSample(uint32_t first, uint32_t second, uint32_t bits) {
    const uint32_t half = bits / 2;
    return ((second >> (16 - half)) << (20 - half)) | ((first >> (16 - half)) << (20 - bits));
}

}  // namespace

inform::inform(uint32_t* input, size_t inputCapacityWords, uint32_t* output, size_t outputCapacityWords,
               int32_t height, int32_t width, const globalRegiVari* record)
    : input_(input),
      inputCapacityWords_(inputCapacityWords),
      output_(output),
      outputCapacityWords_(outputCapacityWords),
      height_(height),
      width_(width),
      record_(record) {}

inform::~inform() {
    input_ = nullptr;
    output_ = nullptr;
}

uint32_t inform::formatSamples(uint32_t acqProp) {
    uint32_t width = static_cast<uint32_t>(width_);
    const size_t count = static_cast<size_t>(width) * static_cast<uint32_t>(height_);
    // The results go back over the input in place: merged sample i reads words 2i and
    // 2i + 1, which lie at or after the word it is stored in.
    for (size_t i = 0; i < count; ++i) input_[i] >>= kWideningShift;

    const uint32_t bits = inputBitsOfCode(fixp::field(acqProp, kWidthCodeShift, 4));
    const uint32_t merge = fixp::field(acqProp, kTwoCycleMergeBit, 1);
    std::printf("Inform::inputbits=%d!!!\n", static_cast<int>(bits));
    std::printf("Inform::two_cycle_merge_enable=%d!!!\n", static_cast<int>(merge));

    if ((bits == 18 || bits == 20) && merge) {
        width /= 2;
        const size_t pairs = static_cast<size_t>(width) * static_cast<uint32_t>(height_);
        for (size_t i = 0; i < pairs; ++i) input_[i] = mergeTwoCycleSample(input_[2 * i], input_[2 * i + 1], bits);
    } else {
        for (size_t i = 0; i < count; ++i) input_[i] <<= kWideningShift;
    }
    return width;
}

void inform::process() {
    if (!input_ || !output_ || !record_) return;
    acqWidth_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_H_SIZE), 0, 15);
    acqHeight_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_V_SIZE), 0, 14);
    acqHOffset_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_H_OFFS), 0, 14);
    acqVOffset_ = fixp::field(registerBits(*record_, reg::ISP_ACQ_V_OFFS), 0, 14);
    if (width_ <= 0 || height_ <= 0 || acqWidth_ == 0 || acqHeight_ == 0) return;
    if (!fitsWords(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), inputCapacityWords_) ||
        !fitsWords(acqWidth_, acqHeight_, outputCapacityWords_)) {
        printError("Inform: frame %dx%d or acquisition window %ux%u exceeds its buffer", width_,
                   height_, acqWidth_, acqHeight_);
        return;
    }

    const uint32_t acqProp = registerBits(*record_, reg::ISP_ACQ_PROP);
    uint32_t width = static_cast<uint32_t>(width_);
    if (!fixp::field(acqProp, kStitchingBit, 1)) width = formatSamples(acqProp);

    cropWindow(WordFrame{input_, width, static_cast<uint32_t>(height_)},
               CropWindow{acqWidth_, acqHeight_, acqHOffset_, acqVOffset_}, output_);
}

}  // namespace algmod
