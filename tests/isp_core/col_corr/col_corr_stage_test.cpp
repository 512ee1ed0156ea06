// Colour correction stage (ColCorr): register decoding, the stage on a small RGB picture, the
// register print and the depth check.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/col_corr/src/default/col_corr.h"

namespace algmod {
namespace {

// Runs Isp64ColCorr on small RGB pictures and compares its decoded registers, output samples,
// printed lines and fatal message with values worked out by hand. A StageRun owns the register
// record, the input picture, the stage and a counting successor. A test stores its registers and
// samples first and then calls run(), which builds, connects, initialises and feeds the stage.
// Until then stage is null, so out() and config() must not be used before run().
struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64ColCorr> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int width, int height, int bits, int chromaBits) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, bits, chromaBits)));
        input->ImageNumber = 1;
    }
    // Planes 0, 1 and 2 hold R, G and B; values are given at the picture's own depth, so up to
    // 0xFFFF for 16 bits.
    void set(int x, int y, int32_t r, int32_t g, int32_t b) {
        *input->getPlane(0)->getPixel(x, y) = r;
        *input->getPlane(1)->getPixel(x, y) = g;
        *input->getPlane(2)->getPixel(x, y) = b;
    }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<Isp64ColCorr>("ColCorr", record.get());
        // The level is set before init, because lines printed during set-up must already obey it.
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        // init gets a local copy, so the input's own info stays as it was created.
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
};

TEST(ColCorrStage, DecodesTheTwosComplementFields) {
    StageRun run(1, 1, 16, 16);
    // The first nine words go to the coefficients, which are 11 bits wide, the last three to the
    // offsets, which have 12. So 0x7FF is 2047 - 2048 = -1 as a coefficient but stays 2047 as an
    // offset, while 0x800 becomes 2048 - 4096 = -2048.
    const uint32_t words[12] = {0x400, 0x3FF, 0x7FF, 0x001, 0x080, 0xFFFFF800, 0, 0, 0, 0x800, 0x7FF, 0xFFF};
    for (int i = 0; i < 9; ++i) storeRegister(*run.record, reg::COL_CORR_COEFF0 + 4 * i, static_cast<int32_t>(words[i]));
    storeRegister(*run.record, reg::COL_CORR_OFFSET_R, static_cast<int32_t>(words[9]));
    storeRegister(*run.record, reg::COL_CORR_OFFSET_G, static_cast<int32_t>(words[10]));
    storeRegister(*run.record, reg::COL_CORR_OFFSET_B, static_cast<int32_t>(words[11]));
    run.run();
    const colcorr::Config& c = run.stage->config();
    EXPECT_EQ(c.col_corr_coeff0, -1024);
    EXPECT_EQ(c.col_corr_coeff1, 1023);
    EXPECT_EQ(c.col_corr_coeff2, -1);   // 0x7FF: bit 10 is the sign
    EXPECT_EQ(c.col_corr_coeff3, 1);
    EXPECT_EQ(c.col_corr_coeff4, 128);
    EXPECT_EQ(c.col_corr_coeff5, 0);    // only bits 0-10 count
    EXPECT_EQ(c.col_corr_offset_r, -2048);
    EXPECT_EQ(c.col_corr_offset_g, 2047);
    EXPECT_EQ(c.col_corr_offset_b, -1);
}

TEST(ColCorrStage, CorrectsEveryPixelOfASixteenBitPicture) {
    // Reset matrix on a 3 x 2 picture: every sample loses its lowest four bits. Then a
    // swap of R and B with an offset of +1 (12-bit) on G.
    StageRun identity(3, 2, 16, 16);
    StageRun swapped(3, 2, 16, 16);
    // Both runs get the same input. Many samples have low bits set, so the cut to 12 bits shows: B
    // = 17 must come out as 16.
    for (StageRun* run : {&identity, &swapped})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) run->set(x, y, 0xFFFF - 1111 * (x + 3 * y), 4096 * x + y, 17 * (x + y));
    // Each row of three weights R, G and B for one output, with 128 as factor 1: the first row
    // takes B for R, the last takes R for B.
    const int32_t swapWords[9] = {0, 0, 128, 0, 128, 0, 128, 0, 0};
    for (int i = 0; i < 9; ++i) storeRegister(*swapped.record, reg::COL_CORR_COEFF0 + 4 * i, swapWords[i]);
    storeRegister(*swapped.record, reg::COL_CORR_OFFSET_G, 1);
    identity.run();
    swapped.run();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const int32_t r = 0xFFFF - 1111 * (x + 3 * y), g = 4096 * x + y, b = 17 * (x + y);
            EXPECT_EQ(identity.out(0, x, y), r & ~0xF) << x << "," << y;
            EXPECT_EQ(identity.out(1, x, y), g & ~0xF) << x << "," << y;
            EXPECT_EQ(identity.out(2, x, y), b & ~0xF) << x << "," << y;
            EXPECT_EQ(swapped.out(0, x, y), b & ~0xF) << x << "," << y;
            // The offset counts in 12-bit steps, worth 16 here: G = 4096 becomes (256 + 1) << 4 =
            // 4112. The bound 4095 is not reached, as the largest G is 8193.
            EXPECT_EQ(swapped.out(1, x, y), std::min(((g >> 4) + 1), 4095) << 4) << x << "," << y;
            EXPECT_EQ(swapped.out(2, x, y), r & ~0xF) << x << "," << y;
        }
    EXPECT_EQ(identity.counter.getCount(), 1);
    EXPECT_EQ(identity.stage->getOutputInfo().colorFormat, P_COLOR_RGB);
}

TEST(ColCorrStage, PrintsEachFieldInDecimalAndHexadecimalAtInfoLevel) {
    StageRun run(1, 1, 16, 16);
    storeRegister(*run.record, reg::COL_CORR_COEFF0, 0x400);
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(vpp_test::header("ColCorr", "INFO") + "col_corr_coeff0   = -1024 (0x400)\n"),
              std::string::npos)
        << printed;
    // An offset left at zero still prints three hexadecimal digits.
    EXPECT_NE(printed.find("col_corr_offset_b = 0 (0x000)\n"), std::string::npos) << printed;
}

TEST(ColCorrStage, DifferentLumaAndChromaDepthsAreFatal) {
    StageRun run(2, 2, 16, 12);
    EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bit depth of luma and chroma differs"),
              std::string::npos);
}

}  // namespace
}  // namespace algmod
