// 2-D block-matching denoise (instance "2DNR", 0x3A00-0x3A04): the stage around the frame filter.
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"

#include <cstdio>

#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/register_fields.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_frame.h"

namespace algmod {
namespace {

using dnr2d::Config;

// Fills the stage's settings from the registers through this table, then either copies the frame
// or hands it to dnr2d::denoiseFrame. decodeRegisters puts the three fields into config_, which
// compute reads. The Bayer pattern, the sample depth and the sigma are not in config_: compute
// fetches them itself for an enabled frame.
constexpr RegisterField<Config> kDenoise2dFields[] = {
    {"enable", reg::ISP_DENOISE2D_CTRL, 0, 1, false, &Config::enable, FieldFormat::Unsigned},
    {"strength", reg::ISP_DENOISE2D_STRENGTH, 0, 7, false, &Config::strength, FieldFormat::Unsigned},
    {"DENOISE2D_pregamma_strength", reg::ISP_DENOISE2D_STRENGTH, 7, 7, false, &Config::DENOISE2D_pregamma_strength,
     FieldFormat::Unsigned},
};

}  // namespace

IspDenoise2D::IspDenoise2D(const std::string& name, globalRegiVari* registers)
    : Denoise2dShell(name, registers, OutputWrites::EverySample) {}

void IspDenoise2D::decodeRegisters() { decodeFields(registerFile(), kDenoise2dFields, config_); }

void IspDenoise2D::compute(const Image& input, Image& output) {
    std::printf("\n\n--------------------------------DENOISE2D V2.1 20191102 bi loss func"
                "--------------------------------\n\n");
    // Strength 0 is no substitute for this bypass: it still runs the whole filter with its console
    // lines, then blends with a share of 0.
    if (config_.enable == 0) {
        logger.print(LOG_INFO, "DENOISE_2D disabled.");
        Image::assign(output, input);
        return;
    }
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    // denoiseFrame takes its loop bounds from the input and writes the output at the same
    // coordinates, so both sizes must agree.
    if (made.width != in.width || made.height != in.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);

    dnr2d::FrameSettings settings;
    // The pattern as read: this stage applies no output-window parity correction.
    settings.pattern = static_cast<int>((registerBits(registerFile(), reg::ISP_ACQ_PROP) >> 3) & 3u);
    // The 7-bit field ends at 127, so the original keeps at least 1/128: filtered 1000 and
    // original 2000 then give 129000 >> 7 = 1007.
    settings.strength = config_.strength;
    settings.depth = in.lumaBits;
    settings.curve = dnr2d::weightCurveFor(denoise2dSigma);
    dnr2d::printWeightCurve(config_.DENOISE2D_pregamma_strength, settings.curve);
    dnr2d::denoiseFrame(*input.getPlane(0), *output.getPlane(0), settings);
}

}  // namespace algmod
