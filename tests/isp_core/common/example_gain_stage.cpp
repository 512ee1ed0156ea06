// Example gain stage (registers 0x3F00-0x3F08), built on the stage skeleton.
#include "example_gain_stage.h"

#include <string>

#include "isp_core/common/bayer.h"
#include "vpp_core/fixed_point.h"

namespace algmod {

namespace {

// Fills in the hooks of the IspStage base class for a gain on Bayer samples. decodeRegisters sets
// config_ and patternCode_ from the register file, configureForImage can replace single fields
// from an image's parameter section, and compute hands both members to applyExampleGain and stores
// the clip count it returns. The kernel itself reads no register, so decoding has to come before
// compute.
const StageProfile kExampleGainProfile = {
    "===> IspExampleGain::initMain finished",
    "===> IspExampleGain::procMain finished",
    "EXAMPLE disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

uint32_t applyExampleGain(const ExampleGainConfig& config, int patternCode, const ImageComponent& input,
                          ImageComponent& output) {
    const unsigned bits = static_cast<unsigned>(output.getBits());
    uint32_t clipped = 0;
    for (int32_t y = 0; y < input.getHeight(); ++y) {
        const int32_t* in = input.getPixel(0, y);
        int32_t* out = output.getPixel(0, y);
        for (int32_t x = 0; x < input.getWidth(); ++x) {
            // Q4.4 gain, rounded half up: (in * gain + 8) >> 4.
            int64_t value = fixp::roundShift64(int64_t{in[x]} * config.isp_example_gain, 4);
            // The offset joins after rounding and before the clip. At gain 24 a red 37 gives 55.5,
            // rounded to 56, and offset -7 makes it 49; a red 0 ends at -7, is clipped to 0 and
            // counted below.
            if (bayer::colourAt(patternCode, x, y) == bayer::kRed) value += config.isp_example_red_offset;
            out[x] = fixp::clipUnsigned(value, bits);
            clipped += out[x] != value;
        }
    }
    return clipped;
}

IspExampleGain::IspExampleGain(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kExampleGainProfile) {}

void IspExampleGain::decodeRegisters() {
    decodeFields(registerFile(), kExampleGainFields, config_);
    patternCode_ = bayerPatternCode();
}

void IspExampleGain::printRegisters() { printFields(logger, "EXAMPLE_<n>", "m_cfg_", kExampleGainFields, config_); }

void IspExampleGain::configureForImage(int imageNumber) {
    // Fields without a valid key keep what config_ already holds.
    readFieldKeys("EXAMPLE_" + std::to_string(imageNumber), "m_cfg_", kExampleGainFields, config_);
    printRegisters();
}

void IspExampleGain::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireGrayscale(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void IspExampleGain::compute(const Image& input, Image& output) {
    const uint32_t clipped = applyExampleGain(config_, patternCode_, *input.getPlane(0), *output.getPlane(0));
    storeRegister(registerFile(), ISP_EXAMPLE_CLIP_COUNT, static_cast<int32_t>(clipped));
}

}  // namespace algmod
