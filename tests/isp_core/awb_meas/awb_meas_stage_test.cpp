// White-balance measurement stage: the window over the picture, the result registers and
// done bit, the empty result, the disabled block and the depth checks.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "../../vpp_core/test_support.h"
#include "../common/stage_harness.h"
#include "driver/shared/register_map.h"
#include "isp_core/awb_meas/src/default/awb_meas.h"

namespace algmod {
namespace {

using stage_test::StageHarness;

constexpr uint32_t kProp = 0x0510, kHOffs = 0x0514, kVOffs = 0x0518, kHSize = 0x051C, kVSize = 0x0520;
constexpr uint32_t kThresh = 0x052C;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

// A 4 x 3 grey picture: column 0 at 65535 (Y 235), column 1 at 32768 (Y 126), columns 2 and
// 3 black (Y 16); the grey of Y 126 counts once the luma minimum is lowered to 100.
struct AwbRun : StageHarness<Isp64AwbMeas> {
    AwbRun()
        : StageHarness("AwbMeas", ImageInfo::frame(4, 3, P_COLOR_RGB, 16, 16),
                       [](int, int x, int) { return x == 0 ? 65535 : x == 1 ? 32768 : 0; }) {
        store(reg::ISP_CTRL, 1u << 7);
        store(kProp, 1);
        store(kThresh, 0xE9641010);  // luma 100..233, chroma bounds 16
        for (uint32_t a : {reg::ISP_AWB_WHITE_CNT, reg::ISP_AWB_MEAN, reg::ISP_MEAS_STATUS}) store(a, kSentinel);
    }
    void window(int32_t x, int32_t y, int32_t w, int32_t h) {
        store(kHOffs, static_cast<uint32_t>(x));
        store(kVOffs, static_cast<uint32_t>(y));
        store(kHSize, static_cast<uint32_t>(w));
        store(kVSize, static_cast<uint32_t>(h));
    }
};

TEST(AwbMeasStage, WindowCountsItsWhitePixelsAndWritesCountAndMeans) {
    struct Row {
        const char* label;
        int32_t x, y, w, h;
        uint32_t count, mean;
    };
    const Row rows[] = {
        // Rows 1-2 of columns 0-1: two pixels of Y 235 and two of Y 126, chroma 128.
        {"inside", 0, 1, 2, 2, 4, (180u << 16) | 0x8080},
        // Beyond the picture on every side: only the existing pixels count.
        {"beyond the picture", -5, -5, 100, 100, 6, (180u << 16) | 0x8080},
        {"column 0 only", 0, 0, 1, 3, 3, (235u << 16) | 0x8080},
        // Offset + size past 2^31: no wrap into an empty window.
        {"huge size", 1, 0, 0x7FFFFFFF, 1, 1, (126u << 16) | 0x8080},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        AwbRun run;
        run.window(row.x, row.y, row.w, row.h);
        run.run();
        EXPECT_EQ(run.reg(reg::ISP_AWB_WHITE_CNT), row.count);
        EXPECT_EQ(run.reg(reg::ISP_AWB_MEAN), row.mean);
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), kSentinel | 0x10);
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST(AwbMeasStage, NoWhitePixelGivesCountZeroAndMeans255) {
    for (const auto& window : {std::array<int32_t, 4>{2, 0, 2, 3}, std::array<int32_t, 4>{0, 0, 0, 3}}) {
        AwbRun run;
        run.window(window[0], window[1], window[2], window[3]);
        run.run();
        EXPECT_EQ(run.reg(reg::ISP_AWB_WHITE_CNT), 0u);
        EXPECT_EQ(run.reg(reg::ISP_AWB_MEAN), 0x00FFFFFFu);
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), kSentinel | 0x10);
    }
}

TEST(AwbMeasStage, ModeZeroOrBlockDisabledWritesNothing) {
    for (const auto& setting : {std::pair<uint32_t, uint32_t>{1u << 7, 0x80000004}, {0, 1}}) {
        AwbRun run;
        run.window(0, 0, 4, 3);
        run.store(reg::ISP_CTRL, setting.first);
        run.store(kProp, setting.second);
        run.run();
        for (uint32_t a : {reg::ISP_AWB_WHITE_CNT, reg::ISP_AWB_MEAN, reg::ISP_MEAS_STATUS})
            EXPECT_EQ(run.reg(a), kSentinel) << std::hex << a;
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
    }
}

TEST(AwbMeasStage, RgbModeComparesStrictlyWithTheMaxima) {
    AwbRun run;
    run.window(0, 0, 4, 3);
    run.store(kProp, 0x80000001);
    run.store(0x0528, 0x8081);  // red maximum 0x80, blue maximum 0x81
    run.store(kThresh, 0x00810000);  // green maximum 0x81
    // Column 1 (0x80 each): R equals its maximum, not white; columns 2-3 (0): white.
    run.run();
    EXPECT_EQ(run.reg(reg::ISP_AWB_WHITE_CNT), 6u);
    EXPECT_EQ(run.reg(reg::ISP_AWB_MEAN), 0u);
}

TEST(AwbMeasStage, DepthChecksAreFatal) {
    struct Row {
        int luma, chroma;
        const char* message;
    };
    for (const Row& row : {Row{16, 12, "bit depth of luma and chroma differs"}, Row{14, 14, "bitrange of 14 not supported"}}) {
        StageHarness<Isp64AwbMeas> run("AwbMeas", ImageInfo::frame(2, 2, P_COLOR_RGB, row.luma, row.chroma),
                                       [](int, int, int) { return 0; });
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find(row.message), std::string::npos) << row.luma;
    }
}

}  // namespace
}  // namespace algmod
