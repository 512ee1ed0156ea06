// Colour-space matrix (Csm, csm_coeff0-8 0x0570-0x0590, ISP_CTRL 0x0400 bits 13-14).
#include "isp_core/csm/src/default/csm.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/common/register_fields.h"

namespace algmod {
namespace {

using csm::Config;

// Converts an RGB image to YCbCr 4:4:4 through a 3 x 3 matrix taken from registers. One table ties
// register bit fields to configuration members and drives both the decoding and the register
// print, so the two stay in step. The format check records the sample depth, and compute hands
// that depth and the decoded matrix to the row kernel. The register decode and the format check
// therefore both have to run before compute.
constexpr uint32_t kCoeff = reg::CSM_COEFF0;

// Coefficients: 9-bit two's complement Q2.7.
constexpr RegisterField<Config> kCsmFields[] = {
    {"csm_coeff0", kCoeff + 0x00, 0, 9, true, &Config::csm_coeff0, FieldFormat::Signed},
    {"csm_coeff1", kCoeff + 0x04, 0, 9, true, &Config::csm_coeff1, FieldFormat::Signed},
    {"csm_coeff2", kCoeff + 0x08, 0, 9, true, &Config::csm_coeff2, FieldFormat::Signed},
    {"csm_coeff3", kCoeff + 0x0C, 0, 9, true, &Config::csm_coeff3, FieldFormat::Signed},
    {"csm_coeff4", kCoeff + 0x10, 0, 9, true, &Config::csm_coeff4, FieldFormat::Signed},
    {"csm_coeff5", kCoeff + 0x14, 0, 9, true, &Config::csm_coeff5, FieldFormat::Signed},
    {"csm_coeff6", kCoeff + 0x18, 0, 9, true, &Config::csm_coeff6, FieldFormat::Signed},
    {"csm_coeff7", kCoeff + 0x1C, 0, 9, true, &Config::csm_coeff7, FieldFormat::Signed},
    {"csm_coeff8", kCoeff + 0x20, 0, 9, true, &Config::csm_coeff8, FieldFormat::Signed},
    {"csm_y_range", reg::ISP_CTRL, 13, 1, false, &Config::csm_y_range, FieldFormat::Unsigned},
    {"csm_c_range", reg::ISP_CTRL, 14, 1, false, &Config::csm_c_range, FieldFormat::Unsigned},
};

const StageProfile kCsmProfile = {
    "===> Isp64Csm::initMain finished",
    "===> Isp64Csm::procMain finished",
    "Csm disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

Isp64Csm::Isp64Csm(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kCsmProfile, OutputWrites::EverySample) {}

void Isp64Csm::decodeRegisters() { decodeFields(registerFile(), kCsmFields, config_); }

void Isp64Csm::printRegisters() { printFieldsWithHex(logger, kCsmFields, config_); }

void Isp64Csm::checkInputFormat(const ImageInfo& info) {
    logger.print(LOG_INFO, "input bit depth: luma %d, chroma %d", info.lumaBits, info.chromaBits);
    // A single depth is kept for all three planes, so unequal depths are fatal: the kernel would
    // scale some planes by the wrong amount.
    if (info.lumaBits != info.chromaBits) logger.fatal("bit depth of luma and chroma differs");
    if (info.colorFormat != P_COLOR_RGB) logger.fatal("color format not supported. Support only RGB.");
    depth_ = info.lumaBits;
}

void Isp64Csm::compute(const Image& input, Image& output) {
    const ImageComponent* in[3] = {input.getPlane(0), input.getPlane(1), input.getPlane(2)};
    ImageComponent* out[3] = {output.getPlane(0), output.getPlane(1), output.getPlane(2)};
    // Plane 0 sets the size for all three planes, which works because neither RGB nor 4:4:4
    // subsamples a plane. Taking the smaller of input and output keeps the loop inside both
    // images.
    const int width = std::min(in[0]->getWidth(), out[0]->getWidth());
    const int height = std::min(in[0]->getHeight(), out[0]->getHeight());
    // The body touches only row y of the planes and merely reads config_ and depth_, so rows do
    // not depend on each other or on their order.
    forEachRow(height, static_cast<size_t>(width), 3, [&](int y) {
        const int32_t* inRows[3] = {in[0]->getPixel(0, y), in[1]->getPixel(0, y), in[2]->getPixel(0, y)};
        int32_t* outRows[3] = {out[0]->getPixel(0, y), out[1]->getPixel(0, y), out[2]->getPixel(0, y)};
        csm::convertRow(config_, depth_, inRows, outRows, width);
    });
    logger.print(LOG_INFO, "End processing ...");
}

}  // namespace algmod
