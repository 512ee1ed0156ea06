// Exposure measurement: the 5 x 5 block means with their intermediate rounding (uniform
// pictures, the right edge, an odd block height, a grid past the picture, a 10-bit side
// image), the empty block size, and when the stage writes nothing.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "../../vpp_core/test_support.h"
#include "../common/stage_harness.h"
#include "driver/shared/register_map.h"
#include "isp_core/aem/src/default/aem.h"

namespace algmod {
namespace {

using stage_test::makeImage;
using stage_test::StageHarness;

constexpr uint32_t kSentinel = 0xC3C3C3C3;
using Means = std::array<uint32_t, 25>;

Means all(uint32_t v) {
    Means m;
    m.fill(v);
    return m;
}

// Rows r = 0..4 of block means, each row the same five values.
Means rowsOf(std::array<uint32_t, 5> row, int validRows = 5) {
    Means m{};
    for (int r = 0; r < validRows; ++r)
        for (int k = 0; k < 5; ++k) m[static_cast<size_t>(5 * r + k)] = row[static_cast<size_t>(k)];
    return m;
}

struct AemRun : StageHarness<Isp64Aem> {
    std::unique_ptr<Image> side;

    // An RGB picture with R = G = B = `v`.
    AemRun(int w, int h, int32_t v)
        : StageHarness("AEM", ImageInfo::frame(w, h, P_COLOR_RGB, 16, 16), [v](int, int, int) { return v; }) {
        store(reg::AEM_CONF, 0x80000001);
        for (uint32_t k = 0; k < 25; ++k) store(reg::ISP_EXP_MEAN_00 + 4 * k, kSentinel);
        store(reg::ISP_MEAS_STATUS, 0);
    }
    void grid(uint32_t ox, uint32_t oy, uint32_t bw, uint32_t bh) {
        store(reg::ISP_EXP_H_OFFS_SHD, ox);
        store(reg::ISP_EXP_V_OFFS_SHD, oy);
        store(reg::ISP_EXP_H_SIZE_SHD, bw);
        store(reg::ISP_EXP_V_SIZE_SHD, bh);
    }
    void runWithSide() {
        build();
        stage->setSideInput(side.get());
        run();
    }
    Means means() const {
        Means m;
        for (uint32_t k = 0; k < 25; ++k) m[k] = reg(reg::ISP_EXP_MEAN_00 + 4 * k);
        return m;
    }
};

TEST(AemStage, WorkedGrids) {
    struct Row {
        const char* label;
        int w, h;
        int32_t rgb;          // R = G = B
        int sideDepth;        // 0: the RGB picture; else a side image of this depth
        int32_t sideValue;
        std::array<uint32_t, 4> grid;  // ox, oy, bw, bh
        Means expected;
    };
    const Row rows[] = {
        // R = G = B = 100 * 256: ((3 * 100) * 85) >> 8 = 99, one less than v.
        {"uniform 100", 12, 10, 100 * 256, 0, 0, {0, 0, 2, 2}, all(99)},
        {"uniform 1", 12, 10, 256, 0, 0, {0, 0, 2, 2}, all(0)},
        {"uniform 255", 12, 10, 255 * 256, 0, 0, {0, 0, 2, 2}, all(254)},
        // m = 200 (v = 201); block column 4 ends at the right edge and loses the last
        // column: each row pair floor(4 * 1200 / 8) = 600, the block 150.
        {"right edge", 20, 10, 201 * 256, 0, 0, {0, 0, 4, 2}, rowsOf({200, 200, 200, 200, 150})},
        // m = 100 (v = 101), bh = 3: the first row alone 200, then the pair 400; 600 / 6.
        {"odd block height", 12, 15, 101 * 256, 0, 0, {1, 0, 2, 3}, all(100)},
        // Block rows 3 and 4 end at rows 8 and 10, past the 7-row picture: 0.
        {"grid past the picture", 12, 7, 101 * 256, 0, 0, {0, 0, 2, 2}, rowsOf({100, 100, 100, 100, 100}, 3)},
        // Side images: 10 bits >> 2, 6 bits << 2.
        {"10-bit side image", 12, 10, 0, 10, 1023, {0, 0, 2, 2}, all(255)},
        {"10-bit side image, mid", 12, 10, 0, 10, 514, {0, 0, 2, 2}, all(128)},
        {"6-bit side image", 12, 10, 0, 6, 63, {0, 0, 2, 2}, all(252)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AemRun run(row.w, row.h, row.rgb);
        run.grid(row.grid[0], row.grid[1], row.grid[2], row.grid[3]);
        if (row.sideDepth != 0) {
            run.store(reg::AEM_CONF, 0x80000005);
            run.side = makeImage(ImageInfo::frame(row.w, row.h, P_COLOR_GRAY, row.sideDepth, row.sideDepth),
                                 [&](int, int, int) { return row.sideValue; });
        }
        run.runWithSide();
        EXPECT_EQ(run.means(), row.expected);
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), 0x40000u);
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST(AemStage, SideImageValuesStayOnTheEightBitScale) {
    AemRun run(20, 20, 0);
    run.grid(0, 0, 4, 4);
    run.store(reg::AEM_CONF, 0x80000005);
    run.side = makeImage(ImageInfo::frame(20, 20, P_COLOR_GRAY, 10, 10),
                         [](int, int x, int y) { return (x * 97 + y * 53) % 1024; });
    run.runWithSide();
    for (uint32_t m : run.means()) EXPECT_LE(m, 255u);
}

// No measurement: the 25 registers and the status bit stay as they were.
TEST(AemStage, WritesNothingWhenItDoesNotMeasure) {
    struct Row {
        const char* label;
        uint32_t conf;
        std::array<uint32_t, 4> grid;
        int sideRows;  // -1: no side image
        int warnings, errors;
    };
    const Row rows[] = {
        {"measurement off", 0x00000004, {0, 0, 2, 2}, 10, 0, 0},
        {"block width 0", 0x80000001, {0, 0, 0, 2}, -1, 1, 0},
        {"block height 0", 0x80000001, {0, 0, 2, 0}, -1, 1, 0},
        {"side image missing", 0x80000005, {0, 0, 2, 2}, -1, 0, 1},
        {"side image smaller", 0x80000005, {0, 0, 2, 2}, 9, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AemRun run(12, 10, 100 * 256);
        run.store(reg::AEM_CONF, row.conf);
        run.grid(row.grid[0], row.grid[1], row.grid[2], row.grid[3]);
        if (row.sideRows > 0)
            run.side = makeImage(ImageInfo::frame(12, row.sideRows, P_COLOR_GRAY, 10, 10), [](int, int, int) { return 5; });
        vpp_test::resetLoggingState();
        run.runWithSide();
        EXPECT_EQ(run.means(), all(kSentinel));
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), 0u);
        EXPECT_EQ(logLineCounts[LOG_WARNING], row.warnings);
        EXPECT_EQ(logLineCounts[LOG_ERROR], row.errors);
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
    }
}

// Measurement follows bit 0 alone: bit 31 clear still measures.
TEST(AemStage, MeasuresWithBitZeroWhateverBit31) {
    AemRun run(12, 10, 100 * 256);
    run.store(reg::AEM_CONF, 1);
    run.grid(0, 0, 2, 2);
    run.runWithSide();
    EXPECT_EQ(run.means(), all(99));
}

}  // namespace
}  // namespace algmod
