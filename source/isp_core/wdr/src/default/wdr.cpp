// Tone-curve wide dynamic range (instance "Wdr", 0x2A00 and the active copies of 0x2A04-0x2A94).
#include "isp_core/wdr/src/default/wdr.h"

#include <string>
#include <vector>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/common/register_fields.h"

namespace algmod {
namespace {

// Turns the wide dynamic range registers into curve tables and applies the resulting tone curve to
// RGB frames. Decoding fills the configuration and derives the tables from it; printing and the
// per-row tone mapping then only read them. Decoding therefore has to come before either, since
// the tables start out zeroed. The stage counts as enabled only when the control word is 3.
const StageProfile kWdrProfile = {
    "===> Isp64Wdr::initMain finished",
    "===> Isp64Wdr::procMain finished",
    "wdr disabled",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

std::string indexed(const char* name, int k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

// Lists the register fields first, then the tables derived from them, so t has to be built from
// the same c or the two halves of the listing disagree.
std::vector<FieldLine> registerLines(const wdr::Config& c, const wdr::Tables& t) {
    std::vector<FieldLine> lines = {{"isp_wdr_ctrl", c.isp_wdr_ctrl, FieldFormat::Hex}};
    for (int n = 0; n < 4; ++n)
        lines.push_back({"ISP_WDR_TONECURVE_DY_" + std::to_string(n), static_cast<int32_t>(c.dyWords[n]),
                         FieldFormat::Hex});
    for (int k = 0; k < wdr::kCurvePointCount; ++k)
        lines.push_back({"isp_wdr_tonecurve_ym_" + std::to_string(k), c.ym[k], FieldFormat::Hex});
    for (int k = 0; k < wdr::kSegmentCount; ++k) lines.push_back({indexed("dy", k), t.dy[k], FieldFormat::Unsigned});
    for (int k = 0; k < wdr::kCurvePointCount; ++k)
        lines.push_back({indexed("width_x", k), t.width_x[k], FieldFormat::Unsigned});
    for (int k = 0; k < wdr::kCurvePointCount; ++k)
        lines.push_back({indexed("y_offs", k), t.y_offs[k], FieldFormat::Unsigned});
    return lines;
}

}  // namespace

// EverySample relies on compute writing all columns of every row in the three output planes;
// skipping pixels there would break it.
Isp64Wdr::Isp64Wdr(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kWdrProfile, OutputWrites::EverySample) {}

void Isp64Wdr::decodeRegisters() {
    const globalRegiVari& record = registerFile();
    config_.isp_wdr_ctrl = fieldValue(registerBits(record, reg::ISP_WDR_CTRL), 0, 12, false);
    // The curve comes from the active copies, which the driver's ISP_CTRL write with bit 9
    // refreshes before the frame; the dy words are taken whole.
    for (int n = 0; n < 4; ++n) config_.dyWords[n] = static_cast<uint32_t>(record.wdrDyActive[n]);
    for (int k = 0; k < wdr::kCurvePointCount; ++k)
        config_.ym[k] = fieldValue(static_cast<uint32_t>(record.wdrCurveActive[k]), 0, 13, false);
    // Rebuilt on each decode so the tables match config_. With the default dy words every code is
    // 4: 32 segments of 16 units end at 512, and 512 * 32 = 16384 covers the 14-bit level range.
    tables_ = wdr::makeTables(config_);
}

void Isp64Wdr::printRegisters() { printFieldLines(logger, "WDR", registerLines(config_, tables_)); }

void Isp64Wdr::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void Isp64Wdr::procMain(Image* input) {
    // Only 0 (off) and 3 (tone curve) are defined; any other word passes the picture on.
    if (config_.isp_wdr_ctrl != 0 && config_.isp_wdr_ctrl != wdr::kControlOn)
        logger.print(LOG_WARNING, "unsupported isp_wdr_ctrl 0x%x, picture passed on unchanged",
                     static_cast<unsigned>(config_.isp_wdr_ctrl));
    IspStage::procMain(input);
}

void Isp64Wdr::compute(const Image& input, Image& output) {
    requireRgbOfOneSize(input, output);
    const ImageComponent* planesIn[3] = {input.getPlane(0), input.getPlane(1), input.getPlane(2)};
    ImageComponent* planesOut[3] = {output.getPlane(0), output.getPlane(1), output.getPlane(2)};
    const int width = planesIn[0]->getWidth();
    forEachRow(planesIn[0]->getHeight(), static_cast<size_t>(width), 4, [&](int y) {
        const int32_t* rowsIn[3] = {planesIn[0]->getPixel(0, y), planesIn[1]->getPixel(0, y),
                                    planesIn[2]->getPixel(0, y)};
        int32_t* rowsOut[3] = {planesOut[0]->getPixel(0, y), planesOut[1]->getPixel(0, y),
                               planesOut[2]->getPixel(0, y)};
        // Rows share only the read-only tables_, so their order does not matter. Example: three
        // samples of 32768 become 2048 and give level 8192; if the curve yields 12288 there, the
        // gain is 1.5 and each output is 3072 << 4 = 49152.
        wdr::toneMapRow(tables_, rowsIn, rowsOut, width);
    });
}

}  // namespace algmod
