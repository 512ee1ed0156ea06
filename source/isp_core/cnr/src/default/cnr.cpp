// Chroma noise reduction (instance "Cnr", ISP_CTRL bit 17, 0x0658-0x065C).
#include "isp_core/cnr/src/default/cnr.h"

#include <algorithm>
#include <cstdlib>

#include "driver/shared/register_map.h"

namespace algmod {
namespace {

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

void cnrComponentFilter(const ImageComponent& d, ImageComponent& out, int32_t threshold) {
    const int width = d.getWidth(), height = d.getHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int32_t centre = *d.getPixel(x, y);
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                *out.getPixel(x, y) = centre;
                continue;
            }
            int32_t n[9];
            for (int k = 0; k < 9; ++k) n[k] = *d.getPixel(x - 1 + k % 3, y - 1 + k / 3);
            // Gradients on values >> 2: left minus right column, top minus bottom row.
            const int32_t gh = (n[0] >> 2) + (n[3] >> 2) + (n[6] >> 2) - (n[2] >> 2) - (n[5] >> 2) - (n[8] >> 2);
            const int32_t gv = (n[0] >> 2) + (n[1] >> 2) + (n[2] >> 2) - (n[6] >> 2) - (n[7] >> 2) - (n[8] >> 2);
            if (std::abs(gh) + std::abs(gv) < threshold) {
                std::nth_element(n, n + 4, n + 9);
                *out.getPixel(x, y) = n[4];
            } else {
                *out.getPixel(x, y) = centre;
            }
        }
    }
}

void cnrAddGreen(ImageComponent& plane, const ImageComponent& green) {
    for (int y = 0; y < plane.getHeight(); ++y) {
        int32_t* row = plane.getPixel(0, y);
        const int32_t* g = green.getPixel(0, y);
        for (int x = 0; x < plane.getWidth(); ++x) {
            const int32_t v = row[x] - 4096 + (g[x] >> 4);
            row[x] = std::clamp(v, 0, 4095) << 4;
        }
    }
}

Isp64Cnr::Isp64Cnr(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kCnrProfile) {}

void Isp64Cnr::decodeRegisters() { decodeFields(registerFile(), kCnrFields, config_); }

void Isp64Cnr::printRegisters() { printFields(logger, "CNR", "m_", kCnrFields, config_); }

void Isp64Cnr::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void Isp64Cnr::compute(const Image& input, Image& output) {
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    if (in.width != made.width || in.height != made.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);
    const ImageComponent& green = *input.getComponentG();
    // Work planes: the B and R planes turned into their colour differences.
    ImageComponent blue(*input.getComponentB());
    ImageComponent red(*input.getComponentR());
    for (ImageComponent* plane : {&blue, &red}) {
        for (int y = 0; y < plane->getHeight(); ++y) {
            int32_t* row = plane->getPixel(0, y);
            const int32_t* g = green.getPixel(0, y);
            for (int x = 0; x < plane->getWidth(); ++x) row[x] = cnrDifference(row[x], g[x]);
        }
    }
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
