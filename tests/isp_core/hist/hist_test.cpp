// Histogram: the sub-sampled R, G, B grid with its phases from the picture's origin, the
// sub-window weights, the bin edges and limit, and the stage's registers with and without
// its second input.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>

#include "../../vpp_core/test_support.h"
#include "../common/stage_harness.h"
#include "driver/shared/register_map.h"
#include "isp_core/hist/src/default/hist.h"

namespace algmod {
namespace {

using stage_test::Fill;
using stage_test::makeImage;
using stage_test::StageHarness;

constexpr uint32_t kSentinel = 0x5A000000;

// The stage with its main 4:2:2 input and the RGB picture it measures, both w x h, and
// the programming of the configuration: period 3, offsets 0, sub-windows w/5 x h/5,
// weights 1.
struct HistRun : StageHarness<IspHist> {
    std::unique_ptr<Image> measured;

    HistRun(int w, int h, const Fill& rgb)
        : StageHarness("Hist", ImageInfo::frame(w, h, P_COLOR_P422, 16, 16), [](int p, int x, int y) {
              return p * 1000 + x + 7 * y;
          }) {
        measured = makeImage(ImageInfo::frame(w, h, P_COLOR_RGB, 16, 16), rgb);
        store(reg::ISP_HIST_PROP, 0x19);
        store(reg::ISP_HIST_H_SIZE, static_cast<uint32_t>(w / 5));
        store(reg::ISP_HIST_V_SIZE, static_cast<uint32_t>(h / 5));
        for (uint32_t k = 0; k < 6; ++k) store(reg::ISP_HIST_WEIGHT_00TO30 + 4 * k, 0x01010101);
        store(reg::ISP_HIST_WEIGHT_44, 1);
        store(reg::ISP_MEAS_STATUS, kSentinel);
    }
    void runWith(const Image* second) {
        build();
        stage->setSecondInput(second);
        run();
    }
    std::array<uint32_t, 16> bins() const {
        std::array<uint32_t, 16> b{};
        for (uint32_t k = 0; k < 16; ++k) b[k] = reg(reg::ISP_HIST_BIN_0 + 4 * k);
        return b;
    }
    uint32_t total() const {
        const auto b = bins();
        return std::accumulate(b.begin(), b.end(), 0u);
    }
};

TEST(HistStage, DefaultProgrammingOf640x480CountsEveryColumnOfEveryThirdRow) {
    HistRun run(640, 480, [](int p, int x, int y) { return (p * 21000 + x * 97 + y * 31) & 0xFFFF; });
    run.runWith(run.measured.get());
    EXPECT_EQ(run.total(), 640u * 160u);
    EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), kSentinel | 0x8000);
    EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
    EXPECT_EQ(run.counter.getCount(), 1);
}

TEST(HistStage, WidthNotAMultipleOfFiveLeavesTheRightColumnsOut) {
    HistRun run(643, 6, [](int, int, int) { return 0; });
    run.runWith(run.measured.get());
    // Rows 0 and 3, columns 0..639 (sub-windows 128 wide).
    EXPECT_EQ(run.bins()[0], 2u * 640u);
    EXPECT_EQ(run.total(), 2u * 640u);
}

TEST(HistStage, SamplesAtTheBinEdges) {
    // Row 0: column 0 red, column 1 green, column 2 blue; one sub-window per column.
    struct Row {
        int32_t r, g, b;
        std::array<int, 3> bins;
    };
    const Row rows[] = {
        {65535, 4095, 4096, {15, 0, 1}},
        {8191, 8192, 61439, {1, 2, 14}},
        {0x7FFFF, 0x10000, 61440, {15, 15, 15}},  // above 16 bits: the top bin
    };
    for (const Row& row : rows) {
        HistRun run(5, 1, [&](int p, int, int) { return p == 0 ? row.r : p == 1 ? row.g : row.b; });
        run.store(reg::ISP_HIST_H_SIZE, 1);
        run.store(reg::ISP_HIST_V_SIZE, 1);
        run.runWith(run.measured.get());
        std::array<uint32_t, 16> expected{};
        for (int c = 0; c < 3; ++c) expected[static_cast<size_t>(row.bins[c])] += 1;
        // Columns 3 and 4 take red and green again.
        expected[static_cast<size_t>(row.bins[0])] += 1;
        expected[static_cast<size_t>(row.bins[1])] += 1;
        EXPECT_EQ(run.bins(), expected) << row.r << " " << row.g << " " << row.b;
    }
}

// quirk: the phases count from the picture's origin; a window from column 1 starts on green.
TEST(HistStage, PhasesCountFromThePictureOriginNotTheWindow) {
    HistRun run(6, 1, [](int p, int, int) { return p * 4096; });  // R bin 0, G bin 1, B bin 2
    run.store(reg::ISP_HIST_H_OFFS, 1);
    run.store(reg::ISP_HIST_H_SIZE, 1);
    run.store(reg::ISP_HIST_V_SIZE, 1);
    run.runWith(run.measured.get());
    // Columns 1..5: G, B, R, G, B.
    EXPECT_EQ(run.bins()[0], 1u);
    EXPECT_EQ(run.bins()[1], 2u);
    EXPECT_EQ(run.bins()[2], 2u);
}

TEST(HistStage, WeightsPerSubWindowAndTheWholeLastWord) {
    // Period 1: every pixel of the 5 x 5 picture is a red sample, one per sub-window.
    HistRun run(5, 5, [](int, int x, int y) { return (5 * y + x) < 12 ? 0 : 4096; });
    run.store(reg::ISP_HIST_PROP, 0x09);
    run.store(reg::ISP_HIST_H_SIZE, 1);
    run.store(reg::ISP_HIST_V_SIZE, 1);
    // Weight n = n + 1 for n = 0..23 in the 5-bit fields; the bits above them are ignored.
    for (uint32_t k = 0; k < 6; ++k) {
        uint32_t word = 0;
        for (uint32_t f = 0; f < 4; ++f) word |= (0xE0u | (4 * k + f + 1)) << (8 * f);
        run.store(reg::ISP_HIST_WEIGHT_00TO30 + 4 * k, word);
    }
    run.store(reg::ISP_HIST_WEIGHT_44, 100);  // above the field: used whole
    run.runWith(run.measured.get());
    EXPECT_EQ(run.bins()[0], 78u);             // 1 + ... + 12
    EXPECT_EQ(run.bins()[1], 222u + 100u);     // 13 + ... + 24, then 100
}

TEST(HistStage, AFullBinTakesNoFurtherWeight) {
    // Period 1, sub-windows 1 x 2 over a 5 x 10 picture, weights 1 and 0xFFFEE for (4, 4).
    HistRun run(5, 10, [](int, int, int) { return 0; });
    run.store(reg::ISP_HIST_PROP, 0x09);
    run.store(reg::ISP_HIST_H_SIZE, 1);
    run.store(reg::ISP_HIST_V_SIZE, 2);
    run.store(reg::ISP_HIST_WEIGHT_44, 0xFFFEE);
    run.runWith(run.measured.get());
    // 44 pixels of weight 1, then (4, 8) brings the bin past 0xFFFEF; row 9 adds nothing.
    EXPECT_EQ(run.bins()[0], 44u + 0xFFFEEu);
}

TEST(HistStage, MissingOrSmallerSecondInputCountsNothingWithAnError) {
    HistRun run(10, 10, [](int, int, int) { return 0; });
    const std::unique_ptr<Image> small = makeImage(ImageInfo::frame(10, 9, P_COLOR_RGB, 16, 16),
                                                   [](int, int, int) { return 0; });
    for (const Image* second : {static_cast<const Image*>(nullptr), static_cast<const Image*>(small.get())}) {
        for (uint32_t k = 0; k < 16; ++k) run.store(reg::ISP_HIST_BIN_0 + 4 * k, 7);
        vpp_test::resetLoggingState();
        run.runWith(second);
        EXPECT_EQ(logLineCounts[LOG_ERROR], 1);
        EXPECT_EQ(run.total(), 0u);
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), kSentinel | 0x8000);
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
    }
}

}  // namespace
}  // namespace algmod
