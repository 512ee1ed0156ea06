// White-balance gain stage "Awb_gain": gains per colour position in every phase, rounding and
// limiting, depth alignment, bypass by ISP_CTRL bit 7, green equilibration switch, the
// register lines, and the FATAL texts.
#include "isp_core/awb_gain/src/default/awb_gain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/bayer.h"
#include "vpp_core/parameters.h"

namespace algmod {
namespace {

// The signed cast keeps the bit pattern, so words with bit 31 set, such as ~kGainsOn = 0xFFFFFF7F,
// reach the record unchanged.
void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

constexpr uint32_t kGainsOn = 1u << 7;

// The low half is not masked, so it must stay below 0x10000 or it would spill into the high gain.
// gainWord(512, 256) is 0x02000100.
uint32_t gainWord(uint32_t high, uint32_t low) { return high << 16 | low; }

// Holds one picture, one register record and one stage per case. Registers and samples must be set
// before run(), because the stage is built there; config(), out() and the output info can be read
// only afterwards. The record is declared before the stage so that it is destroyed after it.
struct AwbGainRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64AwbGain> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    // A negative chromaBits means the same depth as luma; only the depth mismatch case passes its
    // own value. Image number 1 is also what the log test expects to see printed.
    AwbGainRun(int width, int height, int bits = 20, int format = P_COLOR_GRAY, int chromaBits = -1) {
        input.reset(Image::create(ImageInfo::frame(width, height, format, bits, chromaBits < 0 ? bits : chromaBits)));
        input->ImageNumber = 1;
    }
    // The green balance switch and threshold are globals, so they are put back here; otherwise a
    // test that turns equilibration on would change the greens in the tests after it.
    ~AwbGainRun() {
        green_balance_enable = 0;
        green_balance_thr = 0.5f;
    }
    // Gains are in steps of 1/256, so 256 is unity. R and GR go into the high halves of their
    // words, B and GB into the low halves.
    void gains(uint32_t r, uint32_t gr, uint32_t gb, uint32_t b) {
        store(*record, reg::ISP64_AWB_GAIN_GAIN_RB, gainWord(r, b));
        store(*record, reg::ISP64_AWB_GAIN_GAIN_G, gainWord(gr, gb));
    }
    void fill(const std::function<int32_t(int, int)>& sample) {
        ImageComponent& p = *input->getPlane(0);
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x) *p.getPixel(x, y) = sample(x, y);
    }
    int32_t in(int x, int y) const { return *input->getPlane(0)->getPixel(x, y); }
    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
    // Builds a new stage on each call. The log level is set before init(), since init() already
    // prints at info level, and the counter is connected before process() so that it sees the
    // delivered picture.
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<Isp64AwbGain>("Awb_gain", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
};

TEST(AwbGainStage, EachColourPositionTakesItsGainInEveryPhase) {
    // R 2.0, GR 1.5, GB 0.75, B 1.25 on a flat 1000: (1000 g + 128) >> 8.
    const int32_t byPosition[4] = {2000, 1500, 750, 1250};
    // The expected codes equal acqPattern ^ hOffs ^ (vOffs << 1): an odd horizontal offset flips
    // bit 0 and an odd vertical one bit 1. The last row gives 1 ^ 1 ^ 2 = 2.
    const struct {
        uint32_t acqPattern, hOffs, vOffs;
        int code;
    } phases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 2}, {0, 0, 1, 2}, {3, 0, 0, 3}, {1, 1, 1, 2}};
    for (const auto& phase : phases) {
        // Odd sizes leave a cut-off 2 x 2 cell at the right and bottom edges, so the position
        // lookup is checked there too.
        AwbGainRun run(5, 3);
        run.fill([](int, int) { return 1000; });
        run.gains(512, 384, 192, 320);
        store(*run.record, reg::ISP_CTRL, kGainsOn);
        store(*run.record, reg::ISP_ACQ_PROP, phase.acqPattern << 3);
        store(*run.record, reg::ISP_OUT_H_OFFS_SHD, phase.hOffs);
        store(*run.record, reg::ISP_OUT_V_OFFS_SHD, phase.vOffs);
        run.run();
        EXPECT_EQ(run.stage->config().isp64_awb_gain_regs_bayer_pat, phase.code);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(run.out(x, y), byPosition[bayer::colourAt(phase.code, x, y)])
                    << "code " << phase.code << " (" << x << "," << y << ")";
    }
}

TEST(AwbGainStage, ProductIsRoundedAndLimitedToTheWorkingDepth) {
    // Pattern 0: (0,0) is R, (1,0) GR.
    const struct {
        const char* name;
        // The largest product, 1023 * 0xFFFFF + 128 = 1072692353, still fits a signed 32-bit
        // integer; shifted by 8 it is about 4.19 million and is limited to 1048575.
        uint32_t rGain;
        int32_t sample;
        int32_t expected;
    } cases[] = {
        {"unit gain", 256, 777777, 777777},
        {"double", 512, 300000, 600000},
        {"double beyond 20 bits", 512, 600000, 1048575},
        {"largest gain on the largest code", 1023, 0xFFFFF, 1048575},
        {"half rounds up", 128, 1, 1},           // (128 + 128) >> 8
        {"below half rounds down", 127, 1, 0},   // (127 + 128) >> 8
        {"zero gain", 0, 12345, 0},
    };
    for (const auto& c : cases) {
        AwbGainRun run(2, 1);
        run.fill([&](int x, int) { return x == 0 ? c.sample : 4242; });
        // Only R gets the gain under test. The GR neighbour has unit gain and must keep 4242,
        // which shows that the R gain does not reach it.
        run.gains(c.rGain, 256, 256, 256);
        store(*run.record, reg::ISP_CTRL, kGainsOn);
        run.run();
        EXPECT_EQ(run.out(0, 0), c.expected) << c.name;
        EXPECT_EQ(run.out(1, 0), 4242) << c.name;
    }
}

TEST(AwbGainStage, GainsOffOrUnitGainsCopyTheInput) {
    for (const auto& size : {std::pair<int, int>{1, 1}, {7, 3}, {4, 4}})
        for (bool on : {false, true}) {
            AwbGainRun run(size.first, size.second);
            // Every position gets a different value, so a shifted or swapped copy would fail. The
            // largest, 6 * 131071 + 2 * 8191 = 802808, is within 20 bits, so the mask changes
            // nothing at these sizes.
            run.fill([](int x, int y) { return (x * 131071 + y * 8191) & 0xFFFFF; });
            if (on) {
                run.gains(256, 256, 256, 256);
                store(*run.record, reg::ISP_CTRL, kGainsOn | 0x200);
            } else {
                // Gains far from unity make any use of them visible, while the control word sets
                // every bit except bit 7, so no other bit may switch the gains on.
                run.gains(1000, 3, 700, 1);
                store(*run.record, reg::ISP_CTRL, ~kGainsOn);
            }
            run.run();
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x) ASSERT_EQ(run.out(x, y), run.in(x, y)) << on << " " << x << "," << y;
            EXPECT_EQ(run.counter.getCount(), 1);
        }
}

TEST(AwbGainStage, SamplesAreAlignedToTheWorkingAndOutputDepths) {
    // 12-bit input is shifted left by 8 before the gain; a 12-bit output takes the top 12 bits.
    AwbGainRun deeper(2, 1, 12);
    deeper.fill([](int x, int) { return x == 0 ? 4095 : 1000; });
    // GR is 1.5: 1000 << 8 = 256000 becomes 384000, which is 1500 << 8. R has unit gain, so 4095
    // shows the shift alone.
    deeper.gains(256, 384, 256, 256);
    store(*deeper.record, reg::ISP_CTRL, kGainsOn);
    deeper.run();
    EXPECT_EQ(deeper.stage->getOutputInfo().lumaBits, 20);
    EXPECT_EQ(deeper.out(0, 0), 4095 << 8);
    EXPECT_EQ(deeper.out(1, 0), 1500 << 8);

    AwbGainRun narrower(2, 1, 20);
    narrower.fill([](int x, int) { return x == 0 ? 0xFFFFF : 1000 << 8; });
    // Must be set before run() builds the stage. The gain still works at 20 bits: 256000 * 1.5 =
    // 384000, and dropping 8 bits leaves 1500.
    narrower.record->awbGainOutBits = 12;
    narrower.gains(256, 384, 256, 256);
    store(*narrower.record, reg::ISP_CTRL, kGainsOn);
    narrower.run();
    EXPECT_EQ(narrower.stage->getOutputInfo().lumaBits, 12);
    EXPECT_EQ(narrower.stage->getOutputInfo().chromaBits, 12);
    EXPECT_EQ(narrower.out(0, 0), 4095);
    EXPECT_EQ(narrower.out(1, 0), 1500);
}

TEST(AwbGainStage, GreenEquilibrationOnlyWhenTheSwitchIsExactlyOne) {
    // Pattern 0, GR 1000 and GB 1010 on a flat field, gains off: the equalised greens are 1005.
    for (int enable : {0, 1, 2}) {
        AwbGainRun run(6, 4);
        run.fill([](int x, int y) {
            const int colour = bayer::colourAt(0, x, y);
            // Red and blue vary with position, so a change to a sample that is not green would
            // show up.
            return colour == bayer::kGreenRed ? 1000 : colour == bayer::kGreenBlue ? 1010 : 50 * x + y;
        });
        green_balance_enable = enable;
        green_balance_thr = 0.5f;
        run.run();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const int colour = bayer::colourAt(0, x, y);
                const bool green = colour == bayer::kGreenRed || colour == bayer::kGreenBlue;
                // With width 6 the greens in columns 4 and 5 keep their input values; the others
                // become (1000 + 1010) / 2 = 1005.
                const int32_t expected = enable == 1 && green && x < 4 ? 1005 : run.in(x, y);
                EXPECT_EQ(run.out(x, y), expected) << enable << " (" << x << "," << y << ")";
            }
    }
}

TEST(AwbGainStage, GreenEquilibrationRunsAtTheInputDepthBeforeTheGains) {
    // 12-bit input: the equalised 1005 is then shifted to 20 bits and takes the GR gain 2.0.
    AwbGainRun run(6, 4, 12);
    run.fill([](int x, int y) {
        const int colour = bayer::colourAt(0, x, y);
        return colour == bayer::kGreenRed ? 1000 : colour == bayer::kGreenBlue ? 1010 : 7;
    });
    // Different green gains make the order visible: equalising after them would start from 2000
    // and 1010 on the input scale, not from 1000 and 1010.
    run.gains(256, 512, 256, 256);
    store(*run.record, reg::ISP_CTRL, kGainsOn);
    green_balance_enable = 1;
    run.run();
    // The multiplication binds before the shift: 2010 << 8 = 514560.
    EXPECT_EQ(run.out(1, 0), 1005 * 2 << 8);  // GR
    EXPECT_EQ(run.out(0, 1), 1005 << 8);      // GB
    EXPECT_EQ(run.out(5, 0), 1000 * 2 << 8);  // GR of the last column: not equalised
}

TEST(AwbGainStage, PrintsItsRegisterLinesAtInfoLevel) {
    AwbGainRun run(2, 2);
    run.gains(0x3FF, 0x120, 0x80, 0x1);
    store(*run.record, reg::ISP_CTRL, kGainsOn);
    store(*run.record, reg::ISP_ACQ_PROP, 2u << 3);
    // Capture has to start before run(), as the register lines come out during the run. The whole
    // text is compared, so the order and padding of the lines count as well.
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string h = vpp_test::header("Awb_gain", "INFO");
    const std::string expected = h + "m_moduleName = isp64_awb_gain_<n>\n" +
                                 h + "m_cfg_isp64_awb_gain_soft_rst       = 0x0\n" +
                                 h + "m_cfg_isp64_awb_gain_regs_bayer_pat = 0x2\n" +
                                 h + "m_cfg_isp64_awb_gain_gain_r         = 0x3ff\n" +
                                 h + "m_cfg_isp64_awb_gain_gain_gr        = 0x120\n" +
                                 h + "m_cfg_isp64_awb_gain_gain_gb        = 0x80\n" +
                                 h + "m_cfg_isp64_awb_gain_gain_b         = 0x1\n" +
                                 h + "m_cfg_isp64_awb_gain_regs_awb_enable= 0x1\n" +
                                 h + "===> Isp64AwbGain::initMain finished\n" +
                                 h + "input wxh  = 2 x 2\n" +
                                 h + "output wxh = 2 x 2\n" +
                                 h + "ImageNumber = 1\n" +
                                 h + "===> Isp64AwbGain::procMain finished\n";
    EXPECT_EQ(printed, expected);
}

TEST(AwbGainStage, SilentAtMessageLevel) {
    AwbGainRun run(2, 2);
    testing::internal::CaptureStdout();
    run.run(LOG_MESSAGE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(AwbGainStage, FatalTexts) {
    {
        AwbGainRun run(2, 2, 12, P_COLOR_GRAY, 10);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bitrange luma and chroma not equal"), std::string::npos);
    }
    {
        // Luma and chroma depths are equal here, so the depth check passes and the colour format
        // is what stops the run.
        AwbGainRun run(2, 2, 12, P_COLOR_RGB);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("color format not supported. Support only grayscale rsp. bayer."),
                  std::string::npos);
    }
    {
        // A per-image section (image 2) may set a pattern code the registers cannot give.
        vpp_test::resetLoggingState();
        // Parameters is global state: it is cleared before use to drop older sections and again at
        // the end so that this pattern does not reach later tests.
        Parameters::clear();
        Parameters::addSection("AwbGain_2");
        Parameters::setValue("m_cfg_isp64_awb_gain_regs_bayer_pat", "5");
        AwbGainRun run(2, 2);
        // The image number must match the suffix of the section name for the override to apply.
        run.input->ImageNumber = 2;
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("invalid bayer pattern (5) selected."), std::string::npos);
        Parameters::clear();
    }
}

TEST(AwbGainStage, PerImageSectionReplacesTheGainWords) {
    Parameters::clear();
    Parameters::addSection("AwbGain_3");
    // The value is passed as decimal text: 512 << 16 | 256 = 33554688, that is R 2.0 and B 1.0.
    Parameters::setValue("m_cfg_isp64_awb_gain_gain_rb", std::to_string(gainWord(512, 256)));
    Parameters::setValue("m_cfg_isp64_awb_gain_gain_r", "1");  // the words win over a direct gain
    AwbGainRun run(2, 1);
    run.fill([](int, int) { return 1000; });
    store(*run.record, reg::ISP_CTRL, kGainsOn);
    run.input->ImageNumber = 3;
    run.run();
    EXPECT_EQ(run.out(0, 0), 2000);
    // The section leaves the green word alone, so GR keeps the gain of the reset record, and 1000
    // stays 1000.
    EXPECT_EQ(run.out(1, 0), 1000);
    // The checks above are EXPECTs, which do not leave the test on failure, so this cleanup is
    // still reached; a failing ASSERT would skip it.
    Parameters::clear();
}

}  // namespace
}  // namespace algmod
