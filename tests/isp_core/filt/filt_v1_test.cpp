// Demosaic filter of the earlier build ("Filt", eleven steps): uniform colours in every
// Bayer phase and size under the main register settings, bypass, hand values of the
// unfiltered path, the border rules, a large edge factor, the step and register lines.
#include "isp_core/filt/src/v1/filt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "filt_v1_reference.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/v1_tuning_values.h"
#include "vpp_core/processing_module.h"

namespace algmod::v1 {
namespace {

// Checks the demosaic stage in two ways: through its registers and image interface, and by
// comparing the frame filter with the naive reference. Fixture tests program a register record,
// create and fill an input, then call run, which builds a new stage around that record and
// processes one frame; out then reads the result. The edge factors are globals outside the record,
// so the fixture restores them around every test. The last test bypasses registers and images,
// passing equal settings to both filters on random frames.
void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

// isp_filt_mode as the earlier [DEMOSAIC] reader packs it.
uint32_t filtMode(uint32_t enable, uint32_t vmode, uint32_t hmode, uint32_t select, uint32_t fcEnable,
                  uint32_t detect, uint32_t floor, uint32_t level) {
    // The false-colour fields land at bit 12 for the enable, 13 for detect, 19 for floor and 25
    // for level. Bit 1, factors by class, is always set here; tests that want it off clear it
    // afterwards.
    return enable | 2u | vmode << 4 | hmode << 6 | select << 8 |
           ((((level << 6 | floor) << 6 | detect) << 1 | fcEnable) << 12);
}

// The registers the reader writes with an empty section: levels 3 and 4.
void programReaderDefaults(globalRegiVari& r) {
    store(r, reg::ISP_DEMOSAIC, 4);
    store(r, 0x2530, 26);
    store(r, 0x2534, 44);
    store(r, 0x2528, 13);
    store(r, 0x252C, 5);
    store(r, 0x2540, 12);
    store(r, 0x253C, 16);
    store(r, 0x2544, 10);
    store(r, 0x2548, 6);
    store(r, 0x254C, 2);
    // Gain code 3, brightness offset 32 and smallest weight 64, packed as 0x32040.
    store(r, 0x2538, (3u << 16) | (32u << 8) | 64u);
    // False-colour removal is off here although its thresholds and level are filled in.
    store(r, reg::ISP_FILT_MODE, filtMode(1, 3, 3, 4, 0, 5, 5, 8));
}

// Holds one record, input and stage for a test. The record and the input must be ready before run.
class FiltV1 : public vpp_test::LoggingTest {
protected:
    // The globals are set again here so that a test starts from 16 whatever ran before it.
    void SetUp() override {
        LoggingTest::SetUp();
        ::v1::white_edge_factor = 16;
        ::v1::black_edge_factor = 16;
    }
    // Restores the factors for tests outside this fixture, since one test raises them to INT_MAX.
    void TearDown() override {
        ::v1::white_edge_factor = 16;
        ::v1::black_edge_factor = 16;
        LoggingTest::TearDown();
    }

    // Replaces the input with a new frame of uninteresting content; callers fill it before run.
    // Samples are 16-bit unless bits says otherwise.
    void makeInput(int width, int height, int bits = 16) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, bits)));
        input->ImageNumber = 1;
    }
    // A mosaic of one colour (12-bit r, g, b) in `pattern`.
    void fillUniform(int pattern, int32_t r, int32_t g, int32_t b) {
        // The Bayer pattern sits at bit 3 of this register. The whole register is overwritten, and
        // the input must already exist, since its size drives the loops.
        store(*record, reg::ISP_ACQ_PROP, static_cast<uint32_t>(pattern) << 3);
        // Indexed by the colour code of the Bayer helper, where 1 and 2 are both green and 3 is
        // blue; the reference header numbers its codes differently. The shift by 4 assumes a
        // 16-bit input.
        const int32_t byPosition[4] = {r, g, g, b};
        for (int y = 0; y < input->getInfo().height; ++y)
            for (int x = 0; x < input->getInfo().width; ++x)
                *input->getPlane(0)->getPixel(x, y) = byPosition[bayer::colourAt(pattern, x, y)] << 4;
    }
    // Builds a new stage each time, so nothing carries over from an earlier run, and connects the
    // counter before processing so that the output frame is counted.
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<Isp64Filt>("Filt", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    // Planes 0, 1 and 2 are red, green and blue. Valid only after run, as it reads the stage's
    // output image.
    int32_t out(int plane, int x, int y) const {
        const Image& o = *stage->getOutputImage();
        const ImageComponent* c = plane == 0 ? o.getComponentR() : (plane == 1 ? o.getComponentG() : o.getComponentB());
        return *c->getPixel(x, y);
    }

    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Filt> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
};

// A flat colour must survive every kernel, blend and border rule exactly, because weights that do
// not add up, or a fetch of the wrong Bayer colour at an edge, would change it. In the reference,
// red 1000 on green 2500 travels as 2596 and returns as 2500 + 2596 - 4096.
TEST_F(FiltV1, UniformColourComesOutEverywhereInEveryPhase) {
    struct Setting {
        const char* name;
        std::function<void(globalRegiVari&)> program;
    };
    const Setting settings[] = {
        {"reset registers (filter off)", [](globalRegiVari&) {}},
        {"reader defaults", programReaderDefaults},
        {"threshold 255", [](globalRegiVari& r) { programReaderDefaults(r); store(r, reg::ISP_DEMOSAIC, 255); }},
        {"filt_enable 0", [](globalRegiVari& r) {
             programReaderDefaults(r);
             store(r, reg::ISP_FILT_MODE, filtMode(0, 3, 3, 4, 0, 5, 5, 8));
         }},
        {"false-colour removal on", [](globalRegiVari& r) {
             // Thresholds of 0 make the detection as sensitive as it can be, yet a flat colour
             // must remain untouched.
             programReaderDefaults(r);
             store(r, reg::ISP_FILT_MODE, filtMode(1, 3, 3, 4, 1, 0, 0, 8));
         }},
        {"vertical mode 1, horizontal mode 2, kernel 0",
         [](globalRegiVari& r) { programReaderDefaults(r); store(r, reg::ISP_FILT_MODE, filtMode(1, 1, 2, 0, 0, 5, 5, 8)); }},
        {"vertical mode 2, horizontal mode 1, no class factors", [](globalRegiVari& r) {
             // Clearing bit 1 makes every texture class use the middle factor.
             programReaderDefaults(r);
             store(r, reg::ISP_FILT_MODE, filtMode(1, 2, 1, 7, 0, 5, 5, 8) & ~2u);
         }},
    };
    // The small sizes push the filter windows over opposite borders at once; odd sizes end the
    // mosaic in a different phase from even ones.
    const int sizes[][2] = {{2, 2}, {3, 2}, {7, 5}, {12, 9}};
    // Three different values, so swapped planes cannot pass.
    const int32_t colour[3] = {1000, 2500, 300};
    for (const Setting& setting : settings)
        for (const auto& size : sizes)
            for (int pattern = 0; pattern < 4; ++pattern) {
                SCOPED_TRACE(std::string(setting.name) + ", " + std::to_string(size[0]) + "x" +
                             std::to_string(size[1]) + ", pattern " + std::to_string(pattern));
                // A new record drops the previous setting. It must come before fillUniform, which
                // stores the pattern in it.
                record = makeResetRegisterRecord();
                setting.program(*record);
                makeInput(size[0], size[1]);
                fillUniform(pattern, colour[0], colour[1], colour[2]);
                run();
                // Every wrong sample is counted, but only the first three are printed.
                int wrong = 0;
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x)
                        for (int p = 0; p < 3; ++p)
                            if (out(p, x, y) != colour[p] << 4 && ++wrong <= 3)
                                ADD_FAILURE() << "plane " << p << " at (" << x << ", " << y << "): " << out(p, x, y);
                EXPECT_EQ(wrong, 0);
            }
}

// Bit 10 selects the bypass. The values run from 1 to 1149 and most are no multiple of 16, so the
// usual shift by 4 would show; all three planes must equal the input.
TEST_F(FiltV1, BypassCopiesTheInputUnshifted) {
    store(*record, reg::ISP_DEMOSAIC, 4u | 1u << 10);
    makeInput(5, 3, 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) *input->getPlane(0)->getPixel(x, y) = 37 * x + 500 * y + 1;
    run();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int p = 0; p < 3; ++p) EXPECT_EQ(out(p, x, y), 37 * x + 500 * y + 1) << p << " " << x << " " << y;
}

TEST_F(FiltV1, UnfilteredPathHandValuesAtARedSite) {
    // filt_enable 0, threshold 255, CAC off: green at a red site is the mean of the
    // two pair means; red is the site's own sample; blue is green plus the truncated mean
    // of the two blue columns' vertical means, less green.
    programReaderDefaults(*record);
    // At 255 no direction flag can be set, so green comes from both pairs equally.
    store(*record, reg::ISP_DEMOSAIC, 255);
    // With the filter disabled the vertical and horizontal modes of 3 have no effect, which keeps
    // the hand formula free of blends.
    store(*record, reg::ISP_FILT_MODE, filtMode(0, 3, 3, 4, 0, 5, 5, 8));
    makeInput(9, 8, 12);
    // The fixed seed and the sequence defined by the standard make the mosaic the same on every
    // run.
    std::mt19937 random(8);
    std::vector<int32_t> m(72);
    for (int32_t& v : m) v = static_cast<int32_t>(random() % 4096);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) *input->getPlane(0)->getPixel(x, y) = m[y * 9 + x];
    run();
    const auto s = [&m](int x, int y) { return m[y * 9 + x]; };
    // Each site is far enough inside that the neighbours used below need no border rule.
    for (const auto& site : {std::pair<int, int>{4, 4}, {2, 2}, {6, 4}}) {
        const int x = site.first, y = site.second;  // pattern 0: even row and column is red
        const int32_t hv = (s(x - 1, y) + s(x + 1, y) + 1) / 2, vv = (s(x, y - 1) + s(x, y + 1) + 1) / 2;
        const int32_t g = (vv + hv + 1) / 2;
        // The blue columns x - 1 and x + 1 hold blue in rows y - 1 and y + 1.
        const int32_t left = (16 * (s(x - 1, y - 1) + s(x - 1, y + 1)) + 16) >> 5;
        // Fraction 16 of 32 gives a mean rounded up: samples 100 and 103 give (3248 + 16) >> 5 =
        // 102.
        const int32_t right = (16 * (s(x + 1, y - 1) + s(x + 1, y + 1)) + 16) >> 5;
        // The offset keeps the dividend positive, so the division rounds down. For left 101, right
        // 102 and green 1000 it gives 3197, and blue becomes 1000 + 3197 - 4096 = 101.
        const int32_t blueDifference = (16 * right + 16 * (8192 - 2 * g) + 16 * left) / 32;
        EXPECT_EQ(out(0, x, y), s(x, y) << 4) << x << " " << y;
        EXPECT_EQ(out(1, x, y), g << 4) << x << " " << y;
        EXPECT_EQ(out(2, x, y), std::clamp(g + blueDifference - 4096, 0, 4095) << 4) << x << " " << y;
    }
}

TEST_F(FiltV1, OneSampleWideOrHighFramesStayInsideAndInRange) {
    // Width or height 1: the parity fetch's -1 lands outside and reads as 0; nothing is
    // read or written outside the planes (the sanitizer build checks), and every output
    // is a 12-bit value shifted by 4.
    programReaderDefaults(*record);
    // Exact values are not expected here because missing neighbours count as 0 and darken the
    // result, so only range and scale are checked.
    for (const auto& size : {std::pair<int, int>{1, 6}, {6, 1}, {1, 1}}) {
        makeInput(size.first, size.second);
        fillUniform(0, 1000, 2000, 3000);
        run();
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                for (int p = 0; p < 3; ++p) {
                    EXPECT_GE(out(p, x, y), 0);
                    EXPECT_LE(out(p, x, y), 4095 << 4);
                    EXPECT_EQ(out(p, x, y) % 16, 0);
                }
    }
}

TEST_F(FiltV1, LargeEdgeFactorSaturatesInsteadOfWrapping) {
    // A vertical step: the high-pass is positive on its bright side and negative on the
    // dark side; an edge factor near INT_MAX times a factor of 63 leaves int32, formed
    // in 64 bits it drives green to the clip on both sides.
    programReaderDefaults(*record);
    // INT_MAX * 63 / 16 is about 8.5e9, so even a high-pass of 1 exceeds the clip by far, while 0
    // still adds nothing.
    store(*record, 0x2544, 63);  // every class: fac_mid, no class factors
    store(*record, reg::ISP_FILT_MODE, filtMode(1, 3, 3, 4, 0, 5, 5, 8) & ~2u);
    ::v1::white_edge_factor = INT_MAX;
    ::v1::black_edge_factor = INT_MAX;
    makeInput(12, 6);
    store(*record, reg::ISP_ACQ_PROP, 0);
    // Equal samples at all Bayer sites leave the step between columns 5 and 6 as the only edge.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) *input->getPlane(0)->getPixel(x, y) = (x < 6 ? 800 : 3000) << 4;
    run();
    // Column 1 is flat because its interpolation, blur and low-pass together reach no further than
    // column 4.
    for (int y = 1; y < 5; ++y) {
        EXPECT_EQ(out(1, 6, y), 4095 << 4) << y;  // bright side of the step
        EXPECT_EQ(out(1, 5, y), 0) << y;          // dark side
        EXPECT_EQ(out(1, 1, y), 800 << 4) << y;   // flat: high-pass 0
    }
}

TEST_F(FiltV1, LogsTheStepsAndTheRegisters) {
    programReaderDefaults(*record);
    makeInput(4, 4);
    fillUniform(1, 100, 200, 300);
    // The level is raised from the default of run so that the step and register lines reach the
    // log.
    run(LOG_INFO);
    const std::string log = logText();
    // Each search starts at the previous hit, so the steps must appear in this order. The appended
    // newline requires the step name to end its line.
    size_t at = 0;
    for (const char* step : {"1. Separation", "2. Texture detection 1", "3. Texture detection 2",
                             "4. Green interpolation", "5. Green low-pass stage 1",
                             "6. Green low-pass/high-pass stage",
                             "7. Green interpolation for red and blue subtraction",
                             "8. Chromatic aberration, vertical", "9. Chromatic aberration, horizontal",
                             "10. CbCr horizontal filtering", "11. Green add, clip and out."}) {
        const size_t found = log.find(std::string(step) + "\n", at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
    EXPECT_NE(log.find("m_isp_filt_mode"), std::string::npos) << log;
    // The default mode word: 0x4F3 for enable, factors by class, both modes 3 and kernel 4, plus
    // 0x1028a000 for thresholds 5 and 5 and level 8.
    EXPECT_NE(log.find("= 0x1028a4f3"), std::string::npos) << log;
    EXPECT_NE(log.find("m_regs_bayer_pat"), std::string::npos) << log;
    EXPECT_LT(log.find("m_isp_filt_lum_weight"), log.find("m_isp_filt_fac_sh0"));
    // One processed frame must be passed on exactly once.
    EXPECT_EQ(counter.getCount(), 1);
}


// Any difference of even one count fails, so rounding, truncation and border handling must all
// agree with the reference.
TEST(FiltV1Steps, MatchTheNaiveFilterOnRandomFrames) {
    struct Setting {
        const char* name;
        uint32_t mode;
        int32_t threshold;
        uint32_t lumWeight;
        int cacMode;  // -1: CAC off; else the vertical limit mode, bit 2 the wide horizontal range
        int32_t white, black;
    };
    // Together the rows use every vertical and horizontal mode and every vertical limit mode.
    // Select 9 checks the limit to kernel 8, and gain codes 6 and 7 share the reference's default
    // case.
    const Setting settings[] = {
        {"reader defaults", filtMode(1, 3, 3, 4, 0, 5, 5, 8), 4, 0x32040, -1, 16, 16},
        {"false colour, low thresholds", filtMode(1, 3, 2, 6, 1, 1, 0, 8), 0, 0x12010, -1, 16, 16},
        {"vmode 1, hmode 2, kernel 0, CAC mode 1", filtMode(1, 1, 2, 0, 0, 5, 5, 8), 0, 0x42000, 1, 24, 8},
        {"vmode 2, hmode 1, CAC mode 2 wide", filtMode(1, 2, 1, 7, 1, 0, 2, 3), 2, 0x0580FF, 2 | 4, 16, 16},
        {"filter off, CAC mode 3", filtMode(0, 3, 3, 4, 0, 5, 5, 8), 1, 0x22040, 3, 16, 16},
        {"vmode 3, hmode 3, no class factors, gain codes 6", filtMode(1, 3, 3, 9, 0, 5, 5, 8) & ~2u, 3, 0x60810,
         3, 40, 4},
        {"vmode 0, hmode 0, false colour", filtMode(1, 0, 0, 2, 1, 0, 0, 15), 0, 0x70000, 0, 16, 16},
    };
    const int sizes[][2] = {{2, 2}, {3, 5}, {8, 6}, {13, 11}, {1, 4}, {5, 1}};
    int k = 0;
    for (const Setting& set : settings)
        for (const auto& size : sizes)
            for (int pattern = 0; pattern < 4; ++pattern) {
                const int W = size[0], H = size[1];
                // Each of the 168 frames has its own seed, counted up from 1, so a failing case
                // repeats on every run as long as the order of the loops is kept.
                std::mt19937 random(static_cast<uint32_t>(++k));
                std::vector<int32_t> in(static_cast<size_t>(W * H));
                // Bright and dark patches with noise: edges for the direction flags and the
                // texture classes, values near white for the false-colour removal.
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // Patches are three columns by two rows. Bright ones span 3800 to 4199
                        // before the clamp, so some samples sit exactly at 4095; dark ones span
                        // 500 to 899.
                        const int32_t base = ((x / 3 + y / 2) % 2 == 0) ? 3900 : 600;
                        in[y * W + x] = std::clamp<int32_t>(base + static_cast<int32_t>(random() % 400) - 100, 0, 4095) << 4;
                    }
                // These fields and the reference parameters below describe the same setup twice; a
                // value changed in one must be changed in the other.
                filt::Settings s;
                s.pattern = pattern;
                s.inputBits = 16;
                s.threshold = set.threshold;
                s.mode = set.mode;
                s.threshBl0 = 13, s.threshBl1 = 5, s.threshSh0 = 26, s.threshSh1 = 44;
                s.lumWeight = set.lumWeight;
                s.facSh1 = 16, s.facSh0 = 12, s.facMid = 10, s.facBl0 = 6, s.facBl1 = 2;
                s.whiteEdgeFactor = set.white, s.blackEdgeFactor = set.black;
                if (set.cacMode >= 0) {
                    // The mode moves up by one bit: the vertical limit mode takes bits 1 and 2,
                    // and the wide flag, bit 2 of cacMode, lands in bit 3.
                    const uint32_t active[7] = {static_cast<uint32_t>(set.cacMode) << 1,
                                                static_cast<uint32_t>(H / 2) << 16 | static_cast<uint32_t>(W / 2),
                                                (200u << 16) | 180u, (30u << 16) | 40u, (500u << 16) | 20u,
                                                (1u << 16) | 24u, (1u << 16) | 24u};
                    // Decoded once and handed to both filters, so this test compares how the
                    // shifts are used, not how the register words are decoded.
                    s.cac = dmsc::decodeCacConfig(1u, active);
                }
                filt_v1_reference::Params p;
                p.pattern = pattern, p.depth = 16, p.th = s.threshold, p.mode = s.mode;
                p.bl0 = 13, p.bl1 = 5, p.sh0 = 26, p.sh1 = 44, p.lw = s.lumWeight;
                p.fSh1 = 16, p.fSh0 = 12, p.fMid = 10, p.fBl0 = 6, p.fBl1 = 2;
                p.white = set.white, p.black = set.black, p.cac = s.cac;
                const filt_v1_reference::Rgb want = filt_v1_reference::referenceFilter(p, in, W, H);

                std::vector<int32_t> r(in.size()), g(in.size()), b(in.size());
                // Each view gives data, width, height and a stride equal to the width, matching
                // the reference's packed planes.
                const filt::RgbOut out = {{r.data(), W, H, W}, {g.data(), W, H, W}, {b.data(), W, H, W}};
                filt::filterFrame(s, {in.data(), W, H, W}, out);
                int wrong = 0;
                for (size_t i = 0; i < in.size(); ++i) {
                    const int32_t got[3] = {r[i], g[i], b[i]}, ref[3] = {want.r[i], want.g[i], want.b[i]};
                    for (int c = 0; c < 3; ++c)
                        if (got[c] != ref[c] && ++wrong <= 2)
                            ADD_FAILURE() << set.name << ", " << W << "x" << H << ", pattern " << pattern << ": plane "
                                          << c << " at (" << i % W << ", " << i / W << "): " << got[c] << " vs "
                                          << ref[c];
                }
                EXPECT_EQ(wrong, 0) << set.name << ", " << W << "x" << H << ", pattern " << pattern;
            }
}

}  // namespace
}  // namespace algmod::v1
