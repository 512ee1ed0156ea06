// Resizer stage (MRESIZE): the active registers of the path, the output geometry and format, the
// plane-size record, the chroma end-repetition console line and refused set-ups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/self_resize/src/default/self_resize.h"

namespace algmod {
namespace {

struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspSelfResize> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int width, int height) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_P422, 8, 8)));
        input->ImageNumber = 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) *input->getPlane(0)->getPixel(x, y) = (10 * x + y) & 0xFF;
            for (int k = 0; k < width / 2; ++k) {
                *input->getPlane(1)->getPixel(k, y) = 100 + 2 * k;
                *input->getPlane(2)->getPixel(k, y) = 200 - 2 * k;
            }
        }
    }
    void program(uint32_t ctrl, uint32_t scaleH, uint32_t scaleV) {
        storeRegister(*record, reg::MRSZ_CTRL_SHD, static_cast<int32_t>(ctrl));
        for (uint32_t a : {reg::MRSZ_SCALE_HY_SHD, reg::MRSZ_SCALE_HCB_SHD, reg::MRSZ_SCALE_HCR_SHD})
            storeRegister(*record, a, static_cast<int32_t>(scaleH));
        for (uint32_t a : {reg::MRSZ_SCALE_VY_SHD, reg::MRSZ_SCALE_VC_SHD}) storeRegister(*record, a, static_cast<int32_t>(scaleV));
    }
    void run() {
        stage = std::make_unique<IspSelfResize>("MRESIZE", record.get(), 0);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->getOutputImage()->ImageNumber = input->ImageNumber;
        stage->procMain(input.get());
    }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
};

TEST(ResizeStage, AllBitsClearCopiesAndRecordsTheInputSizes) {
    StageRun run(6, 3);
    run.run();
    const ImageInfo& info = run.stage->getOutputInfo();
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.colorFormat, P_COLOR_P422);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(run.out(0, x, y), (10 * x + y) & 0xFF);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(run.out(2, k, y), 200 - 2 * k);
    }
    const int32_t expected[6] = {6, 3, 3, 3, 3, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.record->spPlaneSize[i], expected[i]) << i;
    EXPECT_EQ(run.counter.getCount(), 1);
}

TEST(ResizeStage, HalvesWidthAndHeightWithScale0x8000) {
    // Pairs averaged both ways: luma (s0 + s1 + 1) >> 1 per row, then per column.
    StageRun run(8, 4);
    run.program(0x0F, 0x8000, 0x8000);
    run.run();
    const ImageInfo& info = run.stage->getOutputInfo();
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.colorFormat, P_COLOR_P422);  // chroma 2 x 2 beside luma 4 x 2
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Horizontal: 10 (2x) + y + 5 rounded >> 1 -> 20x + y + 5 (y kept); then rows 2y, 2y + 1.
            const int row0 = (10 * (2 * x) + 2 * y + 10 * (2 * x + 1) + 2 * y + 1) >> 1;
            const int row1 = (10 * (2 * x) + 2 * y + 1 + 10 * (2 * x + 1) + 2 * y + 1 + 1) >> 1;
            EXPECT_EQ(run.out(0, x, y), (row0 + row1 + 1) >> 1) << x << "," << y;
        }
    // Cb 100, 102, 104, 106 -> 101, 105 (rounded up); Cr 200, 198, 196, 194 -> 199, 195.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(run.out(1, 0, y), 101);
        EXPECT_EQ(run.out(1, 1, y), 105);
        EXPECT_EQ(run.out(2, 0, y), 199);
        EXPECT_EQ(run.out(2, 1, y), 195);
    }
    const int32_t expected[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.record->spPlaneSize[i], expected[i]) << i;
}

TEST(ResizeStage, ChromaEndRepetitionPrintsItsConsoleLine) {
    // Up-scaling Cb and Cr (two samples each) with 0x8000: the last step lands exactly
    // on a position, so each component ends in the end repetition: two lines per row.
    StageRun run(4, 3);
    run.program(0x22, 0x8000, 0);
    testing::internal::CaptureStdout();
    run.run();
    const std::string printed = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += "condition match!\n";
    EXPECT_EQ(printed, expected);
    // Cb 100, 102 -> 100 (first), 100 (phase 1/2 repeats the left sample), 102 (end
    // repetition): three per component, of which the 2-wide chroma planes hold two.
    EXPECT_EQ(run.record->spPlaneSize[2], 3);
    EXPECT_EQ(run.record->spPlaneSize[4], 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(run.out(1, 0, y), 100);
        EXPECT_EQ(run.out(1, 1, y), 100);
        EXPECT_EQ(run.out(2, 1, y), 200);
    }
}

TEST(ResizeStage, RefusedSetUpsEndWithAClearMessage) {
    StageRun run(1, 4);
    run.program(0x33, 0, 0);  // a one-column frame up-scaled: the configuration's scale is 0
    EXPECT_NE(checkResizeSetUp(*run.record, 0, 1, 4), "");
    EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("outside 1..0xFFFF"), std::string::npos);
    StageRun fine(8, 4);
    fine.program(0x0F, 0x8000, 0x8000);
    EXPECT_EQ(checkResizeSetUp(*fine.record, 0, 8, 4), "");
}

TEST(ResizeStage, ReadsThePathsOwnBlockAndTable) {
    auto record = makeResetRegisterRecord();
    storeRegister(*record, 0x1030, 0x33);
    storeRegister(*record, 0x1034, 0x1234);
    storeRegister(*record, 0x1044, 0x4321);
    record->resizeScaleTables[1][5] = -7;
    const resize::Config c = decodeResizeRegisters(*record, 1);
    EXPECT_EQ(c.ctrl, 0x33u);
    EXPECT_EQ(c.scaleHY, 0x1234u);
    EXPECT_EQ(c.scaleVC, 0x4321u);
    EXPECT_EQ(c.coeffs[5], -7);
    EXPECT_EQ(decodeResizeRegisters(*record, 0).ctrl, 0u);
}

}  // namespace
}  // namespace algmod
