// Dynamic-range compression stage "Drc": off and on by drc_enable, the ratio cap written back,
// frames too small for the block grid, the output depth, its only log line and FATAL texts.
#include "isp_core/drc/src/default/drc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/tuning_values_sections.h"

namespace algmod {
namespace {

// Saves the process-wide DRC values and gives them back after each test.
class DrcStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Positional as well, so this list has to follow the field order of drc::Settings;
        // TearDown reads the values back by name.
        saved_ = {drc_enable, drc_bri, drc_2dol_extend_bit, drcStitchingMode, drcRatioLs, drcRatioLsvs, drcExtendBits};
        drc_enable = 0;
        drc_bri = 0;
        drc_2dol_extend_bit = 0;
        drcStitchingMode = 0;
        // Apart from drc_enable, these are the "defaults" settings of the kernel test, which give
        // the shifts 8, 8, 7, 6.
        drcRatioLs = 0.5;
        drcRatioLsvs = 2.0;
        drcExtendBits = -2;
    }
    // GoogleTest calls this even after a failed ASSERT, so neither a test's settings nor the ratio
    // the stage writes back reach the next test.
    void TearDown() override {
        drc_enable = saved_.enable;
        drc_bri = saved_.bri;
        drc_2dol_extend_bit = saved_.extendBits2dol;
        drcStitchingMode = saved_.stitchingMode;
        drcRatioLs = saved_.ratioLs;
        drcRatioLsvs = saved_.ratioLsvs;
        drcExtendBits = saved_.extendBits;
    }

    struct Run {
        // Declared before the stage, which is given its raw pointer, so the record is destroyed
        // after it.
        std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
        std::unique_ptr<IspDrc> stage;
        std::unique_ptr<Image> input;
        CountingModule counter{"counter"};

        // A negative chromaBits means the same depth as luma; only the mismatch case in FatalTexts
        // passes its own value.
        Run(int width, int height, int bits = 20, int chromaBits = -1) {
            input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, chromaBits < 0 ? bits : chromaBits)));
            input->ImageNumber = 1;
        }
        void fill(const std::function<int32_t(int, int)>& sample) {
            ImageComponent& p = *input->getPlane(0);
            for (int y = 0; y < p.getHeight(); ++y)
                for (int x = 0; x < p.getWidth(); ++x) *p.getPixel(x, y) = sample(x, y);
        }
        int32_t in(int x, int y) const { return *input->getPlane(0)->getPixel(x, y); }
        int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
        // Builds a new stage on each call, so a second run starts from the current global values,
        // while the counter goes on counting. The log level is set before init so that it also
        // governs the initialisation line.
        void run(int logLevel = LOG_MESSAGE) {
            stage = std::make_unique<IspDrc>("Drc", record.get());
            stage->getLogger().setLevel(logLevel);
            stage->connectOutput(&counter);
            ImageInfo info = input->getInfo();
            stage->init(info);
            stage->process(input.get());
        }
    };

private:
    drc::Settings saved_;
};

TEST_F(DrcStageTest, OffItLimitsTheSamplesToTwentyBits) {
    // Only 1 switches the stage on; 2 and -1 have to behave like 0.
    for (int enable : {0, 2, -1}) {
        drc_enable = enable;
        Run run(67, 33);
        const int32_t specials[5] = {-5, 0, 0xFFFFF, 0x100000, 0x7FFFFFFF};
        // The specials sit on and just outside both limits. The formula passes 0xFFFFF as well,
        // first in row 6: 54 x 7919 + 6 x 104729 = 1056000.
        run.fill([&](int x, int y) { return x < 5 && y == 0 ? specials[x] : x * 7919 + y * 104729; });
        run.run();
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 67; ++x)
                ASSERT_EQ(run.out(x, y), std::clamp(run.in(x, y), 0, 0xFFFFF)) << enable << " (" << x << "," << y << ")";
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST_F(DrcStageTest, OnAFlatFrameTakesTheBrightestExposure) {
    // Blocks of one sample tie on every score: exposure 3 (65536 >> 6 = 1024) everywhere,
    // 1024 -> curve 2180 -> inverse 1024 -> << 8.
    drc_enable = 1;
    drc_bri = 1;
    // The smallest frame with a full block grid of 64 x 32, hence one sample per block. The result
    // is four times the input, 2^(8 - 6), because the shift down by 6 is followed by one up by 8.
    Run run(64, 32);
    run.fill([](int, int) { return 65536; });
    run.run();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(run.out(x, y), 262144) << x << "," << y;
    EXPECT_EQ(run.stage->getOutputImage()->ImageNumber, 1);
}

TEST_F(DrcStageTest, RatioAboveSixteenIsLoweredForGoodAfterItsShiftIsTaken) {
    drcRatioLs = 32.0;
    // drc_enable is still 0 from SetUp: the plan is made and the ratio capped even when the stage
    // is off.
    Run run(64, 32);
    run.run();
    EXPECT_EQ(drcRatioLs, 16.0);
    EXPECT_EQ(run.stage->plan().c, 0);  // 1 / 32 before the cap
    // Below the cap the global stays untouched; 20 lies between 16 and 32, so the shift is 5.
    drcRatioLs = 0.05;
    run.run();
    EXPECT_EQ(drcRatioLs, 0.05);
    EXPECT_EQ(run.stage->plan().c, 5);  // 1 / 0.05 = 20
}

TEST_F(DrcStageTest, FramesWithoutAFullBlockGridPassThroughLimited) {
    drc_enable = 1;
    // One column short, one row short, and short in both: either dimension alone is enough to skip
    // the tone mapping.
    for (const auto& size : {std::pair<int, int>{63, 40}, {100, 31}, {1, 1}}) {
        Run run(size.first, size.second);
        // Crosses both limits: column 0 is negative from row 1 on, and columns from 27 (1080000)
        // exceed 0xFFFFF.
        run.fill([](int x, int y) { return x * 40000 - y * 3; });
        run.run();
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_EQ(run.out(x, y), std::clamp(run.in(x, y), 0, 0xFFFFF)) << size.first << "x" << size.second;
    }
}

TEST_F(DrcStageTest, OutputIsTwentyBitsForEveryAcceptedDepth) {
    for (int bits : {8, 10, 12, 16, 20}) {
        Run run(4, 4, bits);
        run.run();
        EXPECT_EQ(run.stage->getOutputInfo().lumaBits, 20) << bits;
        EXPECT_EQ(run.stage->getOutputInfo().chromaBits, 20) << bits;
    }
}

TEST_F(DrcStageTest, PrintsOnlyItsInitialisationLine) {
    drc_enable = 1;
    // Enabled and with a full grid, so the tone mapping itself runs at INFO level and must add no
    // line to the exact text compared below.
    Run run(64, 32);
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), vpp_test::header("Drc", "INFO") + "===> IspDrc::initMain finished\n");
}

TEST_F(DrcStageTest, FatalTexts) {
    {
        Run run(4, 4, 14);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bitrange of 14 not supported"), std::string::npos);
    }
    {
        // Both 12 and 10 are accepted depths, so only their difference can raise this message.
        Run run(4, 4, 12, 10);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bitrange luma and chroma not equal"), std::string::npos);
    }
}

}  // namespace
}  // namespace algmod
