// Output gamma (instance "Gamma_Out", ISP_CTRL bit 11, 0x05F8-0x0638).
#include "isp_core/gamma_out/src/default/gamma_out.h"

#include <algorithm>
#include <vector>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"

namespace algmod {
namespace {

// Applies a programmable brightness curve to the three planes of a picture. decodeRegisters loads
// the enable bit and the 17 curve points into config_, and compute then passes each sample through
// gammaOutSample, which finds the segment and interpolates between its two end points. The
// configuration is only read during compute, so rows can be handled independently. Decoding has to
// come first, or the curve still has its reset values.
const StageProfile kGammaOutProfile = {
    "===> Isp64Gamma_Out::initMain finished",
    "===> Isp64Gamma_Out::procMain finished",
    "GAMMA_OUT disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

// Segments of the 12-bit input: start and width exponent g (width 64 << g).
struct Segment {
    // First 12-bit input of the segment. Starts ascend without gaps, which the search in
    // gammaOutSample relies on.
    int32_t start;
    // Also sets the interpolation shift, so it must agree with the distance to the next start: 256
    // to 384 is 128 = 64 << 1.
    unsigned widthExponent;
};
constexpr Segment kSegments[16] = {
    {0, 0},    {64, 0},   {128, 0},  {192, 0},  {256, 1},  {384, 1},  {512, 1},  {640, 1},
    {768, 2},  {1024, 2}, {1280, 2}, {1536, 3}, {2048, 3}, {2560, 3}, {3072, 3}, {3584, 3},
};

constexpr uint32_t kCurveFirst = reg::ISP64_GAMMA_OUT_Y0;

std::vector<FieldLine> curveLines(const GammaOutConfig& c) {
    std::vector<FieldLine> lines = {{"gamma_out_enable", c.gamma_out_enable, FieldFormat::Unsigned}};
    for (int k = 0; k < 17; ++k)
        lines.push_back({"isp64_gamma_out_y" + std::to_string(k), c.y[k], FieldFormat::Unsigned});
    return lines;
}

}  // namespace

// With the reset curve, sample 4800 gives x = 300, segment 4 (start 256, width 128) and points 223
// and 287. The slope part is 64 * 44 >> 4 >> 1 >> 1 = 44, v is (44 + 1 + 446) >> 1 = 245, and the
// result is 245 << 6 = 15680.
int32_t gammaOutSample(const GammaOutConfig& c, int32_t sample) {
    const int32_t x = sample >> 4;
    // Stays 15 when no later start exceeds x, which covers inputs from 3584 up.
    int k = 15;
    for (int s = 1; s < 16; ++s) {
        if (x < kSegments[s].start) {
            k = s - 1;
            break;
        }
    }
    const Segment& seg = kSegments[k];
    // The last point reads as 1024 when its top eight bits are all set (1020..1023), so the
    // brightest inputs reach 1023.
    const int32_t upper = (k == 15 && (c.y[16] & 0x3FC) == 0x3FC) ? 1024 : c.y[k + 1];
    // Shifts by one bit less than the segment width needs, so the rise is kept doubled; the next
    // line adds 1 and halves to round to nearest.
    const int32_t slopePart = ((((upper - c.y[k]) * ((x - seg.start) & 0xFFF)) >> 4) >> seg.widthExponent) >> 1;
    const int32_t v = (slopePart + 1 + 2 * c.y[k]) >> 1;
    // The clamp matters at the top: with the reset curve x = 4095 interpolates towards 1024 and
    // yields v = 1024.
    return std::clamp(v, 0, 1023) << 6;
}

Isp64Gamma_Out::Isp64Gamma_Out(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kGammaOutProfile, OutputWrites::EverySample) {}

void Isp64Gamma_Out::decodeRegisters() {
    config_.gamma_out_enable = fieldValue(registerBits(registerFile(), reg::ISP_CTRL), 11, 1, false);
    for (int k = 0; k < 17; ++k) {
        const uint32_t word = registerBits(registerFile(), kCurveFirst + 4u * static_cast<uint32_t>(k));
        config_.y[k] = fieldValue(word, 0, 10, false);
    }
}

void Isp64Gamma_Out::printRegisters() { printFieldLines(logger, "GAMMA_OUT", curveLines(config_)); }

void Isp64Gamma_Out::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void Isp64Gamma_Out::compute(const Image& input, Image& output) {
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    // Samples are mapped one to one, without cropping or scaling, so both pictures must have the
    // same size.
    if (in.width != made.width || in.height != made.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);
    // Each plane depends only on itself, so this order shows in the log but not in the result.
    for (int plane : {1, 2, 0}) {
        logger.print(LOG_INFO, "gamma curve on plane %d", plane);
        const ImageComponent& in = *input.getPlane(plane);
        ImageComponent& out = *output.getPlane(plane);
        const int width = in.getWidth();
        forEachRow(in.getHeight(), static_cast<size_t>(width), 1, [&](int y) {
            const int32_t* src = in.getPixel(0, y);
            int32_t* dst = out.getPixel(0, y);
            for (int x = 0; x < width; ++x) dst[x] = gammaOutSample(config_, src[x]);
        });
        logger.print(LOG_INFO, "gamma curve on plane %d finished", plane);
    }
}

}  // namespace algmod
