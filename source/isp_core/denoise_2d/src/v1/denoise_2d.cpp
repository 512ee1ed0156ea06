// 2-D denoise of the earlier build (instance "2DNR", 0x3A68-0x3ACC): register decoding and
// the frame filter call.
#include "isp_core/denoise_2d/src/v1/denoise_2d.h"

#include "driver/shared/register_map.h"
#include "isp_core/common/register_fields.h"

namespace algmod::v1 {
namespace {

using dnr2d::Config;

// Reads the denoise switches and packed weights from registers into a configuration, then passes
// them with one Bayer plane to the non-local-means frame filter. Decoding has to come first,
// because both the enable test and compute read that configuration.
constexpr RegisterField<Config> kDenoise2dFields[] = {
    {"enable", reg::ISP_DENOISE2D_CTRL_SHD, 0, 1, false, &Config::enable, FieldFormat::Unsigned},
    {"strength", reg::ISP_DENOISE2D_STRENGTH_SHD, 0, 7, false, &Config::strength, FieldFormat::Unsigned},
    {"pregamma_strength", reg::ISP_DENOISE2D_STRENGTH_SHD, 7, 7, false, &Config::pregammaStrength,
     FieldFormat::Unsigned},
};

}  // namespace

IspDenoise2D::IspDenoise2D(const std::string& name, globalRegiVari* registers)
    : Denoise2dShell(name, registers, OutputWrites::Part) {}  // not shown to write every sample

void IspDenoise2D::decodeRegisters() {
    decodeFields(registerFile(), kDenoise2dFields, config_);
    uint32_t words[24];
    // The weight words are consecutive 32-bit registers, hence the step of 4 bytes; their order
    // matters because decodeWeights unpacks them in pairs.
    for (uint32_t k = 0; k < 24; ++k) words[k] = registerBits(registerFile(), reg::ISP_DENOISE2D_WEIGHT_0_SHD + 4 * k);
    config_.weights = nlm::decodeWeights(words);
}

void IspDenoise2D::compute(const Image& input, Image& output) {
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    // denoiseFrame receives one width and height, taken from the input, so a smaller output would
    // be written past its end.
    if (made.width != in.width || made.height != in.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);
    nlm::FrameSettings settings;
    settings.depth = in.lumaBits;
    settings.strength = config_.strength;
    // The field acts only as a switch: 1 and 127 both select the same fixed curve.
    settings.pregamma = config_.pregammaStrength >= 1;
    settings.weights = config_.weights;
    const ImageComponent& source = *input.getPlane(0);
    ImageComponent& target = *output.getPlane(0);
    nlm::denoiseFrame(source.getPixel(0, 0), source.getStride(), target.getPixel(0, 0), target.getStride(),
                      source.getWidth(), source.getHeight(), settings);
}

}  // namespace algmod::v1
