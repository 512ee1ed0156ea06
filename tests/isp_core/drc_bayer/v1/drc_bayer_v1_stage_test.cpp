// Earlier Bayer tone mapping stage (DrcBayer): pass-through first frame, frames mapped by
// the previous frame's curves, reset by a disabled frame, its own strength, the refused
// layouts, the wrong-block-size lines and the register print.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../../vpp_core/test_support.h"
#include "calib/wdr3_layout.h"
#include "drc_bayer_v1_reference.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/v1_tuning_values.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer_tone.h"

namespace algmod::v1 {
namespace {

namespace ref = drcbayer_v1_reference;

// A 20-bit Bayer frame: a dark and a bright half with texture; `variant` moves it.
ref::Frame sceneFrame(int width, int height, int variant) {
    ref::Frame f{width, height, 20, {}};
    f.samples.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The bright half peaks at 400000 + 112 * 2900 = 724800, inside 20 bits. Each variant
            // step moves the edge by 3 columns, so two variants give different block curves.
            const int base = (x + 3 * variant) % width < width / 2 ? 30000 : 400000;
            f.samples[static_cast<size_t>(y) * width + x] = base + ((x * 37 + y * 91 + variant * 13) % 113) * 2900;
        }
    return f;
}

class DrcBayerV1Stage : public vpp_test::LoggingTest {
protected:
    // The tuning values are globals shared by all tests, so they are reset here and again in
    // TearDown. A wdr3CurveUpdate of 1 makes the stage program its own parameters, which is what
    // selfProgrammed() models.
    void SetUp() override {
        LoggingTest::SetUp();
        ::v1::resetTuningValues();
        ::v1::wdr3CurveUpdate = 1;
        storeRegister(*record, reg::ISP_WDR3_CTRL, 1);
    }
    void TearDown() override {
        ::v1::resetTuningValues();
        LoggingTest::TearDown();
    }

    // The layout follows these registers, not the image, so a test can give the stage a layout
    // that does not fit its frame.
    void setOutputSize(int width, int height) {
        storeRegister(*record, reg::ISP_OUT_H_SIZE_SHD, width);
        storeRegister(*record, reg::ISP_OUT_V_SIZE_SHD, height);
    }

    // One frame through a freshly built stage, as the pipeline runs it; the console is kept.
    void runFrame(const ref::Frame& frame) {
        input.reset(Image::create(ImageInfo::frame(frame.width, frame.height, P_COLOR_GRAY, frame.bits, frame.bits)));
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) *input->getPlane(0)->getPixel(x, y) = static_cast<int32_t>(frame.at(x, y));
        input->ImageNumber = 1;
        // A new stage each time: whatever one frame hands to the next has to travel through the
        // register record.
        stage = std::make_unique<IspDrcBayer>("DrcBayer", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        // Capture starts before init, so lines printed by either init or process end up in
        // console.
        testing::internal::CaptureStdout();
        stage->init(info);
        stage->process(input.get());
        console = testing::internal::GetCapturedStdout();
    }

    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }

    void expectOutput(const ref::Frame& frame, const std::vector<int64_t>& expected) {
        int mismatches = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (out(x, y) != expected[static_cast<size_t>(y) * frame.width + x] && mismatches++ < 3)
                    ADD_FAILURE() << "(" << x << "," << y << "): got " << out(x, y) << " expected "
                                  << expected[static_cast<size_t>(y) * frame.width + x];
        EXPECT_EQ(mismatches, 0);
    }

    // Compares the means and curves left in the record, the ones the next frame will be mapped
    // with. An ASSERT here ends this helper, not the calling test.
    void expectKeptBlocks(const ref::Statistics& expected) {
        for (int b = 0; b < 1024; ++b) {
            ASSERT_EQ(record->drcBayerBlockMean[0][b], expected.mean[b]) << b;
            for (int k = 0; k < ref::kPoints; ++k)
                ASSERT_EQ(record->drcBayerBlockCurve[0][b][k], expected.curve[b][k]) << b << "/" << k;
        }
    }

    // The copy of a disabled frame: every sample from 20 to 16 bits.
    void expectDisabledCopy(const ref::Frame& frame) {
        // Four bits are dropped, so more detail survives than in a first frame, which goes through
        // 12 bits and has its low four bits at 0.
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) ASSERT_EQ(out(x, y), frame.at(x, y) >> 4) << x << "," << y;
    }

    // Declared before the stage, which works on a raw pointer to it: members are destroyed in
    // reverse order, so the record goes last.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDrcBayer> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
    std::string console;
};

TEST_F(DrcBayerV1Stage, FirstFramePassesThenFramesFollowThePreviousCurves) {
    const int w = 70, h = 45;  // blocks 2 x 1 with 6 wider columns and 13 taller rows
    setOutputSize(w, h);
    // Variant 5 moves the edge by 15 columns, so mapping the second frame with its own curves
    // instead of the first frame's would show up as differences.
    const ref::Frame first = sceneFrame(w, h, 0), second = sceneFrame(w, h, 5);
    ref::Params p1 = ref::selfProgrammed(w, h);
    const ref::Statistics s1 = ref::measure(first, p1);

    runFrame(first);
    EXPECT_EQ(console, "") << "the earlier stage prints nothing for a well-sized frame";
    // The count is 0 after a first frame, goes up with each mapped frame, and is set to -1 by a
    // disabled one.
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
    // Pass-through: the 20-bit sample >> 8, at most 4095, on the 16-bit image.
    EXPECT_EQ(out(3, 4), std::min<int64_t>(first.at(3, 4) >> 8, 4095) << 4);
    expectOutput(first, ref::apply(first, p1, true, s1));
    // The registers hold the sums with their low bits dropped, not averages: no division by the
    // pixel count takes place.
    EXPECT_EQ(registerBits(*record, reg::ISP_WDR3_FRAME_AVERAGE), static_cast<uint32_t>(s1.sum >> 10));
    EXPECT_EQ(registerBits(*record, reg::ISP_WDR3_FRAME_STD), static_cast<uint32_t>(s1.sumSquares >> 20));
    EXPECT_EQ(*stage->getGreyImage()->getPlane(0)->getPixel(69, 44), s1.grey.back());
    expectKeptBlocks(s1);

    runFrame(second);
    EXPECT_EQ(record->drcBayerFrameCount[0], 1);
    // Starts from fresh parameters, since the strength comes from this frame's own sums and does
    // not build on the earlier one.
    ref::Params p2 = ref::selfProgrammed(w, h);
    const ref::Statistics s2 = ref::measure(second, p2);
    ref::updateStrength(p2, s2, 84, 32, 64);
    EXPECT_EQ(stage->stageParameters().strength, p2.strength);
    EXPECT_EQ(stage->stageParameters().maxGain, p2.maxGain);
    EXPECT_EQ(stage->stageParameters().globalStrength, 64);
    EXPECT_GT(p2.strength, 0) << "the fixture should exercise a non-zero strength";
    // Two frames meet here: strength from the second, curves from the first. The kept blocks must
    // be the second frame's only afterwards, ready for a third.
    expectOutput(second, ref::apply(second, p2, false, s1));
    expectKeptBlocks(s2);
}

TEST_F(DrcBayerV1Stage, ADisabledFrameResetsToAPassThroughFrame) {
    const int w = 64, h = 40;
    setOutputSize(w, h);
    const ref::Frame frame = sceneFrame(w, h, 2);
    // Two runs bring the count to 1, so the later change to -1 shows a reset from a state in which
    // mapping was active.
    runFrame(frame);
    runFrame(frame);
    EXPECT_EQ(record->drcBayerFrameCount[0], 1);

    storeRegister(*record, reg::ISP_WDR3_CTRL, 0);
    runFrame(frame);
    EXPECT_EQ(record->drcBayerFrameCount[0], -1);
    expectDisabledCopy(frame);

    storeRegister(*record, reg::ISP_WDR3_CTRL, 1);
    runFrame(frame);
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
    const ref::Params p = ref::selfProgrammed(w, h);
    // The kept curves are still there, but the frame after the disabled one has to pass through
    // unmapped again.
    expectOutput(frame, ref::apply(frame, p, true, ref::measure(frame, p)));
}

// Layouts the block walk cannot run on pass the frame as a disabled block would, with a
// warning, and make the next good frame a first one.
TEST_F(DrcBayerV1Stage, RefusedLayoutsPassTheFrameAsDisabled) {
    struct Case {
        const char* what;
        int outWidth, outHeight, frameWidth, frameHeight;
    };
    // A width of 20 makes the block size 20 >> 5 = 0. A layout of 32 columns has blocks 1 wide,
    // which cover only 32 of the frame's 40 columns.
    const Case cases[] = {
        {"frame below 32 (block size 0)", 20, 40, 20, 40},
        {"layout of 32 x 40 for a 40 x 40 frame", 32, 40, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any count other than -1 would do; it makes the reset visible in each case.
        record->drcBayerFrameCount[0] = 4;
        setOutputSize(c.outWidth, c.outHeight);
        const ref::Frame frame = sceneFrame(c.frameWidth, c.frameHeight, 1);
        runFrame(frame);
        EXPECT_EQ(record->drcBayerFrameCount[0], -1);
        expectDisabledCopy(frame);
        EXPECT_NE(logText().find("WARNING"), std::string::npos) << logText();
        // The frame still has to reach the connected module although the layout was refused.
        EXPECT_EQ(counter.getCount() > 0, true);
    }
}

TEST_F(DrcBayerV1Stage, BlocksCountedShortArePrintedAndProcessingGoesOn) {
    // A 64 x 40 layout on a 40 x 40 frame: block columns 20..31 count no pixel.
    setOutputSize(64, 40);
    // Blocks are 2 wide, so the 40 columns are used up by block columns 0 to 19.
    const ref::Frame frame = sceneFrame(40, 40, 0);
    runFrame(frame);
    std::istringstream lines(console);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        EXPECT_NE(line.find(", count0, Wrong block size!"), std::string::npos) << line;
    }
    // Twelve empty block columns in each of the 32 block rows, 384 lines in all.
    EXPECT_EQ(count, 32 * 12);
    // The first line with its newline takes 35 characters; the 36th is the start of the next line,
    // which shows that nothing comes between them.
    EXPECT_EQ(console.substr(0, 36), "m0, n20, count0, Wrong block size!\nm");
    // Unlike a refused layout, this one counts as a normal first frame.
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
}

// The firmware's luminance shift of 7 (registers programmed by the firmware, no
// self-programming): the grey of 20-bit samples saturates at 1023 from 4092 on.
TEST_F(DrcBayerV1Stage, FirmwareRegistersSaturateTheGrey) {
    ::v1::wdr3CurveUpdate = 0;
    wdr3::Wdr3BlockLayout layout{};
    ASSERT_TRUE(wdr3::computeBlockLayout(64, 32, &layout));
    for (const wdr3::RegisterWord& word :
         wdr3::programmedRegisterWords(1, layout, wdr3::programmedParameters(), wdr3::wdr3Tables()))
        storeRegister(*record, word.address, static_cast<int32_t>(word.value));
    // Reads the words back from the record, so it has to follow the loop that stores them.
    for (int i = 0; i < 3; ++i)
        storeRegister(*record, 0x3608 + 4 * i, static_cast<int32_t>(registerBits(*record, 0x3514 + 4 * i)));
    // The weights add up to 32, so a flat window of 4092 gives (32 * 4092) >> 7 = 1023, just at
    // the limit.
    ref::Frame frame{64, 32, 20, std::vector<int32_t>(64 * 32, 4092)};
    for (int x = 0; x < 64; ++x) frame.samples[x] = 4088;  // the first row's windows stay below
    runFrame(frame);
    EXPECT_EQ(stage->stageParameters().luminanceShift, 7);
    EXPECT_EQ(stage->stageParameters().baseAdjust, 127);
    EXPECT_EQ(*stage->getGreyImage()->getPlane(0)->getPixel(5, 2), 1023);
    // Row 0 mixes two samples of 4092 with two of 4088. Sorted, the larger pair takes weights 16
    // and 5, the smaller 5 and 6: (21 * 4092 + 11 * 4088) >> 7 = 1022.
    EXPECT_EQ(*stage->getGreyImage()->getPlane(0)->getPixel(5, 0), 1022);
}

TEST_F(DrcBayerV1Stage, RegistersPackedBackAndLoggedWhenSelfProgrammed) {
    setOutputSize(64, 32);
    vpp_test::ScratchDir dir;
    const std::string logPath = dir.file("register.log");
    test_outputs::plan(output_kinds::kRegisterLog, {logPath});
    ASSERT_TRUE(openRegisterLog(logPath));
    registerLogOn = 1;
    runFrame(sceneFrame(64, 32, 0));
    // Closed before the file is read, so that all lines have been written out.
    closeRegisterLog();
    registerLogOn = 0;
    const std::string text = vpp_test::readFile(logPath);
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // One line for each word from 0x3500 to 0x3604: 0x104 / 4 + 1 = 66.
    ASSERT_EQ(all.size(), 66u);
    char expected[64];
    // Output shift 8 from bit 6 up and luminance shift 15 below it, the values the stage programs
    // for itself: 0x20f.
    const uint32_t shiftWord = (8u << 6) | 15u;
    std::snprintf(expected, sizeof expected, "0 %08x  %08x ", 0x3504u, shiftWord);
    EXPECT_EQ(all[1], expected);
    std::snprintf(expected, sizeof expected, "0 %08x  %08x ", 0x3500u, 1u);
    EXPECT_EQ(all[0], expected);
    EXPECT_EQ(all[65].substr(0, 11), "0 00003604 ");
    EXPECT_EQ(registerBits(*record, 0x3504), shiftWord);
    // Strength word: strength, local 128, global 64, max gain from the top.
    const Wdr3StageParams& p = stage->stageParameters();
    EXPECT_EQ(registerBits(*record, 0x3514),
              static_cast<uint32_t>(p.strength) << 24 | 128u << 16 | 64u << 8 | static_cast<uint32_t>(p.maxGain));
    // Bases 0 are written as 128.
    EXPECT_EQ(registerBits(*record, 0x3518), 0x80808080u);
}

// The firmware's worked values through the stage's strength update on raw sums: blocks of
// 1 x 1 pixel, sums giving a mean of 512 and a deviation of 256.
TEST(DrcBayerV1Strength, FirmwareWorkedValuesOnTheFrameSums) {
    struct Case {
        Wdr3StrengthLimits limits;
        int32_t strength, maxGain, globalStrength;
    };
    // The first case stays under its strength and gain limits and shows the computed 21 and 6. The
    // second has limits of 10 and 3, below those values, so the limits themselves come out. Global
    // strength is taken over unchanged in both.
    const Case cases[] = {
        {{84, 32, 64}, 21, 6, 64},
        {{10, 3, 200}, 10, 3, 200},
    };
    for (const Case& c : cases) {
        Wdr3StageParams p;
        p.blockWidth = 1;
        p.blockHeight = 1;
        // An arbitrary value that the update has to leave alone.
        p.localStrength = 77;
        // With 1 x 1 blocks the pixel count is 1024, so the sums mean an average of 512 and a mean
        // square of 327680. Then 327680 - 512 * 512 = 65536, whose root is 256.
        computeWdr3Strength(p, {int64_t{512} << 10, int64_t{320} << 20}, c.limits);
        EXPECT_EQ(p.strength, c.strength);
        EXPECT_EQ(p.maxGain, c.maxGain);
        EXPECT_EQ(p.globalStrength, c.globalStrength);
        EXPECT_EQ(p.localStrength, 77);
    }
}

}  // namespace
}  // namespace algmod::v1
