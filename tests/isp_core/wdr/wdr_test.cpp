// Tone curve "Wdr": the derived tables, the curve and gain at hand-worked levels, the
// identity curve, the black pixel, the segment-31 wrap, the active copies, the register
// print, the disabled copy and the format checks.
#include "isp_core/wdr/src/default/wdr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "vpp_core/processing_module.h"

namespace algmod {
namespace {

// Curve points spaced `step` apart: with segment code c and step 2^(c + 3) the curve is
// the identity on the 14-bit scale.
wdr::Config curveConfig(uint32_t dyWord, int32_t step, int32_t first = 0) {
    wdr::Config c;
    c.isp_wdr_ctrl = wdr::kControlOn;
    for (uint32_t& word : c.dyWords) word = dyWord;
    for (int k = 0; k < wdr::kCurvePointCount; ++k) c.ym[k] = first + step * k;
    return c;
}

TEST(WdrTables, SegmentCodesStartsAndOffsets) {
    wdr::Config c = curveConfig(0x44444444u, 128);
    c.dyWords[0] = 0x76543210u;  // codes 0..7 in the first eight segments
    c.dyWords[3] = 0xFFFFFFF8u;  // nibbles 8 and 15: only the low three bits count (0 and 7)
    c.ym[5] = 0x3FFF;            // 14 bits given, 13 kept
    const wdr::Tables t = wdr::makeTables(c);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.dy[k], k) << k;
    EXPECT_EQ(t.dy[8], 4);
    EXPECT_EQ(t.dy[24], 0);
    EXPECT_EQ(t.dy[25], 7);
    EXPECT_EQ(t.width_x[0], 0);
    EXPECT_EQ(t.width_x[8], 255);              // 1 + 2 + ... + 128
    EXPECT_EQ(t.width_x[24], 255 + 16 * 16);   // sixteen segments of 16
    EXPECT_EQ(t.width_x[25], 511 + 1);
    EXPECT_EQ(t.width_x[32], 512 + 7 * 128);
    EXPECT_EQ(t.y_offs[5], 0x1FFF);
    EXPECT_EQ(t.y_offs[32], 4096);
}

TEST(WdrCurve, HandWorkedLevels) {
    struct Case {
        const char* what;
        wdr::Config config;
        int64_t v;
        int segment;
        int32_t curve;
        int32_t gain;
    };
    wdr::Config steep = curveConfig(0x44444444u, 128);
    steep.ym[0] = 4095;
    steep.ym[1] = 4095;
    const Case cases[] = {
        // Identity (reset) curve: F = V, gain exactly 1.0.
        {"identity mid", curveConfig(0x44444444u, 128), 5000, 9, 5000, 0x4000},
        {"identity top", curveConfig(0x44444444u, 128), 16380, 31, 16380, 0x4000},
        // V = 0: segment 0, E = 8 * 100 + 1, F = 400, gain 400 * 2^14 / 0x7FFF = 200.
        {"black", curveConfig(0x44444444u, 128, 100), 0, 0, 400, 200},
        // Segments of 8 end at 32 * 256 = 8192; V = 16380 stays in 31 and its offset wraps:
        // (16380 - 7936) & 0xFFF = 252; E = 8 * 3968 + 1 + (((252 * 128) >> 1 >> 3) >> 1) = 32753.
        {"past the end", curveConfig(0x33333333u, 128), 16380, 31, 16376, 16379},
        // F = 16380 at V = 2: 16380 * 2^14 / 2 is beyond the limit.
        {"gain limit", steep, 2, 0, 16380, 0x3FFFF},
        // Curve above 14 bits: E = 8 * 4096 + 1 >= 0x8000 gives 0x3FFF.
        {"curve limit", curveConfig(0x44444444u, 128, 4096 - 128 * 31), 16380, 31, 0x3FFF, 16387},
    };
    for (const Case& k : cases) {
        const wdr::Tables t = wdr::makeTables(k.config);
        EXPECT_EQ(wdr::segmentOf(t, k.v), k.segment) << k.what;
        EXPECT_EQ(wdr::curveValue(t, k.v), k.curve) << k.what;
        EXPECT_EQ(wdr::gainOf(t, k.v), k.gain) << k.what;
    }
}

TEST(WdrCurve, FallingCurveClipsAtZero) {
    wdr::Config c = curveConfig(0x44444444u, 0);
    c.ym[0] = 0;
    c.ym[1] = 0x1FFF;  // rise 8191 over segment 0, then a fall of 8191 over segment 1
    const wdr::Tables t = wdr::makeTables(c);
    // V = 1023 in segment 1: offset 511, (511 * -8191) >> 1 >> 4 >> 1 = -65401 (floor
    // shifts), E = 8 * 8191 + 1 - 65401 = 128, F = 64.
    EXPECT_EQ(wdr::curveValue(t, 1023), 64);
    // Segments of one unit (32 levels) with a fall from 100 to 0 in the last: V = 16380 is
    // 3100 past its start (mod 4096), (3100 * -100) >> 1 >> 0 >> 1 = -77500, E < 0 gives 0.
    wdr::Config narrow = curveConfig(0x00000000u, 0);
    narrow.ym[31] = 100;
    EXPECT_EQ(wdr::curveValue(wdr::makeTables(narrow), 16380), 0);
}

TEST(WdrReference, LevelOfTheChannelSum) {
    EXPECT_EQ(wdr::referenceLevel(0, 0, 0), 0);
    EXPECT_EQ(wdr::referenceLevel(1, 0, 0), 2);           // (21845 + 12288) >> 14
    EXPECT_EQ(wdr::referenceLevel(4095, 4095, 4095), 16380);
    EXPECT_EQ(wdr::referenceLevel(3, 3, 3), 12);          // (9 * 21845 + 12288) >> 14 = 12.75
}

struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Wdr> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int width, int height, int bits = 16, int chromaBits = 16) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, bits, chromaBits)));
        input->ImageNumber = 1;
    }
    void fill(int32_t (*sample)(int plane, int x, int y)) {
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < input->getInfo().height; ++y)
                for (int x = 0; x < input->getInfo().width; ++x) *input->getPlane(p)->getPixel(x, y) = sample(p, x, y);
    }
    int32_t in(int plane, int x, int y) const { return *input->getPlane(plane)->getPixel(x, y); }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<Isp64Wdr>("Wdr", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    // The GWDR driver's programming: control word, dy words and points, then the
    // ISP_CTRL write with bit 9 that copies them to the active areas.
    void program(const wdr::Config& c, bool commit = true) {
        writeRegister(record.get(), reg::ISP_WDR_CTRL, c.isp_wdr_ctrl);
        for (int n = 0; n < 4; ++n)
            writeRegister(record.get(), reg::ISP_WDR_TONECURVE_DY_0 + 4u * n, static_cast<int32_t>(c.dyWords[n]));
        for (int k = 0; k < wdr::kCurvePointCount; ++k)
            writeRegister(record.get(), reg::ISP_WDR_TONECURVE_YM_0 + 4u * k, c.ym[k]);
        if (commit) writeRegister(record.get(), reg::ISP_CTRL, 0x200);
    }
};

int32_t rampSample(int plane, int x, int y) { return ((x * 977 + y * 4093 + plane * 15013) * 7) & 0xFFFF; }

TEST(WdrStage, IdentityCurveKeepsTheTopTwelveBitsOfEverySize) {
    for (auto size : {std::make_pair(1, 1), std::make_pair(3, 2), std::make_pair(17, 5)}) {
        StageRun run(size.first, size.second);
        run.fill(rampSample);
        *run.input->getPlane(0)->getPixel(0, 0) = 0xFFFF;  // maximum code in red, G and B ramp
        run.program(curveConfig(0x44444444u, 128));
        run.run();
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x)
                    ASSERT_EQ(run.out(p, x, y), run.in(p, x, y) & ~0xF)
                        << size.first << "x" << size.second << " plane " << p << " at " << x << "," << y;
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST(WdrStage, GainOfTheWrappedLastSegmentOnEveryChannel) {
    // White 0xFFFF: V = 16380, gain 16379 (see HandWorkedLevels): (4095 * 16379 + 0x2000) >> 14
    // = 4094. Black: channels stay 0. A red-only pixel of 16 at the gain limit: 1 * 0x3FFFF
    // rounds to 16.
    StageRun run(3, 1);
    run.fill([](int, int x, int) { return x == 0 ? 0xFFFF : 0; });
    run.program(curveConfig(0x33333333u, 128));
    run.run();
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(run.out(p, 0, 0), 4094 << 4) << p;
        EXPECT_EQ(run.out(p, 1, 0), 0) << p;
    }

    StageRun steep(1, 1);
    steep.fill([](int plane, int, int) { return plane == 0 ? 16 : 0; });
    wdr::Config c = curveConfig(0x44444444u, 128);
    c.ym[0] = 4095;
    c.ym[1] = 4095;
    steep.program(c);
    steep.run();
    EXPECT_EQ(steep.out(0, 0, 0), 16 << 4);
    EXPECT_EQ(steep.out(1, 0, 0), 0);
    EXPECT_EQ(steep.out(2, 0, 0), 0);
}

TEST(WdrStage, ReadsTheActiveCopiesNotTheProgrammedRegisters) {
    // A curve programmed without the ISP_CTRL copy is not seen: the reset identity applies.
    // Halving curve (step 64): a 12-bit value of 2048 on all channels becomes 1024.
    for (bool commit : {false, true}) {
        StageRun run(2, 1);
        run.fill([](int, int, int) { return 2048 << 4; });
        wdr::Config halving = curveConfig(0x44444444u, 64);
        run.program(halving, commit);
        run.run();
        EXPECT_EQ(run.stage->config().ym[1], commit ? 64 : 128);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(run.out(p, 1, 0), (commit ? 1024 : 2048) << 4) << "commit " << commit;
    }
}

class WdrStageLog : public vpp_test::LoggingTest {};

TEST_F(WdrStageLog, ResetRegistersCopyTheInputAndSayWdrDisabled) {
    StageRun run(3, 2);
    run.fill([](int plane, int x, int y) { return 0xFFFF - plane - x - 3 * y; });  // low bits kept
    run.run(LOG_INFO);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(run.out(p, x, y), run.in(p, x, y));
    const std::string log = logText();
    EXPECT_NE(log.find(vpp_test::header("Wdr", "INFO") + "wdr disabled\n"), std::string::npos) << log;
    EXPECT_NE(log.find("isp_wdr_tonecurve_ym_32 = 0x1000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("width_x[32]             = 512\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dy[31]                  = 4\n"), std::string::npos) << log;
}

TEST_F(WdrStageLog, AnUndefinedControlWordPassesThePictureOnWithAWarning) {
    StageRun run(2, 1);
    run.fill(rampSample);
    wdr::Config c = curveConfig(0x44444444u, 64);
    c.isp_wdr_ctrl = 1;
    run.program(c);
    run.run();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(run.out(p, 1, 0), run.in(p, 1, 0));
    EXPECT_NE(logText().find("unsupported isp_wdr_ctrl 0x1"), std::string::npos) << logText();
}

TEST(WdrStage, FormatChecksAreFatal) {
    struct Case {
        int bits, chromaBits;
        const char* text;
    };
    const Case cases[] = {{16, 12, "bitrange luma and chroma not equal"},
                          {20, 20, "bitrange of 20 not supported"},
                          {14, 14, "bitrange of 14 not supported"}};
    for (const Case& k : cases) {
        StageRun run(2, 2, k.bits, k.chromaBits);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find(k.text), std::string::npos) << k.bits;
    }
    for (int bits : {8, 10, 12, 16}) {
        StageRun run(1, 1, bits, bits);
        EXPECT_EQ(vpp_test::fatalLine([&] { run.run(); }), "") << bits;
    }
}

}  // namespace
}  // namespace algmod
