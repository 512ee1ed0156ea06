// Edge enhancement stage "EDGE_ENHANCEMENT": parameters from the driver values, the whole
// console output of an enabled frame, the gain choice, the flat-picture chroma damping,
// the strength blend, the register recomposition into the log, the disabled copy and
// the format checks.
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/processing_module.h"

namespace algmod {
namespace {

// The [EDGE_ENHANCEMENT] values as the reader leaves them with every key absent, but
// enabled; restored to the process defaults afterwards.
class EdgeEnhancementStage : public vpp_test::LoggingTest {
protected:
    // The tuning values are globals, so each one used here is set again before every test and a
    // change made in one test does not reach the next. Tests adjust them before run(), which
    // builds the stage afterwards.
    void SetUp() override {
        LoggingTest::SetUp();
        edge_enhan_enable = 1;
        edge_enhan_strength = 128;
        eeDriverMode = 1;
        eeSensorGain = 8.0f;
        edge_enhan_uv_gain = 512;
        edge_enhan_y_gain = 10000;
        edge_enhan_more_detail = 1800;
        EE_y_up_gain_fw = 10000;
        EE_y_down_gain_fw = 10000;
        EE_contrast = 1.0f;
        EE_saturation = 1.0f;
        EE_saturation_dark = 0.0f;
    }
    void TearDown() override {
        edge_enhan_enable = 0;
        eeDriverMode = 0;
        // This runs after every test, including those that never opened a register log or have
        // already closed it, so closing must work without an open log.
        closeRegisterLog();
        registerLogOn = 0;
        LoggingTest::TearDown();
    }

    // Creates a new picture whose pixels the test then fills through set(). The separate chroma
    // depth exists so that the format check can be given unequal depths.
    void makeInput(int width, int height, int bits = 16, int chromaBits = 16) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, bits, chromaBits)));
        input->ImageNumber = 1;
    }
    void set(int x, int y, int32_t r, int32_t g, int32_t b) {
        *input->getPlane(0)->getPixel(x, y) = r;
        *input->getPlane(1)->getPixel(x, y) = g;
        *input->getPlane(2)->getPixel(x, y) = b;
    }
    // Reads the stage's own output picture, so it is meaningful only after run().
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
    int32_t in(int plane, int x, int y) const { return *input->getPlane(plane)->getPixel(x, y); }
    // Runs the stage on `input` and returns what it printed to the console.
    std::string run(int logLevel = LOG_MESSAGE) {
        // Each run gets a new stage, so a loop over cases carries no settings over from the
        // previous case.
        stage = std::make_unique<IspEdgeEnhancement>("EDGE_ENHANCEMENT", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        // The capture starts before init() because the initMain line is already printed there.
        // init() must also come before process().
        testing::internal::CaptureStdout();
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
        return testing::internal::GetCapturedStdout();
    }

    // The stage keeps working with a raw pointer to this record. Members are destroyed in reverse
    // order, so declaring the record first lets it outlive the stage.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspEdgeEnhancement> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
};

// The console text of an enabled frame, written out by hand around the two averages.
std::string enabledConsole(const std::string& averages, const std::string& lumaAverage) {
    // Fits only frames run with gain 8, strength 128, contrast 1 and saturation 1, since those
    // numbers and both curves are fixed in the text. Spelling and trailing spaces count, because
    // one test compares the whole string.
    std::string text = "\n===> IspEdgeEnhancement::initMain finished\n";
    text += "gamma_averge:" + averages + "\n";
    text += "EE current gain:8.000000\nEE current strength:128\n";
    text += "\nEffect contrast:1.000000\n";
    // With contrast 1 the 65 knots print as 0, 16, 32 up to 1024.
    for (int b = 0; b <= 64; ++b) text += std::to_string(16 * b) + " ";
    text += "\nEffect saturation:1.000000\n";
    for (int b = 0; b <= 64; ++b) text += "1024 ";
    for (const char* kernel : {"\n1  1  1  1  1  \n0  1  0  -1  0  \n-1  -1  -1  -1  -1  \n\n",
                               "\n1  1  0  -1  -1  \n1  1  0  -1  -1  \n1  1  0  -1  -1  \n\n",
                               "\n1  0  -1  -1  -1  \n1  1  0  -1  -1  \n1  1  1  0  -1  \n\n",
                               "\n1  1  1  0  -1  \n1  1  0  -1  -1  \n1  0  -1  -1  -1  \n\n",
                               "\n-1  1  0  1  -1  \n-1  1  0  1  -1  \n-1  1  0  1  -1  \n\n"})
        text += kernel;
    text += "EE_average:" + lumaAverage + "\n";
    return text;
}

TEST_F(EdgeEnhancementStage, GreyStepTakesTheUpAndDownGainsAndPrintsTheFrame) {
    // One row of grey [200, 200, 100, 100, 100] (10-bit): chroma stays neutral and the
    // output is Y''. At x = 1 the mean 159 lies below the smoothed 165: up gain, the
    // y gain 2048 since the firmware up gain is 0: (2048 * 6 >> 10) + 200 = 212. At x = 2
    // mean 139 >= smooth 134: down gain 5000: (5000 * -5 >> 10) + 100 = 75.
    EE_y_up_gain_fw = 0;
    // The up gain falls back to this value because the firmware up gain is 0, while the nonzero
    // firmware down gain is used as it is. At both pixels checked, the largest kernel sum is 600,
    // so e reaches its limit 1024 and the gain applies in full.
    edge_enhan_y_gain = 2048;
    EE_y_down_gain_fw = 5000;
    makeInput(5, 1);
    const int32_t grey[5] = {200, 200, 100, 100, 100};
    for (int x = 0; x < 5; ++x) set(x, 0, grey[x] << 6, grey[x] << 6, grey[x] << 6);
    const std::string console = run(LOG_INFO);
    // Every average is (200 + 200 + 100 + 100 + 100) / 5 = 140. Grey has equal planes, and the
    // default contrast curve leaves luma unchanged.
    EXPECT_EQ(console, enabledConsole("140.000000, 140.000000, 140.000000", "140.000000"));
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(out(p, 1, 0), 212 << 6) << p;
        EXPECT_EQ(out(p, 2, 0), 75 << 6) << p;
    }
    EXPECT_EQ(stage->settings().params.upGain, 2048);
    EXPECT_EQ(stage->settings().params.downGain, 5000);
    EXPECT_EQ(counter.getCount(), 1);
    // Gain and strength go to both the console and the log, the procMain line is looked for in the
    // log, and the initMain line must stay out of it.
    const std::string log = logText();
    EXPECT_NE(log.find(vpp_test::header("EDGE_ENHANCEMENT", "INFO") + "EE current gain:8.000000\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("EE current strength:128\n"), std::string::npos) << log;
    EXPECT_NE(log.find("===> IspEdgeEnhancement::procMain finished\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("initMain finished"), std::string::npos) << "the console, not the log";
}

TEST_F(EdgeEnhancementStage, FlatColourIsDampedOnlyByTheChromaEdgeGainAndBlendedByStrength) {
    // Flat red 1023: Y 305, U 360, V 1023. e = 1, so ce = gain >> 10: with 40960 ce = 40,
    // f = 1024 - (1600 >> 10) = 1023: U'' 360, V'' 1022; back to RGB (886, 68, 0). With
    // the default 512, ce = 0 and the colour converts to (887, 67, 0).
    struct Case {
        int32_t uvGain, strength;
        int32_t r, g, b;
    };
    const Case cases[] = {
        {40960, 128, 886, 68, 0},  {512, 128, 887, 67, 0},
        {40960, 200, 886, 68, 0},  // above 128 acts as 128
        {40960, 64, 954, 34, 0},   // (1023 * 64 + 886 * 64) >> 7 = 954
        {40960, 0, 1023, 0, 0},    {40960, -20, 1023, 0, 0},  // below 0 acts as 0
    };
    // On a flat area smooth equals mean, so the luma gains of 10000 add nothing and Y stays 305.
    // Since e is 1 there, any chroma gain below 1024 shifts down to ce = 0 and leaves the colour
    // undamped.
    for (const Case& k : cases) {
        edge_enhan_uv_gain = k.uvGain;
        edge_enhan_strength = k.strength;
        makeInput(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) set(x, y, 0xFFFF, 0x003F, 0);  // low six bits are dropped
        run();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(out(0, x, y), k.r << 6) << k.uvGain << "/" << k.strength << " at " << x << "," << y;
                EXPECT_EQ(out(1, x, y), k.g << 6) << k.uvGain << "/" << k.strength << " at " << x << "," << y;
                EXPECT_EQ(out(2, x, y), k.b << 6) << k.uvGain << "/" << k.strength << " at " << x << "," << y;
            }
    }
}

TEST_F(EdgeEnhancementStage, DisabledCopiesTheInputAndPrintsOnlyTheInitLine) {
    edge_enhan_enable = 0;
    makeInput(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) set(x, y, 0xFFFF - x, 1234 + y, 7 * x + y);
    // The samples carry nonzero low six bits, which the enabled path would clear. Equality below
    // therefore shows that the input is copied at full depth instead of passing through the
    // ten-bit conversion.
    const std::string console = run(LOG_INFO);
    EXPECT_EQ(console, "\n===> IspEdgeEnhancement::initMain finished\n");
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(out(p, x, y), in(p, x, y));
    EXPECT_NE(logText().find(vpp_test::header("EDGE_ENHANCEMENT", "INFO") + "EDGE_ENHANCEMENT disabled.\n"),
              std::string::npos)
        << logText();
}

TEST_F(EdgeEnhancementStage, WithTheRegisterLogOpenTheWordsAreRecomposedStoredAndLogged) {
    EE_y_up_gain_fw = 2048;
    EE_y_down_gain_fw = 5000;
    // The seed words are full of set bits, so the expected text shows which bits each insertion
    // replaces. The UV word keeps its reset value 0.
    storeRegister(*record, reg::ISP_EE_CTRL_SHD, 0x0007FFFE);
    storeRegister(*record, reg::ISP_EE_Y_GAIN_SHD, 0x12345678);
    const std::string logPath = scratch.file("register_log.txt");
    test_outputs::plan(output_kinds::kRegisterLog, {logPath});
    ASSERT_TRUE(openRegisterLog(logPath));
    registerLogOn = 1;
    makeInput(1, 1);
    set(0, 0, 0, 0, 0);
    const std::string console = run();
    closeRegisterLog();
    // After the three starting words, each line shows the word after one insertion and the field
    // inserted. Strength 128 goes to bits 3 to 10: 0x7FFFD loses 0x7F8, gains 0x400 and becomes
    // 0x7FC05. The next insertion clears bits 11 to 18, leaving 0x405. The gain words take their
    // low half first, then the high half, such as 0x0800 for 2048 and 0x1388 for 5000.
    const std::string expected =
        "ISP_EdgeEnhancement_CTRL    0007fffe  \n"
        "ISP_EdgeEnhancement_Y_GAIN\t12345678  \n"
        "ISP_EdgeEnhancement_UV_GAIN\t00000000  \n"
        "0007ffff, 00000001\n"
        "0007fffd, 00000000\n"
        "0007fc05, 00000080\n"
        "00000405, 00000000\n"
        "12340800, 00000800\n"
        "13880800, 00001388\n"
        "00000200, 00000200\n"
        "07080200, 00000708\n"
        "ISP_EdgeEnhancement_CTRL    00000405  \n"
        "ISP_EdgeEnhancement_Y_GAIN\t13880800  \n"
        "ISP_EdgeEnhancement_UV_GAIN\t07080200  \n";
    const size_t at = console.find(expected);
    ASSERT_NE(at, std::string::npos) << console;
    EXPECT_LT(at, console.find("\n1  1  1  1  1  ")) << "before the kernel table";
    EXPECT_GT(at, console.find("\nEffect saturation")) << "after the curves";
    // Composition starts from the active words but stores to the programmed addresses, so the
    // result is read back from there and not from the _SHD places seeded above.
    EXPECT_EQ(registerValue(*record, reg::ISP_EE_CTRL), 0x405);
    EXPECT_EQ(registerValue(*record, reg::ISP_EE_Y_GAIN), 0x13880800);
    EXPECT_EQ(registerValue(*record, reg::ISP_EE_UV_GAIN), 0x07080200);
    EXPECT_EQ(vpp_test::readFile(logPath),
              "0 00003900  00000405 \n0 00003904  13880800 \n0 00003908  07080200 \n");
}

TEST_F(EdgeEnhancementStage, WithoutTheRegisterLogNoWordIsComposed) {
    makeInput(2, 1);
    const std::string console = run();
    EXPECT_EQ(console.find("ISP_EdgeEnhancement_CTRL"), std::string::npos) << console;
    // The record starts from reset, so 0 shows that nothing was stored, although the frame itself
    // was processed as enabled.
    EXPECT_EQ(registerValue(*record, reg::ISP_EE_CTRL), 0);
}

TEST_F(EdgeEnhancementStage, WithoutTheDriverTheActiveWordsGiveTheParameters) {
    eeDriverMode = 0;
    edge_enhan_enable = 0;  // not consulted
    // Bit 0 enables the stage and the strength starts at bit 3, the same layout the recomposition
    // writes.
    storeRegister(*record, reg::ISP_EE_CTRL_SHD, 1 | (128 << 3));
    storeRegister(*record, reg::ISP_EE_Y_GAIN_SHD, (5000 << 16) | 2048);
    // The chroma gain 40960 has the top bit of its half set, so the field must be read as
    // unsigned; sign extension would turn it into -24576. The detail gain sits in the high half.
    storeRegister(*record, reg::ISP_EE_UV_GAIN_SHD, (1800 << 16) | 40960);
    makeInput(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) set(x, y, 0xFFC0, 0, 0);
    run();
    const EdgeEnhancementSettings& s = stage->settings();
    EXPECT_EQ(s.enable, 1);
    EXPECT_EQ(s.params.strength, 128);
    EXPECT_EQ(s.params.upGain, 2048);
    EXPECT_EQ(s.params.downGain, 5000);
    EXPECT_EQ(s.params.detailGain, 1800);
    EXPECT_EQ(s.params.chromaEdgeGain, 40960);
    // The same flat red and gains as in the driver-mode test give the same pixel, so both
    // parameter sources lead to one result.
    EXPECT_EQ(out(0, 1, 1), 886 << 6);
    EXPECT_EQ(out(1, 1, 1), 68 << 6);
}

TEST_F(EdgeEnhancementStage, FormatChecksAreFatal) {
    struct Case {
        int bits, chromaBits;
        const char* text;
    };
    // The first case has a supported luma depth but unequal chroma. The second has equal depths,
    // so it gets past that comparison and fails on the depth itself.
    const Case cases[] = {{16, 10, "bitrange luma and chroma not equal"}, {14, 14, "bitrange of 14 not supported"}};
    for (const Case& k : cases) {
        makeInput(2, 2, k.bits, k.chromaBits);
        std::string fatal;
        // The stage is set up by hand because run() starts its own capture and would not reach the
        // end of it when init() stops with a fatal error. Here the capture is closed outside the
        // guarded call.
        testing::internal::CaptureStdout();
        fatal = vpp_test::fatalLine([&] {
            stage = std::make_unique<IspEdgeEnhancement>("EDGE_ENHANCEMENT", record.get());
            stage->connectOutput(&counter);
            ImageInfo info = input->getInfo();
            stage->init(info);
        });
        testing::internal::GetCapturedStdout();
        EXPECT_NE(fatal.find(k.text), std::string::npos) << k.bits;
    }
    // These are accepted depths. One black pixel is enough, as only the absence of an exception is
    // checked, not the picture.
    for (int bits : {8, 10, 12, 16, 20}) {
        makeInput(1, 1, bits, bits);
        set(0, 0, 0, 0, 0);
        EXPECT_NO_THROW(run()) << bits;
    }
}

}  // namespace
}  // namespace algmod
