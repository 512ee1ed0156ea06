// HDR stitching of the earlier build: the one-transition linear blend by hand, the set-up's
// fields, its register-log block line by line, and whole frames (default two-exposure mode,
// three exposures non-linear, stitching_enable 2, refused layouts and selects).
#include "isp_core/stitching/src/v1/stitching.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "hdr_probe.h"
#include "isp_core/stitching/src/v1/hdr_combine_linear.h"

namespace algmod::v1 {
namespace {

// Fills every output word before a run, plus one guard word past the end, so a pixel that was
// never written and a write beyond the frame both show up.
constexpr uint32_t kSentinel = 0xDEADBEEFu;
// Searched for as a substring of the captured console, so both newlines and both spaces must match
// the printed text exactly.
const std::string kRefusal = "\n Don't support the format of HDR combine! \n";

// Every case is a single pixel: the inputs are the addresses of the case's own fields and the size
// is 1 x 1, so each expected value can be worked out by hand from the blend parameters beside it.
TEST(HdrCombineLinearV1, HandValues) {
    struct Case {
        const char* name;
        int32_t a, b, g;
        LinearBlend p;
        int32_t want;
    };
    // Unless noted: depths 12, ratio 0.5 (2048 in 12 fractional bits), start 0.
    const Case cases[] = {
        // t = 3000, w = 3000 * 1024 >> 12 = 750; b = 3000 * 2048 >> 4, a = 1000 << 8;
        // (274 b + 750 a) >> 14 = 18140.6.
        {"blend", 1000, 3000, 3000, {12, 12, 12, 16, 2048, 12, {0, 1024}, 0, 0}, 18140},
        {"inverted weight", 1000, 3000, 3000, {12, 12, 12, 16, 2048, 12, {0, 1024}, 0, 1}, 21859},
        // start 512: t = 3000 - 2048 = 952, w = 952 * 2048 >> 12 = 476.
        {"transition start", 1000, 3000, 3000, {12, 12, 12, 16, 2048, 12, {512, 2048}, 0, 0}, 20281},
        // Depth 16, steepest slope: t * slope = 40000 * 65536 leaves int32; formed in 64
        // bits w = 1024, inverted 0, so the second input alone: 40000 * 16 >> 0 on the
        // 20-bit scale, out >> 10.
        {"64-bit weight product", 100, 40000, 40000, {12, 16, 16, 20, 16, 4, {0, 65536}, 0, 1}, 640000},
        // b = 4095 * 4095 << 4 held at 2^20 - 1; out at most 2^16 - 1.
        {"clamps", 0, 4095, 0, {12, 12, 12, 16, 4095, 4, {0, 1024}, 0, 0}, 65535},
        // A below zero stays below zero: (1023 * (-100 << 8)) >> 14.
        {"no lower clip", -100, 0, 4095, {12, 12, 12, 16, 2048, 12, {0, 1024}, 0, 0}, -1599},
        // One extension bit: b and a held at 2^21 - 1, out >> 15.
        {"extension bit", 1000, 3000, 3000, {12, 12, 12, 16, 2048, 12, {0, 1024}, 1, 0}, 9070},
    };
    for (const Case& c : cases) {
        int32_t out = 0;
        hdrCombineLinear(&c.a, &c.b, &c.g, &out, {1, 1}, c.p);
        EXPECT_EQ(out, c.want) << c.name;
    }
}

// The stitching registers as the earlier reader programs them (ratioLS 0.5, ratioLSVS 2,
// 16-bit inputs), with unit white-balance gains and empty curve words.
void program(globalRegiVari& r, int enable, int32_t mode, int combineMode = 0, uint32_t select = 0) {
    // The store takes a signed word. The cast keeps the bit pattern, so a layout of -1 goes in as
    // 0xFFFFFFFF.
    const auto set = [&r](uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); };
    set(0x3300, static_cast<uint32_t>(enable & 1) | static_cast<uint32_t>(combineMode) << 9 | select << 13);
    set(0x330C, 0x05050505);
    set(0x334C, 0x20800);
    set(0x3350, 0x20800);
    set(0x336C, static_cast<uint32_t>(mode));
    set(0x335C, 0);
    set(0x33E0, 0);
    set(0x3380, 0);
    for (uint32_t a = 0x33B4; a <= 0x33C4; a += 4) set(a, 0);
    // Three passes of two words cover 0x33C8 to 0x33DC and stop short of 0x33E0, which was set
    // above. Each word holds 256 in both halves, 0x01000100, the value the register log test
    // expects back.
    for (uint32_t a = 0x33C8; a <= 0x33DC; a += 8) {
        set(a, 256 * 0x10001u);
        set(a + 4, 256 * 0x10001u);
    }
    set(0x33F8, 0);
    set(0x33FC, 0);
}

// What one run leaves to check: the frame with its guard word already removed, and everything
// printed from construction to release.
struct Stitched {
    std::vector<uint32_t> output;
    std::string console;
};

class StitchingV1 : public ::testing::Test {
protected:
    // The log switch and file are globals, so they are cleared after each test; otherwise a test
    // that turned logging on would change the ones that follow.
    void TearDown() override {
        registerLogOn = 0;
        registerLogFile = nullptr;
    }

    // Runs one frame of flat exposures (16-bit samples).
    Stitched run(int32_t width, int32_t height, uint16_t l, uint16_t s, uint16_t vs) {
        const size_t n = static_cast<size_t>(width) * height;
        // The combiner receives bare pointers into these buffers, so they have to stay alive until
        // it has been released.
        const std::vector<uint8_t> exposures[3] = {sampleBytes16(std::vector<uint16_t>(n, l)),
                                                   sampleBytes16(std::vector<uint16_t>(n, s)),
                                                   sampleBytes16(std::vector<uint16_t>(n, vs))};
        HdrBufferSizes sizes;
        for (int e = 0; e < 3; ++e) sizes.exposureBytes[e] = exposures[e].size();
        // The declared size leaves out the guard word: the combiner is told of n words while the
        // vector holds n + 1.
        sizes.outputWords = n;
        Stitched r;
        r.output.assign(n + 1, kSentinel);
        testing::internal::CaptureStdout();
        // The first exposure is passed twice, as the first and as the fourth input. Tuning is
        // handed over after construction but before process().
        HdrCombine2 combiner(exposures[0].data(), exposures[1].data(), exposures[2].data(), exposures[0].data(), width,
                             height, r.output.data(), record.get(), sizes);
        combiner.setTuning(tuning);
        combiner.process();
        combiner.release();
        r.console = testing::internal::GetCapturedStdout();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns a result.
        EXPECT_EQ(r.output[n], kSentinel) << "wrote past the output";
        r.output.resize(n);
        return r;
    }
    // Reads the record after a run, which is how the tests see the exposure means that the frame
    // writes back.
    uint32_t get(uint32_t address) const { return registerBits(*record, address); }

    // GoogleTest builds a new fixture for each test, so each starts from a reset record. Cases
    // looped inside one test share it, and program() must set the registers again for each.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    HdrStitchTuning tuning = [] {
        HdrStitchTuning t;
        t.enable = 1;
        return t;
    }();
};

// Decodes the record as it stands at the call, so program() has to come first.
HdrCombineConfig decoded(const globalRegiVari& r) { return decodeHdrCombineRegisters(r); }

TEST_F(StitchingV1, SetUpFields) {
    struct Case {
        const char* name;
        int32_t mode, combineMode, baseFrame, blackLevel, extendBit;
        double lStart, lEnd, norm;
        int32_t tL, sL, tV, sV, e1, e2, vsOffset, longSat, point, ratioLs0, ratioLs1, ratioLsvs0, ratioLsvs1;
    };
    // White 1024 - bl / 4; Q = 2^20 / white (integer); slopes Q / width + 0.5.
    const Case cases[] = {
        // 205 = 1024 * 0.2 + 0.5; 1463 = 1024 / 0.7 + 0.5; 922 and 20480 for 0.9..0.95.
        {"defaults, two exposures", 4, 0, 0, 0, 0, 0.2, 0.9, 0.0, 205, 1463, 922, 20480, 0, 1, 0, 0, 1023, 2048, 32,
         2048, 32},
        // Equal ends: width 0.01, slope 102400 held at 65536; bl 64: white 1008, Q 1040.
        {"narrow transition, black level", 4, 0, 0, 64, 0, 0.5, 0.5, 0.0, 504, 65536, 907, 20800, 0, 1, 0, 0, 1023,
         2048, 32, 2048, 32},
        // base frame 1: e1 = lg(2) = 1, e2 = lg(2) - 1 = 0.
        {"long base", 4, 0, 1, 0, 0, 0.2, 0.9, 0.0, 205, 1463, 922, 20480, 1, 0, 0, 0, 1023, 2048, 32, 2048, 32},
        // 3DOL: vs offset 3891.2 / 2 + 0.5 = 1946, long sat 4 * 1024 * 0.95 + 0.5 = 3891,
        // points 0.5 * 1024 = 512; e2 from extend_bit.
        {"three exposures non-linear", 0, 1, 0, 0, 3, 0.2, 0.9, 0.5, 205, 1463, 922, 20480, 0, 3, 1946, 3891, 512,
         2048, 32, 4095, 16},
        // 2DOL: the same from the LS ratio, e1 from extend_bit; points at most 1023.
        {"two exposures non-linear", 5, 2, 1, 0, 2, 0.2, 0.9, 1.5, 205, 1463, 922, 20480, 2, 0, 1946, 3891, 1023,
         4095, 16, 2048, 32},
    };
    for (const Case& c : cases) {
        program(*record, 1, c.mode, c.combineMode);
        // Not const: the set-up changes the decoded fields in place. For black level 64 the start
        // becomes 1008 * 0.5 = 504, the second start 907.7 cut to 907, and the second slope 1040 /
        // 0.05 = 20800.
        HdrCombineConfig config = decoded(*record);
        HdrStitchTuning t;
        t.enable = 1;
        t.baseFrame = c.baseFrame;
        t.blackLevel = c.blackLevel;
        t.extendBit = c.extendBit;
        t.transLStart = c.lStart;
        t.transLEnd = c.lEnd;
        t.vsNormFactor = c.norm;
        testing::internal::CaptureStdout();
        setupHdrCombine(config, t);
        const std::string console = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config.m_cfg_ls_trans_start, c.tL);
        EXPECT_EQ(config.m_cfg_ls_trans_mul, c.sL);
        EXPECT_EQ(config.m_cfg_lsvs_trans_start, c.tV);
        EXPECT_EQ(config.m_cfg_lsvs_trans_mul, c.sV);
        EXPECT_EQ(config.m_cfg_ext_bit_ls, c.e1);
        EXPECT_EQ(config.m_cfg_ext_bit_vs, c.e2);
        EXPECT_EQ(config.m_cfg_vs_offset_val, c.vsOffset);
        EXPECT_EQ(config.m_cfg_long_sat_thresh, c.longSat);
        // The point is checked in the non-linear modes only; in mode 0 the field is compared with
        // itself and the table's 1023 plays no part. A factor of 1.5 would give 1536, hence the
        // limit of 1023.
        EXPECT_EQ(config.m_cfg_curve_points[7], c.combineMode != 0 ? c.point : config.m_cfg_curve_points[7]);
        // Each pair is a factor and its inverse: 2048 is 0.5 with 12 fractional bits and 32 is 2.0
        // with 4. The pair 4095 and 16 stands for one, with 4096 held at the 12-bit maximum; 3DOL
        // expects it for LSVS, 2DOL for LS.
        EXPECT_EQ(config.m_cfg_ratio_ls_0, c.ratioLs0);
        EXPECT_EQ(config.m_cfg_ratio_ls_1, c.ratioLs1);
        EXPECT_EQ(config.m_cfg_ratio_lsvs_0, c.ratioLsvs0);
        EXPECT_EQ(config.m_cfg_ratio_lsvs_1, c.ratioLsvs1);
        EXPECT_EQ(config.m_cfg_black_level[2][3], c.blackLevel);
        // These values are the same for every case, so they are not in the table. The weights 77
        // and 29 return as 0x4d and 0x1d in the log's 0x3310 word.
        EXPECT_EQ(config.m_cfg_wb_enable, 1);
        EXPECT_EQ(config.m_cfg_ctrl_bit5, 1);
        EXPECT_EQ(config.m_cfg_grey_weight_max, 77);
        EXPECT_EQ(config.m_cfg_grey_weight_min, 29);
        EXPECT_EQ(config.m_cfg_base_frame_selection, c.baseFrame);
        // Entry 0 is the fragment common to both messages, so its absence in linear mode rules out
        // either one.
        const char* nonLinear[3] = {"nonlinear", "nonlinear VS combine mode for 3DOL\n\n",
                                    "nonlinear VS combine mode for 2DOL\n\n"};
        EXPECT_EQ(console.find(nonLinear[c.combineMode]) != std::string::npos, c.combineMode != 0) << console;
        EXPECT_NE(console.find("ratio LS: 2.000000. ratio VS: 2.000000\n"), std::string::npos) << console;
    }
}

TEST_F(StitchingV1, RegisterLogBlockLineByLine) {
    vpp_test::ScratchDir dir;
    const std::string path = dir.path() + "/regs.txt";
    test_outputs::plan(output_kinds::kRegisterLog, {path});
    ASSERT_TRUE(openRegisterLog(path));
    // Logging is on before program() runs, yet the wanted text has none of its stores, such as
    // 0x334C: only the frame's own register block is expected.
    registerLogOn = 1;
    program(*record, 1, 4);
    run(4, 2, 2000 << 4, 1000 << 4, 0);
    // Closed before the file is read back, so that buffered lines have reached it.
    closeRegisterLog();

    std::string want =
        "0 00003300 00080001\n"  // enable, white balance (bit 19)
        "0 00003304 00000004\n0 00003308 00000002\n0 0000330c 05050505\n"
        "0 00003310 001d4b4d\n";  // 77, 75, 29
    // Twelve words, 0x3314 to 0x3340, are expected as zero. A line is 20 characters plus the
    // terminator, which fits the 32-byte buffer.
    for (uint32_t a = 0x3314; a <= 0x3340; a += 4) {
        char line[32];
        std::snprintf(line, sizeof line, "0 %08x 00000000\n", a);
        want += line;
    }
    want +=
        "0 00003344 00020800\n0 00003348 00020800\n"
        "0 00003354 00cd05b7\n"  // 205 << 16 | 1463
        "0 00003358 039a5000\n"  // 922 << 16 | 20480
        "0 0000335c 10000000\n"  // e1 0, e2 1
        "0 0000337c 00000000\n"
        "0 000033a0 3ff00000\n0 000033a4 00000000\n0 000033a8 00000000\n0 000033ac 00000000\n0 000033b0 00000000\n"
        "0 000033c8 01000100\n0 000033cc 01000100\n0 000033d0 01000100\n0 000033d4 01000100\n"
        "0 000033d8 01000100\n0 000033dc 01000100\n"
        "0 000033e0 00000000\n0 00003370 00001080\n"
        "0 00003360 00000017\n0 00003364 00000017\n"  // (2 + 50) * 15 * 0.03 + 0.5 = 23
        "0 00003368 00000002\n"
        "0 00003300 000c0001\n";  // again, with bit 18
    // The whole text is compared, so a missing, additional or reordered store fails as well as a
    // wrong value. The order is not by address: 0x3370 follows 0x33E0.
    EXPECT_EQ(vpp_test::readFile(path), want);
}

TEST_F(StitchingV1, DefaultTwoExposureModeBlendsShortAndHalfLong) {
    // L 2000, S 1200 (12 bits): t = 2000 - 820 = 1180, w = 1180 * 1463 >> 12 = 421;
    // b = 2000 * 2048 >> 4 = 256000 (L * 0.5 on 20 bits), a = 1200 << 8 = 307200;
    // (603 b + 421 a) >> 10 = 277050.
    program(*record, 1, 4);
    // The shift by 4 turns 12-bit levels into the 16-bit samples that run() takes; 2000 becomes
    // 32000. The transition start of 205 is on 10 bits, hence 820 on the 12-bit scale.
    const Stitched r = run(4, 3, 2000 << 4, 1200 << 4, 0);
    for (uint32_t v : r.output) ASSERT_EQ(v, 277050u);
    EXPECT_EQ(get(0x3384), 2000u << 16 | 1200u);  // first mean high, second low
    EXPECT_EQ(get(0x3388), 0u);
    // No newline separates the frame line from the set-up's ratio text, so the two are matched as
    // one run of characters.
    EXPECT_NE(r.console.find("################STITCH isp 0 sensor 0 process frame 0 enable bit 1ratio LS: "),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("ls ratio2.000000 \n\n"), std::string::npos);
}

TEST_F(StitchingV1, ThreeExposuresNonLinear) {
    // L 2000, S 1000, VS 500 at 12 bits: LS = S on 16 bits (16000) where S = L / 2; the
    // very-short exposure adds through the flat curve (every point 512).
    tuning.vsNormFactor = 0.5;
    program(*record, 1, 0, 1);
    const Stitched r = run(4, 2, 2000 << 4, 1000 << 4, 500 << 4);

    // The expected frame is built from the set-up and combineVsIntoLs() called directly, so this
    // test checks how process() joins the steps and not their arithmetic. The capture only keeps
    // the repeated messages off the console.
    HdrCombineConfig config = decoded(*record);
    testing::internal::CaptureStdout();
    setupHdrCombine(config, tuning);
    testing::internal::GetCapturedStdout();
    const std::vector<int32_t> ls(8, 16000), vs(8, 500), greyVs(8, 500);
    std::vector<int32_t> want(8);
    VsCombineParams p;
    p.depthLS = 16;
    p.depthVS = 12;
    p.transition = {config.m_cfg_lsvs_trans_start, config.m_cfg_lsvs_trans_mul};
    p.ratio = 16;
    p.vsOffset = 1946;
    p.longSatThresh = 3891;
    p.lsGain = 256;
    p.ext = 0;
    // The LS samples are passed again as their own grey, since in a flat frame with unit gains the
    // two are equal.
    combineVsIntoLs(ls.data(), vs.data(), ls.data(), greyVs.data(), want.data(),
                    buildVsCurveLut(config.m_cfg_curve_points, 0), {4, 2}, p);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.output[i], static_cast<uint32_t>(want[i])) << i;
    // Keeps the comparison above from passing on two all-zero frames.
    EXPECT_NE(r.output[0], 0u);
    EXPECT_EQ(get(0x3384), 2000u << 16 | 1000u);
    // The middle exposure is reported twice: in the low half of 0x3384 and in the high half here.
    EXPECT_EQ(get(0x3388), 1000u << 16 | 500u);
    EXPECT_NE(r.console.find("nonlinear VS combine mode for 3DOL\n\n"), std::string::npos);
}

TEST_F(StitchingV1, StitchingEnable2CopiesTheLongExposureTo20Bits) {
    tuning.enable = 2;
    // Only bit 0 of the enable value goes into the register, and 2 & 1 is 0. The copy is therefore
    // requested through tuning.enable while the register bit is clear.
    program(*record, 2 & 1, 4);
    const Stitched r = run(3, 2, 2000 << 4, 1000 << 4, 0);
    // The first shift makes the 16-bit sample, 32000; the second takes it to 20 bits, 512000.
    for (uint32_t v : r.output) ASSERT_EQ(v, (2000u << 4) << 4);
}

TEST_F(StitchingV1, UnsupportedLayoutOrSelectGivesTheMessageAndAZeroFrame) {
    struct Case {
        const char* name;
        int enable;
        int32_t mode;
        uint32_t select;
    };
    // The layouts are refused with the register's enable bit set. The select case clears that bit,
    // while tuning.enable stays 1 in all three.
    const Case cases[] = {{"layout 7", 1, 7, 0}, {"negative layout", 1, -1, 0}, {"select 3", 0, 4, 3}};
    for (const Case& c : cases) {
        program(*record, c.enable, c.mode, 0, c.select);
        const Stitched r = run(3, 2, 2000 << 4, 1000 << 4, 0);
        EXPECT_NE(r.console.find(kRefusal), std::string::npos) << c.name;
        // The buffer started as sentinels, so zeros prove that a refused frame is actively cleared
        // and not just left untouched.
        for (uint32_t v : r.output) ASSERT_EQ(v, 0u) << c.name;
    }
}

}  // namespace
}  // namespace algmod::v1
