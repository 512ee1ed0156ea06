// Bayer block tone mapping stage (DrcBayer): enable and frame counter across frames, the
// console and log lines, the result registers, the grey image, the kept block curves and
// the format checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "drc_bayer_reference.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/stage_values_drc_bayer.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"

namespace algmod {
namespace {

namespace ref = drcbayer_reference;

constexpr uint32_t kSentinel = 0x5A5A5A5A;

// A Bayer frame with a bright and a dark half and texture, `bits` deep.
ref::Frame sceneFrame(int width, int height, int bits, int variant) {
    ref::Frame f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.samples.resize(static_cast<size_t>(width) * height);
    const int64_t top = (int64_t{1} << bits) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int64_t base = (x + variant * 7) % width < width / 2 ? top / 100 : top / 3;
            const int64_t value = base + ((x * 31 + y * 17 + variant * 5) % 97) * (top / 4096 + 1);
            f.samples[static_cast<size_t>(y) * width + x] = static_cast<int32_t>(value > top ? top : value);
        }
    return f;
}

class DrcBayerStage : public vpp_test::LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        std::memset(wdr3LastBlockAverage, 0, sizeof wdr3LastBlockAverage);
        std::memset(wdr3LastBlockCurve, 0, sizeof wdr3LastBlockCurve);
        WDR4_global_strength = 64;
        WDR4_high_strength = 60;
        WDR4_strength = 128;
        WDR4_low_strength = 0;
        wdr4LinearLowStrength = 4;
        WDR4_contrast = 128;
        WDR4_flat_strength = 1;
        WDR4_flat_thr = 1;
        wdr4ExposureRatio = 0;
        wdr4RatioLsvs = 1;
        wdr4CurveUpdate = 1;
        storeRegister(*record, reg::ISP_WDR3_FRAME_AVERAGE, static_cast<int32_t>(kSentinel));
        storeRegister(*record, reg::ISP_WDR3_FRAME_STD, static_cast<int32_t>(kSentinel));
    }

    void setEnable(bool on) { storeRegister(*record, reg::ISP_WDR3_CTRL, on ? 1 : 0); }

    // One frame through a freshly built stage, as the pipeline runs it; returns the console.
    std::string runFrame(const ref::Frame& frame, int logLevel = LOG_MESSAGE, int imageNumber = 1,
                         int chromaBits = -1) {
        input.reset(Image::create(
            ImageInfo::frame(frame.width, frame.height, P_COLOR_GRAY, frame.bits, chromaBits < 0 ? frame.bits : chromaBits)));
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) *input->getPlane(0)->getPixel(x, y) = frame.at(x, y);
        input->ImageNumber = imageNumber;
        input->fieldNumber = 1;
        stage = std::make_unique<IspDrcBayer>("DrcBayer", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        testing::internal::CaptureStdout();
        try {
            stage->init(info);
            beforeProcess();
            stage->process(input.get());
        } catch (...) {
            console = testing::internal::GetCapturedStdout();
            throw;
        }
        console = testing::internal::GetCapturedStdout();
        return console;
    }
    virtual void beforeProcess() {}

    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
    int32_t grey(int x, int y) const { return *stage->getGreyImage()->getPlane(0)->getPixel(x, y); }

    // The frame's output against the reference with the previous frame's curves.
    void expectOutput(const ref::Frame& frame, bool firstFrame, const ref::Statistics* previous) {
        static int64_t noAverage[1024];
        static int64_t noCurve[1024][20];
        const std::vector<int64_t> expected = ref::apply(frame, wdr4(), firstFrame, previous ? previous->blockAverage : noAverage,
                                                         previous ? previous->curve : noCurve);
        int mismatches = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (out(x, y) != expected[static_cast<size_t>(y) * frame.width + x] && mismatches++ < 3)
                    ADD_FAILURE() << "(" << x << "," << y << "): got " << out(x, y) << " expected "
                                  << expected[static_cast<size_t>(y) * frame.width + x];
        EXPECT_EQ(mismatches, 0);
    }

    static drcbayer::Wdr4Tuning wdr4() {
        drcbayer::Wdr4Tuning t;
        t.globalStrength = WDR4_global_strength;
        t.highStrength = WDR4_high_strength;
        t.strength = WDR4_strength;
        t.lowStrength = WDR4_low_strength;
        t.linearLowStrength = wdr4LinearLowStrength;
        t.contrast = WDR4_contrast;
        t.flatStrength = WDR4_flat_strength;
        t.flatThreshold = WDR4_flat_thr;
        t.exposureRatio = wdr4ExposureRatio;
        t.ratioLsvs = wdr4RatioLsvs;
        return t;
    }

    void expectKeptBlocks(const ref::Statistics& expected) {
        for (int b = 0; b < 1024; ++b) {
            ASSERT_EQ(wdr3LastBlockAverage[b], expected.blockAverage[b]) << b;
            for (int k = 0; k < 20; ++k) ASSERT_EQ(wdr3LastBlockCurve[b][k], expected.curve[b][k]) << b << "/" << k;
        }
    }

    static std::string statisticsLine(const ref::Statistics& s) {
        return "avg = " + std::to_string(s.average) + " std = " + std::to_string(s.deviation) + "\n";
    }

    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDrcBayer> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
    std::string console;
};

TEST_F(DrcBayerStage, DisabledShiftsToSixteenBitsAndResetsTheCounter) {
    setEnable(false);
    record->drcBayerFrameCount[0] = 5;
    const ref::Frame frame = sceneFrame(33, 34, 20, 0);
    EXPECT_EQ(runFrame(frame, LOG_INFO), "DRC_bayer start!\n");
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(out(x, y), frame.at(x, y) >> 4) << x << "," << y;
    EXPECT_EQ(record->drcBayerFrameCount[0], -1);
    EXPECT_EQ(grey(10, 10), 0);  // not written
    EXPECT_EQ(registerBits(*record, reg::ISP_WDR3_FRAME_AVERAGE), kSentinel);
    EXPECT_EQ(registerBits(*record, reg::ISP_WDR3_FRAME_STD), kSentinel);
    EXPECT_EQ(wdr3LastBlockCurve[100][10], 0);
    EXPECT_NE(logText().find(vpp_test::header("DrcBayer", "INFO") + "DRC disabled.\n"), std::string::npos) << logText();
    EXPECT_EQ(counter.getCount(), 1);
}

TEST_F(DrcBayerStage, EnabledFramesMeasureThenApplyThePreviousCurves) {
    setEnable(true);
    const ref::Frame first = sceneFrame(70, 41, 20, 0), second = sceneFrame(70, 41, 20, 3);
    const ref::Statistics s1 = ref::statistics(first, wdr4()), s2 = ref::statistics(second, wdr4());

    // First enabled frame: measured, results written, output only reduced in depth.
    EXPECT_EQ(runFrame(first), "DRC_bayer start!\n" + statisticsLine(s1));
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
    EXPECT_EQ(registerValue(*record, reg::ISP_WDR3_FRAME_AVERAGE), s1.average);
    EXPECT_EQ(registerValue(*record, reg::ISP_WDR3_FRAME_STD), s1.deviation);
    EXPECT_EQ(out(5, 5), std::min(first.at(5, 5) >> 8, 4095) << 4);
    expectOutput(first, true, nullptr);
    EXPECT_EQ(grey(69, 40), s1.grey.back());
    EXPECT_EQ(grey(3, 7), s1.grey[7 * 70 + 3]);
    expectKeptBlocks(s1);

    // Second enabled frame: the curves of the first map the samples.
    EXPECT_EQ(runFrame(second), "DRC_bayer start!\n" + statisticsLine(s2));
    EXPECT_EQ(record->drcBayerFrameCount[0], 1);
    expectOutput(second, false, &s1);
    expectKeptBlocks(s2);

    // A disabled frame keeps the curves but makes the next enabled frame a first one.
    setEnable(false);
    runFrame(first);
    expectKeptBlocks(s2);
    setEnable(true);
    runFrame(first);
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
    expectOutput(first, true, nullptr);
}

TEST_F(DrcBayerStage, WithoutGlobalStrengthAndWithTheFirmwareDriving) {
    // Defog sets the global strength to 0; with wdr4CurveUpdate 0 (the firmware drives
    // the block) the stage still takes its parameters from the frame size.
    setEnable(true);
    WDR4_global_strength = 0;
    wdr4CurveUpdate = 0;
    const ref::Frame first = sceneFrame(64, 32, 12, 1), second = sceneFrame(64, 32, 12, 2);
    const ref::Statistics s1 = ref::statistics(first, wdr4());
    runFrame(first);
    runFrame(second);
    expectOutput(second, false, &s1);
    EXPECT_EQ(stage->parameters().m_wdr3_global_strength, 0);
    EXPECT_EQ(stage->parameters().m_wdr3_block_width, 2);
}

TEST_F(DrcBayerStage, StitchingValuesBlendTheLinearPath) {
    setEnable(true);
    WDR4_low_strength = 90;
    wdr4LinearLowStrength = 0;
    wdr4ExposureRatio = 3;
    wdr4RatioLsvs = 3;  // pow2ratio 4
    WDR4_strength = 96;
    const ref::Frame first = sceneFrame(40, 40, 20, 0), second = sceneFrame(40, 40, 20, 5);
    const ref::Statistics s1 = ref::statistics(first, wdr4());
    runFrame(first);
    runFrame(second);
    expectOutput(second, false, &s1);
}

TEST_F(DrcBayerStage, SensorIndexSelectsTheFrameCounter) {
    setEnable(true);
    storeRegister(*record, reg::ISP_SENSOR_CTRL, 0x00200000);  // bits 20-21 = 2
    runFrame(sceneFrame(32, 32, 20, 0));
    EXPECT_EQ(stage->sensorIndex(), 2);
    EXPECT_EQ(record->drcBayerFrameCount[2], 0);
    EXPECT_EQ(record->drcBayerFrameCount[0], -1);
}

TEST_F(DrcBayerStage, FramesBelowThirtyTwoAreOnlyReduced) {
    setEnable(true);
    record->drcBayerFrameCount[0] = 3;
    const ref::Frame small = sceneFrame(31, 40, 20, 0);
    EXPECT_EQ(runFrame(small), "DRC_bayer start!\n");
    expectOutput(small, true, nullptr);
    EXPECT_EQ(record->drcBayerFrameCount[0], -1);
    EXPECT_EQ(registerBits(*record, reg::ISP_WDR3_FRAME_AVERAGE), kSentinel);
    EXPECT_NE(logText().find("WARNING  | frame of 31 x 40 is below 32 x 32"), std::string::npos) << logText();
}

TEST_F(DrcBayerStage, InfoLinesImagesAndRegisterWords) {
    setEnable(true);
    storeRegister(*record, reg::ISP_WDR3_STRENGTH, 0x11);
    storeRegister(*record, reg::ISP_WDR3_STRENGTH_SHD, 0x22);
    runFrame(sceneFrame(36, 34, 16, 0), LOG_INFO);
    const std::string info = vpp_test::header("DrcBayer", "INFO");
    const std::string log = logText();
    const std::string expectedLines = info + "===> IspDrcBayer::initMain finished\n" + info + "input wxh  = 36 x 34\n" + info +
                                      "output wxh = 36 x 34\n" + info + "===> IspDrcBayer::procMain finished\n";
    EXPECT_NE(log.find(expectedLines), std::string::npos) << log;
    EXPECT_EQ(log.find("ImageNumber"), std::string::npos);
    const ImageInfo& outInfo = stage->getOutputImage()->getInfo();
    EXPECT_EQ(outInfo.lumaBits, 16);
    EXPECT_EQ(outInfo.chromaBits, 16);
    const ImageInfo& greyInfo = stage->getGreyImage()->getInfo();
    EXPECT_EQ(greyInfo.lumaBits, 10);
    EXPECT_EQ(greyInfo.width, 36);
    EXPECT_EQ(greyInfo.height, 34);
    EXPECT_EQ(stage->registerWords()[0], 1u);
    EXPECT_EQ(stage->registerWords()[5], 0x22u);  // the active copy
    // The image number arrives through process; the field number is not copied.
    EXPECT_EQ(stage->getOutputImage()->ImageNumber, 1);
    EXPECT_EQ(stage->getOutputImage()->fieldNumber, -1);
    stage->releaseMain();
    EXPECT_EQ(stage->getGreyImage(), nullptr);
    EXPECT_EQ(stage->getOutputImage(), nullptr);
}

class DrcBayerReload : public DrcBayerStage {
protected:
    void beforeProcess() override { setEnable(true); }
};

TEST_F(DrcBayerReload, ImageNumbersAboveOneLoadTheRegistersAgain) {
    setEnable(false);  // as configured; enabled before the image arrives
    runFrame(sceneFrame(32, 32, 20, 0), LOG_MESSAGE, 2);
    EXPECT_EQ(record->drcBayerFrameCount[0], 0);
    EXPECT_NE(registerBits(*record, reg::ISP_WDR3_FRAME_AVERAGE), kSentinel);
    setEnable(false);
    runFrame(sceneFrame(32, 32, 20, 0), LOG_MESSAGE, 1);  // image 1: the configured state holds
    EXPECT_EQ(record->drcBayerFrameCount[0], -1);
}

TEST_F(DrcBayerStage, FormatChecksAreFatal) {
    const struct {
        int bits, chromaBits;
        const char* message;
    } cases[] = {
        {20, 16, "bitrange luma and chroma not equal"},
        {14, 14, "bitrange of 14 not supported"},
        {24, 24, "bitrange of 24 not supported"},
    };
    for (const auto& c : cases) {
        ref::Frame frame = sceneFrame(32, 32, 12, 0);
        frame.bits = c.bits;
        const std::string fatal = vpp_test::fatalLine([&] { runFrame(frame, LOG_MESSAGE, 1, c.chromaBits); });
        EXPECT_NE(fatal.find(c.message), std::string::npos) << fatal;
    }
    for (int bits : {8, 10, 12, 16, 20}) {
        ref::Frame frame = sceneFrame(32, 32, bits, 0);
        EXPECT_EQ(vpp_test::fatalLine([&] { runFrame(frame); }), "") << bits;
    }
}

}  // namespace
}  // namespace algmod
