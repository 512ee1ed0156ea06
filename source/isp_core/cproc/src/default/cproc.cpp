// Colour processing (Cproc, ISP_CPROC_CTRL 0x0800, contrast/brightness/saturation/hue 0x0804-0x0810).
#include "isp_core/cproc/src/default/cproc.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/common/register_fields.h"

namespace algmod {
namespace {

using cproc::Config;

// Applies the colour settings to 4:2:2 pictures and delivers 8-bit luma and chroma. One field
// table drives the decoding into config_, which must be done before compute. For each picture
// compute derives a chroma matrix from saturation and hue, then hands it with config_ to
// processRow for every row, with separate sample counts for luma and chroma.
constexpr int kOutputBits = 8;

// Brightness and hue are sign-extended from bit 7, contrast and saturation are not: a byte of 0xF0
// reads as -16 for brightness but as 240 for contrast.
constexpr RegisterField<Config> kCprocFields[] = {
    {"cproc_enable", reg::ISP_CPROC_CTRL, 0, 1, false, &Config::cproc_enable, FieldFormat::Unsigned},
    {"cproc_y_out_full", reg::ISP_CPROC_CTRL, 1, 1, false, &Config::cproc_y_out_full, FieldFormat::Unsigned},
    {"cproc_y_in_full", reg::ISP_CPROC_CTRL, 2, 1, false, &Config::cproc_y_in_full, FieldFormat::Unsigned},
    {"cproc_c_out_full", reg::ISP_CPROC_CTRL, 3, 1, false, &Config::cproc_c_out_full, FieldFormat::Unsigned},
    {"cproc_contrast", reg::ISP_CPROC_CONTRAST, 0, 8, false, &Config::cproc_contrast, FieldFormat::Unsigned},
    {"cproc_brightness", reg::ISP_CPROC_BRIGHTNESS, 0, 8, true, &Config::cproc_brightness, FieldFormat::Signed},
    {"cproc_saturation", reg::ISP_CPROC_SATURATION, 0, 8, false, &Config::cproc_saturation, FieldFormat::Unsigned},
    {"cproc_hue", reg::ISP_CPROC_HUE, 0, 8, true, &Config::cproc_hue, FieldFormat::Signed},
};

const StageProfile kCprocProfile = {
    "===> Isp64Cproc::initMain finished",
    "===> Isp64Cproc::procMain finished",
    "Cproc disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/false,
};

}  // namespace

Isp64Cproc::Isp64Cproc(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kCprocProfile, OutputWrites::EverySample) {}

// Only the raw fields are stored. The chroma matrix is not kept with them, so a changed saturation
// or hue needs no other update.
void Isp64Cproc::decodeRegisters() { decodeFields(registerFile(), kCprocFields, config_); }

void Isp64Cproc::checkInputFormat(const ImageInfo& info) {
    // compute addresses chroma rows with the luma row count, which fits 4:2:2 but not a format
    // with halved chroma height.
    if (info.colorFormat != P_COLOR_P422) logger.fatal("color format not supported. Support only YCbCr 4:2:2.");
}

// The output is marked as 8 bits whatever depth came in.
void Isp64Cproc::rewriteOutputFormat(ImageInfo& info) {
    info.colorFormat = P_COLOR_P422;
    info.lumaBits = kOutputBits;
    info.chromaBits = kOutputBits;
}

void Isp64Cproc::compute(const Image& input, Image& output) {
    // The chroma matrix follows the saturation and hue of this frame.
    const cproc::ChromaMatrix matrix = cproc::chromaMatrix(config_.cproc_saturation, config_.cproc_hue);
    const ImageComponent& inY = *input.getPlane(0);
    const ImageComponent& inCb = *input.getPlane(1);
    const ImageComponent& inCr = *input.getPlane(2);
    ImageComponent& outY = *output.getPlane(0);
    ImageComponent& outCb = *output.getPlane(1);
    ImageComponent& outCr = *output.getPlane(2);
    const int width = std::min(inY.getWidth(), outY.getWidth());
    // One count serves both chroma planes, so the narrowest of the four sets it. It is separate
    // from the luma count because 4:2:2 halves chroma horizontally: 1920 luma samples go with 960
    // of each chroma.
    const int chromaWidth = std::min({inCb.getWidth(), inCr.getWidth(), outCb.getWidth(), outCr.getWidth()});
    const int height = std::min(inY.getHeight(), outY.getHeight());
    // The matrix is built before the loop, so all rows of a picture share the same coefficients.
    forEachRow(height, static_cast<size_t>(width), 2, [&](int y) {
        cproc::processRow(config_, matrix, inY.getPixel(0, y), inCb.getPixel(0, y), inCr.getPixel(0, y), width,
                          outY.getPixel(0, y), outCb.getPixel(0, y), outCr.getPixel(0, y), chromaWidth);
    });
    // The enable bit gates only this message; the rows above go through processRow either way,
    // which receives the bit in config_.
    if (config_.cproc_enable) logger.print(LOG_INFO, "End processing ...");
}

}  // namespace algmod
