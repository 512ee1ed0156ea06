// Colour correction (ColCorr, col_corr_coeff0-8 0x05D0-0x05F0, col_corr_offset_r/g/b 0x0648-0x0650).
#include "isp_core/col_corr/src/default/col_corr.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/common/register_fields.h"

namespace algmod {
namespace {

using colcorr::Config;

// Applies a 3x3 matrix and three offsets to an RGB picture within the common stage sequence.
// decodeRegisters() fills config_ through the field table, checkInputFormat() stores the bit
// depth, and compute() passes both to colcorr::correctRow() one row at a time. Both steps must
// therefore have run before compute(); for image numbers above 1 the base class decodes again
// first, so new coefficients take effect from that picture on.
constexpr uint32_t kCoeff = reg::COL_CORR_COEFF0;

// Coefficients: 11-bit two's complement Q3.7; offsets: 12-bit two's complement.
constexpr RegisterField<Config> kColCorrFields[] = {
    {"col_corr_coeff0", kCoeff + 0x00, 0, 11, true, &Config::col_corr_coeff0, FieldFormat::Signed},
    {"col_corr_coeff1", kCoeff + 0x04, 0, 11, true, &Config::col_corr_coeff1, FieldFormat::Signed},
    {"col_corr_coeff2", kCoeff + 0x08, 0, 11, true, &Config::col_corr_coeff2, FieldFormat::Signed},
    {"col_corr_coeff3", kCoeff + 0x0C, 0, 11, true, &Config::col_corr_coeff3, FieldFormat::Signed},
    {"col_corr_coeff4", kCoeff + 0x10, 0, 11, true, &Config::col_corr_coeff4, FieldFormat::Signed},
    {"col_corr_coeff5", kCoeff + 0x14, 0, 11, true, &Config::col_corr_coeff5, FieldFormat::Signed},
    {"col_corr_coeff6", kCoeff + 0x18, 0, 11, true, &Config::col_corr_coeff6, FieldFormat::Signed},
    {"col_corr_coeff7", kCoeff + 0x1C, 0, 11, true, &Config::col_corr_coeff7, FieldFormat::Signed},
    {"col_corr_coeff8", kCoeff + 0x20, 0, 11, true, &Config::col_corr_coeff8, FieldFormat::Signed},
    {"col_corr_offset_r", reg::COL_CORR_OFFSET_R, 0, 12, true, &Config::col_corr_offset_r, FieldFormat::Signed},
    {"col_corr_offset_g", reg::COL_CORR_OFFSET_G, 0, 12, true, &Config::col_corr_offset_g, FieldFormat::Signed},
    {"col_corr_offset_b", reg::COL_CORR_OFFSET_B, 0, 12, true, &Config::col_corr_offset_b, FieldFormat::Signed},
};

// The bypass text only completes the profile: isEnabled() is constant true, so procMain() does not
// reach the line that prints it.
const StageProfile kColCorrProfile = {
    "===> Isp64ColCorr::initMain finished",
    "===> Isp64ColCorr::procMain finished",
    "ColCorr disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

// EverySample holds because the output keeps the input's format, so compute() covers the full
// width and height of all three planes.
Isp64ColCorr::Isp64ColCorr(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kColCorrProfile, OutputWrites::EverySample) {}

void Isp64ColCorr::decodeRegisters() { decodeFields(registerFile(), kColCorrFields, config_); }

void Isp64ColCorr::printRegisters() { printFieldsWithHex(logger, kColCorrFields, config_); }

void Isp64ColCorr::checkInputFormat(const ImageInfo& info) {
    logger.print(LOG_INFO, "input bit depth: luma %d, chroma %d", info.lumaBits, info.chromaBits);
    // correctRow() takes a single depth for all three planes, so mixed depths could not be scaled
    // correctly.
    if (info.lumaBits != info.chromaBits) logger.fatal("bit depth of luma and chroma differs");
    if (info.colorFormat != P_COLOR_RGB) logger.fatal("color format not supported. Support only RGB.");
    depth_ = info.lumaBits;
}

void Isp64ColCorr::compute(const Image& input, Image& output) {
    const ImageComponent* in[3] = {input.getPlane(0), input.getPlane(1), input.getPlane(2)};
    ImageComponent* out[3] = {output.getPlane(0), output.getPlane(1), output.getPlane(2)};
    // An input of another size than the output is processed only where the two overlap; the base
    // class has zeroed the output beforehand, so the rest stays 0.
    const int width = std::min(in[0]->getWidth(), out[0]->getWidth());
    const int height = std::min(in[0]->getHeight(), out[0]->getHeight());
    // The cost of 3 per pixel sets when threads are used: 160 x 120 gives 57600 steps and stays on
    // the calling thread, 160 x 140 gives 67200 and passes the default limit of 65536. Each call
    // writes only output row y and just reads config_ and depth_.
    forEachRow(height, static_cast<size_t>(width), 3, [&](int y) {
        const int32_t* inRows[3] = {in[0]->getPixel(0, y), in[1]->getPixel(0, y), in[2]->getPixel(0, y)};
        int32_t* outRows[3] = {out[0]->getPixel(0, y), out[1]->getPixel(0, y), out[2]->getPixel(0, y)};
        colcorr::correctRow(config_, depth_, inRows, outRows, width);
    });
    logger.print(LOG_INFO, "End processing ...");
}

}  // namespace algmod
