// Chroma noise reduction (instance "Cnr", ISP_CTRL bit 17, 0x0658-0x065C).
#include "isp_core/cnr/src/default/cnr.h"

#include <algorithm>
#include <cstdlib>

#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"

namespace algmod {
namespace {

// Smooths colour noise by filtering B and R as differences from green instead of as plain samples.
// compute() turns copies of the two planes into differences, filters each into its output plane
// with its own threshold, and finally adds green back in place. Until that last step the output B
// and R planes hold offset differences, not colours, so the order of the calls matters. The
// thresholds come from a register table that drives both decoding and printing.
const StageProfile kCnrProfile = {
    "===> Isp64Cnr::initMain finished",
    "===> Isp64Cnr::procMain finished",
    "CNR disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

// A threshold register above 0x7FFF is masked to 15 bits.
constexpr RegisterField<CnrConfig> kCnrFields[] = {
    {"cnr_enable", reg::ISP_CTRL, 17, 1, false, &CnrConfig::cnr_enable, FieldFormat::Unsigned},
    {"cnr_threshold_c1", CNR_THRESHOLD_C1, 0, 15, false, &CnrConfig::cnr_threshold_c1, FieldFormat::Unsigned},
    {"cnr_threshold_c2", CNR_THRESHOLD_C2, 0, 15, false, &CnrConfig::cnr_threshold_c2, FieldFormat::Unsigned},
};

}  // namespace

namespace {

// Median of nine by a fixed network of 19 compare-exchanges (min/max, no branch).
int32_t medianOfNine(int32_t p[9]) {
    // The smaller value is held in a local because b is overwritten before a is assigned.
    auto sort2 = [](int32_t& a, int32_t& b) {
        const int32_t low = std::min(a, b);
        b = std::max(a, b);
        a = low;
    };
    // The first nine exchanges sort the triples p[0..2], p[3..5] and p[6..8], each in ascending
    // order.
    sort2(p[1], p[2]), sort2(p[4], p[5]), sort2(p[7], p[8]);
    sort2(p[0], p[1]), sort2(p[3], p[4]), sort2(p[6], p[7]);
    sort2(p[1], p[2]), sort2(p[4], p[5]), sort2(p[7], p[8]);
    // These exchanges leave the largest of the three minima in p[6], the smallest of the three
    // maxima in p[2] and, after the next p[4], p[7] exchange, the median of the middles in p[4].
    // The median of those three is the median of all nine, and the last exchanges bring it to
    // p[4].
    sort2(p[0], p[3]), sort2(p[5], p[8]), sort2(p[4], p[7]);
    sort2(p[3], p[6]), sort2(p[1], p[4]), sort2(p[2], p[5]);
    sort2(p[4], p[7]), sort2(p[4], p[2]), sort2(p[6], p[4]);
    sort2(p[4], p[2]);
    return p[4];
}

}  // namespace

// The two planes must be distinct: rows run in parallel and each reads its neighbours from d, so
// filtering in place would mix filtered and unfiltered values.
void cnrComponentFilter(const ImageComponent& d, ImageComponent& out, int32_t threshold) {
    const int width = d.getWidth(), height = d.getHeight();
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const int32_t* row = d.getPixel(0, y);
        int32_t* result = out.getPixel(0, y);
        // The first and last rows lack a neighbour row, and a width below 3 has no inner column,
        // so these rows are copied whole.
        if (y == 0 || y == height - 1 || width < 3) {
            std::copy(row, row + width, result);
            continue;
        }
        const int32_t* up = d.getPixel(0, y - 1);
        const int32_t* down = d.getPixel(0, y + 1);
        result[0] = row[0];
        result[width - 1] = row[width - 1];
        for (int x = 1; x < width - 1; ++x) {
            // A local copy in raster order, because medianOfNine() reorders its array. The centre
            // n[4] enters neither gradient, so a lone outlier does not hinder its own removal:
            // 5000 amid eight values of 4096 gives gradients of 0 and becomes 4096 for any
            // positive threshold.
            int32_t n[9] = {up[x - 1],  up[x],  up[x + 1],  row[x - 1], row[x],
                            row[x + 1], down[x - 1], down[x], down[x + 1]};
            // Gradients on values >> 2: left minus right column, top minus bottom row.
            const int32_t gh = (n[0] >> 2) + (n[3] >> 2) + (n[6] >> 2) - (n[2] >> 2) - (n[5] >> 2) - (n[8] >> 2);
            const int32_t gv = (n[0] >> 2) + (n[1] >> 2) + (n[2] >> 2) - (n[6] >> 2) - (n[7] >> 2) - (n[8] >> 2);
            // The comparison is strict, so a threshold of 0 turns the filter off. For a vertical
            // edge with a left column of 4096 and a right column of 4496, gh is 3 * (1024 - 1124)
            // = -300 and gv is 0: a threshold of 300 keeps the sample, 301 takes the median.
            result[x] = std::abs(gh) + std::abs(gv) < threshold ? medianOfNine(n) : row[x];
        }
    }
}

void cnrAddGreen(ImageComponent& plane, const ImageComponent& green) {
#pragma omp parallel for if (worthParallel(static_cast<size_t>(plane.getWidth()) * plane.getHeight())) schedule(dynamic, rowChunk(plane.getHeight()))
    for (int y = 0; y < plane.getHeight(); ++y) {
        int32_t* row = plane.getPixel(0, y);
        const int32_t* g = green.getPixel(0, y);
        for (int x = 0; x < plane.getWidth(); ++x) {
            // Undoes cnrDifference(): B = 32768 with G = 16384 was stored as 2048 - 1024 + 4096 =
            // 5120 and returns as 2048, then 32768. The clamp is needed because the median may
            // bring in a neighbour's difference: 5120 over a 12-bit green of 4000 gives 5024,
            // which is cut to 4095.
            const int32_t v = row[x] - 4096 + (g[x] >> 4);
            row[x] = std::clamp(v, 0, 4095) << 4;
        }
    }
}

Isp64Cnr::Isp64Cnr(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kCnrProfile, OutputWrites::EverySample) {}

void Isp64Cnr::decodeRegisters() { decodeFields(registerFile(), kCnrFields, config_); }

void Isp64Cnr::printRegisters() { printFields(logger, "CNR", "m_", kCnrFields, config_); }

void Isp64Cnr::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void Isp64Cnr::compute(const Image& input, Image& output) {
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    // The loops below take their bounds from the input planes but write into the output planes, so
    // both images must have the same size.
    if (in.width != made.width || in.height != made.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);
    const ImageComponent& green = *input.getComponentG();
    // Work planes: the B and R planes turned into their colour differences.
    ImageComponent blue(*input.getComponentB());
    ImageComponent red(*input.getComponentR());
    // The conversion overwrites the planes in place, which is why it works on copies and leaves
    // the input image untouched.
    for (ImageComponent* plane : {&blue, &red}) {
#pragma omp parallel for if (worthParallel(static_cast<size_t>(plane->getWidth()) * plane->getHeight())) schedule(dynamic, rowChunk(plane->getHeight()))
        for (int y = 0; y < plane->getHeight(); ++y) {
            int32_t* row = plane->getPixel(0, y);
            const int32_t* g = green.getPixel(0, y);
            for (int x = 0; x < plane->getWidth(); ++x) row[x] = cnrDifference(row[x], g[x]);
        }
    }
    // Green keeps its full sample values, while B and R come back with their lowest four bits
    // cleared.
    ImageComponent& outGreen = *output.getComponentG();
    for (int y = 0; y < green.getHeight(); ++y)
        std::copy(green.getPixel(0, y), green.getPixel(green.getWidth(), y), outGreen.getPixel(0, y));

    logger.print(LOG_INFO, "component filter C1, threshold %d", config_.cnr_threshold_c1);
    cnrComponentFilter(blue, *output.getComponentB(), config_.cnr_threshold_c1);
    logger.print(LOG_INFO, "component filter finished");
    logger.print(LOG_INFO, "component filter C2, threshold %d", config_.cnr_threshold_c2);
    cnrComponentFilter(red, *output.getComponentR(), config_.cnr_threshold_c2);
    logger.print(LOG_INFO, "component filter finished");

    cnrAddGreen(*output.getComponentB(), green);
    cnrAddGreen(*output.getComponentR(), green);
}

}  // namespace algmod
