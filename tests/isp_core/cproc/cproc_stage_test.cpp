// Colour processing stage (Cproc): register decoding (signed brightness and hue), enabled and
// bypassed processing of a small 10-bit P422 picture, and the 8-bit output format.
#include <gtest/gtest.h>

#include <memory>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/cproc/src/default/cproc.h"

namespace algmod {
namespace {

// The constructor writes the registers and fills the picture; run() creates the stage afterwards,
// so the stage sees the finished record. The stage pointer is null until then, and out() may be
// called only after run(). The record is declared before the stage and so is destroyed after it.
struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Cproc> stage;
    std::unique_ptr<Image> input{Image::create(ImageInfo::frame(4, 2, P_COLOR_P422, 10, 10))};
    CountingModule counter{"counter"};

    // Takes whole register words instead of field values, so a test can set bits outside a field
    // and check how they are masked.
    StageRun(uint32_t ctrl, uint32_t contrast, uint32_t brightness, uint32_t saturation, uint32_t hue) {
        storeRegister(*record, reg::ISP_CPROC_CTRL, static_cast<int32_t>(ctrl));
        storeRegister(*record, reg::ISP_CPROC_CONTRAST, static_cast<int32_t>(contrast));
        storeRegister(*record, reg::ISP_CPROC_BRIGHTNESS, static_cast<int32_t>(brightness));
        storeRegister(*record, reg::ISP_CPROC_SATURATION, static_cast<int32_t>(saturation));
        storeRegister(*record, reg::ISP_CPROC_HUE, static_cast<int32_t>(hue));
        input->ImageNumber = 1;
        const int32_t luma[4] = {1023, 512, 2, 0};
        // Both rows are equal, so a test may check either one. The second chroma pair lies near
        // opposite ends of the 10-bit range to push the results to the upper limit.
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) *input->getPlane(0)->getPixel(x, y) = luma[x];
            *input->getPlane(1)->getPixel(0, y) = 612;  // Cb' = +100
            *input->getPlane(2)->getPixel(0, y) = 312;  // Cr' = -200
            *input->getPlane(1)->getPixel(1, y) = 1023;
            *input->getPlane(2)->getPixel(1, y) = 3;
        }
    }
    void run() {
        stage = std::make_unique<Isp64Cproc>("Cproc", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
};

TEST(CprocStage, EnabledWithNegativeBrightnessAndHue) {
    // Control 0x1F masks to 0xF; brightness and hue 0x80 are -128; 0x180 keeps its low byte.
    StageRun run(0x1F, 128, 0x180, 128, 0x80);
    run.run();
    const cproc::Config& c = run.stage->config();
    // Bit 0 of the control word is the enable: 0x1F has it set, while the 0x0E of the bypass test
    // has it clear.
    EXPECT_EQ(c.cproc_enable, 1);
    // The low byte of 0x180 is 0x80 = 128, read as two's complement: 128 - 256 = -128.
    EXPECT_EQ(c.cproc_brightness, -128);
    EXPECT_EQ(c.cproc_hue, -128);
    for (int y = 0; y < 2; ++y) {
        // Luma (Y * 128 + 256) >> 9 - 128: 256 - 128, 128 - 128, 1 - 128 -> 0.
        EXPECT_EQ(run.out(0, 0, y), 128);
        EXPECT_EQ(run.out(0, 1, y), 0);
        EXPECT_EQ(run.out(0, 2, y), 0);
        // Hue -90 degrees: Cb = -Cr' and Cr = Cb': ((51200 + 512) >> 10) + 128 = 178, ((25600 + 512) >> 10) + 128 = 153.
        EXPECT_EQ(run.out(1, 0, y), 178);
        EXPECT_EQ(run.out(2, 0, y), 153);
        // Cb' = 511, Cr' = -509: Cb = ((130304 + 512) >> 10) + 128 = 255, Cr = ((130816 + 512) >> 10) + 128 = 256 -> 255.
        EXPECT_EQ(run.out(1, 1, y), 255);
        EXPECT_EQ(run.out(2, 1, y), 255);
    }
    const ImageInfo& info = run.stage->getOutputInfo();
    EXPECT_EQ(info.colorFormat, P_COLOR_P422);
    EXPECT_EQ(info.lumaBits, 8);
    EXPECT_EQ(info.chromaBits, 8);
    EXPECT_EQ(run.counter.getCount(), 1);
}

// The other settings are far from neutral so that a bypass that still applied them would show:
// saturation 0 alone would turn each chroma sample into 128, but 612 and 312 must come out as 153
// and 78.
TEST(CprocStage, DisabledTruncatesToEightBits) {
    StageRun run(0x0E, 255, 127, 0, 64);
    run.run();
    // Luma 2 truncates to 0 here, where the rounding of the neutral enabled path would give 1.
    const int32_t luma[4] = {255, 128, 0, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(run.out(0, x, 1), luma[x]) << x;
    EXPECT_EQ(run.out(1, 0, 0), 612 >> 2);
    EXPECT_EQ(run.out(2, 0, 0), 312 >> 2);
    EXPECT_EQ(run.out(1, 1, 0), 255);
    EXPECT_EQ(run.out(2, 1, 0), 0);
    // The output is 8 bits deep in bypass as well, so the format does not depend on the enable
    // bit.
    EXPECT_EQ(run.stage->getOutputInfo().lumaBits, 8);
}

}  // namespace
}  // namespace algmod
