// 4:2:2 conversion (Conv422, ISP_ACQ_PROP 0x0404 bits 5-7).
#include "isp_core/conv422/src/default/conv422.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/common/register_fields.h"

namespace algmod {
namespace {

using conv422::Config;

// Converts YCbCr 4:4:4 to 4:2:2 row by row, with the chroma filter and the Cb/Cr exchange both
// chosen by fields of one register. checkInputFormat stores the sample depth in depth_, and
// compute passes it with config_ to convertRow, so both the check and the decoding must come
// before compute.
constexpr RegisterField<Config> kConv422Fields[] = {
    {"conv_422_regs_method", reg::ISP_ACQ_PROP, 5, 2, false, &Config::conv_422_regs_method, FieldFormat::Unsigned},
    {"conv_422_cb_cr_swap", reg::ISP_ACQ_PROP, 7, 1, false, &Config::conv_422_cb_cr_swap, FieldFormat::Unsigned},
};

const StageProfile kConv422Profile = {
    "===> Isp64Conv422::initMain finished",
    "===> Isp64Conv422::procMain finished",
    "Conv422 disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

Isp64Conv422::Isp64Conv422(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kConv422Profile, OutputWrites::EverySample) {}

// A register word of 0xC0 gives method 2 with the swap on: bits 5-6 hold 2 and bit 7 holds 1.
void Isp64Conv422::decodeRegisters() { decodeFields(registerFile(), kConv422Fields, config_); }

void Isp64Conv422::printRegisters() { printFields(logger, "CONV422_<n>", "", kConv422Fields, config_); }

void Isp64Conv422::checkInputFormat(const ImageInfo& info) {
    logger.print(LOG_INFO, "input bit depth: luma %d, chroma %d", info.lumaBits, info.chromaBits);
    // convertRow takes a single depth for all three planes, so differing depths could not be
    // converted correctly.
    if (info.lumaBits != info.chromaBits) logger.fatal("bit depth of luma and chroma differs");
    if (info.colorFormat != P_COLOR_P444) logger.fatal("color format not supported. Support only YCbCr 4:4:4.");
    depth_ = info.lumaBits;
}

void Isp64Conv422::compute(const Image& input, Image& output) {
    const ImageComponent& inY = *input.getPlane(0);
    const ImageComponent& inCb = *input.getPlane(1);
    const ImageComponent& inCr = *input.getPlane(2);
    ImageComponent& outY = *output.getPlane(0);
    ImageComponent& outCb = *output.getPlane(1);
    ImageComponent& outCr = *output.getPlane(2);
    // Input chroma still has full width here, so it limits the luma count too; the output chroma
    // planes are narrower and get their own limit.
    const int width = std::min({inY.getWidth(), inCb.getWidth(), inCr.getWidth(), outY.getWidth()});
    const int height = std::min(inY.getHeight(), outY.getHeight());
    // Each output chroma plane holds width / 2 samples per row: a Cb sample for the last
    // column of an odd width would lie beyond it and is not produced.
    const int chromaWidth = std::min(outCb.getWidth(), outCr.getWidth());
    forEachRow(height, static_cast<size_t>(width), 3, [&](int y) {
        // With method 0 and no swap, sample k = 1 of both chroma outputs weighs columns 1, 2 and 3
        // by 2, 4 and 2, over 8. Rows do not depend on each other, and the widened chroma rows
        // live in thread_local buffers.
        conv422::convertRow(config_, depth_, inY.getPixel(0, y), inCb.getPixel(0, y), inCr.getPixel(0, y), width,
                            outY.getPixel(0, y), outCb.getPixel(0, y), outCr.getPixel(0, y), chromaWidth);
    });
    logger.print(LOG_INFO, "End processing ...");
}

}  // namespace algmod
