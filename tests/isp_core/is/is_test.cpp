// Image stabilisation: the window cut out of the 4:2:2 picture, a picture already of the
// window's size, a window wider than the picture (odd frame widths) and an empty window.
#include <gtest/gtest.h>

#include "../../vpp_core/test_support.h"
#include "../common/stage_harness.h"
#include "driver/shared/register_map.h"
#include "isp_core/is/src/default/is.h"

namespace algmod {
namespace {

using stage_test::StageHarness;

int32_t sample(int p, int x, int y) { return (p << 24) | (y << 12) | x; }

struct IsRun : StageHarness<Isp64Is> {
    IsRun(int w, int h, int ox, int oy, int ww, int wh)
        : StageHarness("IS", ImageInfo::frame(w, h, P_COLOR_P422, 16, 16), sample) {
        store(reg::ISP_IS_H_OFFS_SHD, static_cast<uint32_t>(ox));
        store(reg::ISP_IS_V_OFFS_SHD, static_cast<uint32_t>(oy));
        store(reg::ISP_IS_H_SIZE_SHD, static_cast<uint32_t>(ww));
        store(reg::ISP_IS_V_SIZE_SHD, static_cast<uint32_t>(wh));
    }
    int32_t out(int p, int x, int y) const { return *output().getPlane(p)->getPixel(x, y); }
};

TEST(IsStage, CutsTheWindowOutOfTheFrame) {
    struct Row {
        int w, h, ox, oy, ww, wh;
    };
    for (const Row& c : {Row{1920, 1080, 0, 0, 1280, 720}, Row{8, 4, 2, 1, 4, 2}, Row{8, 4, 3, 1, 5, 3}}) {
        SCOPED_TRACE(std::to_string(c.ox) + "," + std::to_string(c.oy) + " " + std::to_string(c.ww) + "x" +
                     std::to_string(c.wh));
        IsRun run(c.w, c.h, c.ox, c.oy, c.ww, c.wh);
        run.run();
        const ImageInfo& info = run.output().getInfo();
        ASSERT_EQ(info.width, c.ww);
        ASSERT_EQ(info.height, c.wh);
        EXPECT_EQ(info.colorFormat, P_COLOR_P422);
        int wrong = 0;
        for (int r = 0; r < c.wh; ++r)
            for (int k = 0; k < c.ww; ++k) {
                wrong += run.out(0, k, r) != sample(0, c.ox + k, c.oy + r);
                // Output chroma column k / 2 from input chroma column (ox + k) / 2, k even
                // (an odd window's chroma planes hold ww / 2 columns).
                if (k % 2 == 0 && k / 2 < run.output().getPlane(1)->getWidth())
                    for (int p = 1; p < 3; ++p) wrong += run.out(p, k / 2, r) != sample(p, (c.ox + k) / 2, c.oy + r);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST(IsStage, WindowCoveringThePicturePassesItOn) {
    // A frame size programmed for an odd width (641) reaches a 640-wide chain: limited to
    // the picture, the window passes it on unchanged, without a message.
    struct Row {
        int ww, wh;
    };
    for (const Row& c : {Row{640, 480}, Row{641, 480}, Row{700, 500}}) {
        IsRun run(640, 480, 0, 0, c.ww, c.wh);
        vpp_test::resetLoggingState();
        run.run();
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "") << c.ww << "x" << c.wh;
        EXPECT_EQ(logLineCounts[LOG_WARNING], 0);
    }
}

TEST(IsStage, WindowEndingPastThePictureIsCutAtItsEdge) {
    IsRun run(8, 4, 5, 2, 6, 6);
    run.run();
    ASSERT_EQ(run.output().getInfo().width, 3);
    ASSERT_EQ(run.output().getInfo().height, 2);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(run.out(0, k, r), sample(0, 5 + k, 2 + r)) << k << "," << r;
}

TEST(IsStage, EmptyWindowPassesThePictureOnWithAWarning) {
    struct Row {
        int ox, oy, ww, wh;
    };
    for (const Row& c : {Row{0, 0, 0, 480}, Row{0, 0, 640, 0}, Row{640, 0, 16, 16}, Row{0, 0x3FFF, 16, 16}}) {
        IsRun run(640, 480, c.ox, c.oy, c.ww, c.wh);
        vpp_test::resetLoggingState();
        run.run();
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
        EXPECT_EQ(logLineCounts[LOG_WARNING], 1);
    }
}

TEST(IsStage, WindowRegistersAreCutTo14Bits) {
    IsRun run(16, 8, 0, 0, 0, 0);
    run.store(reg::ISP_IS_H_OFFS_SHD, 0x10002);
    run.store(reg::ISP_IS_H_SIZE_SHD, 0xC004);
    run.store(reg::ISP_IS_V_SIZE_SHD, 0x4003);
    run.run();
    EXPECT_EQ(run.stage->window().ox, 2);
    EXPECT_EQ(run.output().getInfo().width, 4);
    EXPECT_EQ(run.output().getInfo().height, 3);
    EXPECT_EQ(run.out(0, 0, 0), sample(0, 2, 0));
}

}  // namespace
}  // namespace algmod
