// HDR stitching whole frames through HdrCombine2: two and three exposures, each combine
// path, the bypass copy, the result registers, console and register-log lines, refused
// buffers and settings, and the pipeline's entry point.
#include "../../printed_text.h"
#include "isp_core/stitching/src/default/stitching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "hdr_probe.h"

namespace algmod {
namespace {

// Lies above the 20-bit range of the output, so a stitched sample can never be mistaken for a word
// that was left unwritten.
constexpr uint32_t kSentinel = 0xDEADBEEFu;
// Printed both for a layout that cannot be combined and for a bypass without an exposure. What
// happens to the output differs between the two, as the tests below show.
const std::string kRefusal = "\n Don't support the format of HDR combine! \n";

// The process-wide values HdrCombine2 reads, kept and restored around every test.
struct StitchGlobals {
    // The member initialisers read the globals, so constructing the object is what takes the
    // snapshot. It has to be constructed before setDriverDefaults runs.
    int enable = stitching_enable, motion = stitching_motion_enable, motionThr = stitching_motion_thr,
        darkThr = stitching_VS_dark_thr, lsExt = ls_extend_bit, vsExt = vs_extend_bit, base = base_frame,
        black = stitchingBlackLevel, logOn = registerLogOn;
    double lStart = transLStart, lEnd = transLEnd, vsStart = transVSStart, vsEnd = transVSEnd,
           vsStart2 = transVSStart2, vsEnd2 = transVSEnd2, norm = stitchingVsNormFactor;
    FILE* log = registerLogFile;

    // A global added to the members above must be added here and in setDriverDefaults too, or its
    // value leaks from one test into the next.
    void restore() const {
        stitching_enable = enable;
        stitching_motion_enable = motion;
        stitching_motion_thr = motionThr;
        stitching_VS_dark_thr = darkThr;
        ls_extend_bit = lsExt;
        vs_extend_bit = vsExt;
        base_frame = base;
        stitchingBlackLevel = black;
        registerLogOn = logOn;
        transLStart = lStart;
        transLEnd = lEnd;
        transVSStart = vsStart;
        transVSEnd = vsEnd;
        transVSStart2 = vsStart2;
        transVSEnd2 = vsEnd2;
        stitchingVsNormFactor = norm;
        registerLogFile = log;
    }
};

// The driver's defaults for the STITCHING and BLS sections, stitching enabled.
void setDriverDefaults() {
    stitching_enable = 1;
    stitching_motion_enable = 0;
    stitching_motion_thr = 0;
    stitching_VS_dark_thr = 0;
    // -1 lets the set-up derive the extension bits from the ratios, where 0 would be a configured
    // extension of no bits.
    ls_extend_bit = -1;
    vs_extend_bit = -1;
    base_frame = 0;
    stitchingBlackLevel = 0;
    transLStart = 0.2;
    transLEnd = 0.9;
    transVSStart = 0.95;
    transVSEnd = 1.0;
    transVSStart2 = 0.0;
    transVSEnd2 = 0.1;
    stitchingVsNormFactor = 0.0;
    registerLogOn = 0;
    registerLogFile = nullptr;
}

// The exposures are kept as bytes, in the order long, short, very short.
struct Frame {
    int32_t width, height;
    std::vector<uint8_t> exposure[kHdrExposureCount];
};

// Every sample of an exposure has the same value, so neighbours, borders and frame size cannot
// change the result, and the expected numbers can be worked out for a single pixel.
Frame flatFrame(int32_t width, int32_t height, uint16_t l, uint16_t s, uint16_t vs) {
    // Widened before the multiplication, so the product is not formed in 32 bits.
    const size_t n = static_cast<size_t>(width) * height;
    return {width, height,
            {sampleBytes16(std::vector<uint16_t>(n, l)), sampleBytes16(std::vector<uint16_t>(n, s)),
             sampleBytes16(std::vector<uint16_t>(n, vs))}};
}

// output holds just the words of the frame. wroteFrame tells a refused run from one that wrote a
// frame of zeros.
struct Stitched {
    std::vector<uint32_t> output;
    std::string console;
    bool wroteFrame = false;
};

// Each test gets a register record fresh from reset and the driver's default settings. A test
// changes globals and registers first and then calls run, which reads them through HdrCombine2.
class StitchingTest : public ::testing::Test {
protected:
    void SetUp() override { setDriverDefaults(); }
    void TearDown() override { saved_.restore(); }

    void set(uint32_t address, uint32_t value) { storeRegister(*record_, address, static_cast<int32_t>(value)); }
    uint32_t get(uint32_t address) const { return registerBits(*record_, address); }

    // The stitching registers as the driver programs them: ratioLS 0.5, ratioLSVS 2,
    // 16-bit inputs, the enable, the combine mode bits and the exposure layout.
    void program(int enable, int32_t mode, int combineMode = 0, int pattern = 0) {
        set(0x3300, static_cast<uint32_t>(enable & 1) | static_cast<uint32_t>(pattern) << 3 |
                        static_cast<uint32_t>(combineMode) << 9);
        set(0x330C, 0x05050505);
        set(0x334C, 0x20800);
        set(0x3350, 0x20800);
        set(0x336C, static_cast<uint32_t>(mode));
    }

    // Builds a combiner over the frame and runs it once. A size of 0 stands for the true size, so
    // a test states only the buffer it wants to declare too small. outputWords sets the real
    // length of the output and sizes.outputWords the declared one; the two can differ.
    Stitched run(const Frame& frame, HdrBufferSizes sizes = {}, size_t outputWords = 0) {
        const size_t n = static_cast<size_t>(frame.width) * frame.height;
        for (int e = 0; e < kHdrExposureCount; ++e)
            if (sizes.exposureBytes[e] == 0) sizes.exposureBytes[e] = frame.exposure[e].size();
        if (sizes.outputWords == 0) sizes.outputWords = n;
        Stitched r;
        // One word more than the frame can use. It stays at the sentinel unless something writes
        // past the end.
        r.output.assign(std::max(n, outputWords) + 1, kSentinel);
        // The combiner is built inside the lambda too, so lines printed by its constructor would
        // be part of the captured text. The long buffer is passed a second time as the fourth
        // image, which is where mode 3 finds the combined long-short samples.
        r.console = printedBy([&] {
            HdrCombine2 combiner(frame.exposure[0].data(), frame.exposure[1].data(), frame.exposure[2].data(),
                                 frame.exposure[0].data(), frame.width, frame.height, r.output.data(),
                                 record_.get(), sizes);
            // 0 is also the result of the refused runs in this fixture, so the return value says
            // nothing about the output; wroteFrame does.
            EXPECT_EQ(combiner.process(), 0);
            r.wroteFrame = combiner.wroteFrame();
            combiner.release();
        });
        EXPECT_EQ(r.output[std::max(n, outputWords)], kSentinel) << "wrote past the output";
        // Drops the guard word, so that tests can compare the output with a vector of exactly the
        // frame's size.
        r.output.resize(n);
        return r;
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // Initialised when the fixture object is made, which is before SetUp, so it holds the values
    // from outside the test.
    StitchGlobals saved_;
    std::unique_ptr<globalRegiVari> record_ = makeResetRegisterRecord();
};

// expected is the one value that each output word must have. result0 and result1 are the words of
// the registers 0x3384 and 0x3388, each with two grey means: 0x02000400 is 512 << 16 | 1024.
struct ThreeExposureCase {
    const char* name;
    uint16_t l, s, vs;
    int baseFrame, combineMode, motion;
    double vsNormFactor;
    uint32_t expected, result0, result1;
};

// The samples have 16 bits and the worked values 12, so 0x4000 stands for 0x4000 >> 4 = 1024. The
// first row ends with 8192 << 4 = 131072, halved to 65536.
TEST_F(StitchingTest, ThreeExposuresWorkedValues) {
    const ThreeExposureCase cases[] = {
        // 12-bit L 1024, S 512, VS 256 agree with the ratios: LS = 512 at 16 bits (8192);
        // the VS blend keeps LS (weight 1024), 8192 << 4 halved by the VS extension bit.
        // Means: (gL, gS) = (1024, 512), (gS, gVS) = (512, 256).
        {"consistent exposures", 0x4000, 0x2000, 0x1000, 0, 0, 0, 0.0, 65536, 0x02000400, 0x01000200},
        // L 1536: weights 284 (S grey) and 255 (L grey), w = 70:
        // (954 * 196608 + 70 * 131072) >> 14 = 12008, then << 4 >> 1.
        {"long brighter than the ratio", 0x6000, 0x2000, 0x1000, 0, 0, 0, 0.0, 96064, 0x02000600, 0x01000200},
        // Base L, inverted weight 954, LS extension 1: (70 * 262144 + 954 * 393216) >> 15 =
        // 12008; the VS extension is 0: 12008 << 4.
        {"long exposure as base", 0x6000, 0x2000, 0x1000, 1, 0, 0, 0.0, 192128, 0x02000600, 0x01000200},
        // Non-linear VS: LS 65520 is saturated (> 3891 << 4), VS 3072 valid:
        // (512 * (49152 - 1946 * 16) >> 10) * 16 + (65520 << 3) = 144128 + 524160.
        // Every grey lies above 2048: no mean.
        {"non-linear very short", 0xFFFF, 0xFFFF, 0xC000, 0, 1, 0, 0.5, 668288, 0, 0},
        // Motion kernels on agreeing exposures blend like the linear ones.
        {"motion on a static scene", 0x4000, 0x2000, 0x1000, 0, 0, 1, 0.0, 65536, 0x02000400, 0x01000200},
    };
    // The register record is shared by the cases, so each one sets its globals and programs the
    // control word again before it runs.
    for (const ThreeExposureCase& c : cases) {
        SCOPED_TRACE(c.name);
        base_frame = c.baseFrame;
        stitching_motion_enable = c.motion;
        stitching_motion_thr = 1;
        stitchingVsNormFactor = c.vsNormFactor;
        program(1, 0, c.combineMode);
        // A flat frame gives the same samples at every size, down to one pixel.
        for (const auto& size : {std::pair<int32_t, int32_t>{5, 3}, {1, 1}, {2, 7}}) {
            SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
            const Stitched r = run(flatFrame(size.first, size.second, c.l, c.s, c.vs));
            // Compares the border pixels as well. In the 1x1 frame there is no neighbour at all,
            // so the kernels have to make do with the pixel itself.
            EXPECT_EQ(r.output, std::vector<uint32_t>(static_cast<size_t>(size.first) * size.second, c.expected));
            EXPECT_EQ(get(0x3384), c.result0);
            EXPECT_EQ(get(0x3388), c.result1);
            // The line belongs to the linear blend with the short exposure as base. It must be
            // missing with the long base and with the non-linear combine.
            EXPECT_EQ(contains(r.console, "combine VS into LS linearly m_cfg_ratio_lsvs_1 32\n\n"),
                      c.baseFrame == 0 && c.combineMode == 0);
            EXPECT_FALSE(contains(r.console, kRefusal));
        }
    }
}

// Besides the lines of the set-up this covers those around it: the banner in front and the two
// ratio lines behind. The thresholds differ from those in the set-up test because here they are
// decoded from the registers at reset: 0x7FF000 >> 12 = 2047.
TEST_F(StitchingTest, ConsoleLinesOfADefaultFrame) {
    program(1, 0);
    const Stitched r = run(flatFrame(3, 3, 0x4000, 0x2000, 0x1000));
    // Registers at reset: 0x335C and 0x33E0 hold 0x7FF000 (thresholds 2047).
    EXPECT_EQ(r.console,
              "\n\n--------------------------------HDR STITCH V1.3----------------------------------\n\n"
              "\n\n vs_trans_start 0 vs_trans_mul_factor 10240\n\n"
              "ratio LS: 2.000000. ratio VS: 2.000000\n"
              "m_reg_hdr_combine_mode 0 m_cfg_linear_combine_enable 0 m_cfg_vs_valid_thresh 2047 "
              "m_cfg_vs_offset_val 0 m_cfg_long_sat_thresh 2047 m_cfg_linear_transStart 0.200000 "
              "m_cfg_linear_transEnd 0.900000 m_cfg_ls_transStart 0.950000 m_cfg_ls_transEnd 1.000000 "
              "m_cfg_vs_transStart 0.000000 m_cfg_vs_transEnd 0.100000\n"
              "\n\n m_cfg_ext_bit : 0  1, m_cfg_combine_mode : 0 m_cfg_base_frame_selection: 0\n\n"
              "\n\n m_cfg_ratio_ls_0 2048 m_cfg_ratio_ls_1 32\n\n"
              "\n\n m_cfg_ratio_lsvs_0 2048 m_cfg_ratio_lsvs_1 32\n\n"
              "ls ratio2.000000 \n\n"
              "combine VS into LS linearly m_cfg_ratio_lsvs_1 32\n\n");
}

// The lowered pair is written back to the process-wide values, so it also holds for the frames
// after this one. The two checks therefore read the globals and not the output.
TEST_F(StitchingTest, SecondVeryShortTransitionIsLoweredForTheRun) {
    transVSEnd2 = 0.5;
    transVSStart2 = 0.3;
    program(1, 0);
    run(flatFrame(2, 2, 0x4000, 0x2000, 0x1000));
    EXPECT_DOUBLE_EQ(transVSEnd2, 0.2);
    EXPECT_LE(transVSStart2, 0.19);
}

struct TwoExposureCase {
    const char* name;
    int32_t mode;
    uint32_t result0;
};

// With two exposures only the first result register gets means, packed as the darker exposure <<
// 16 | the long one. Mode 5 puts the very short mean, 256, where modes 4 and 6 have the short one,
// 512.
TEST_F(StitchingTest, TwoExposureLayoutsMeasureButAreNotCombined) {
    const TwoExposureCase cases[] = {
        {"mode 3: combined LS in the long buffer, 16 bits", 3, 4096u << 16 | 16384u},
        {"mode 4: long and short", 4, 512u << 16 | 1024u},
        {"mode 5: long and very short", 5, 256u << 16 | 1024u},
        {"mode 6: long and short", 6, 512u << 16 | 1024u},
        {"mode 7: unknown layout", 7, 0},
    };
    for (const TwoExposureCase& c : cases) {
        SCOPED_TRACE(c.name);
        set(0x3388, 0x12345678);
        program(1, c.mode);
        const Stitched r = run(flatFrame(3, 2, 0x4000, 0x2000, 0x1000));
        // In mode 3 the means keep the 16-bit scale: 0x4000 counts as 16384 and 0x1000 as 4096,
        // where the other modes give 1024 and 256.
        EXPECT_EQ(get(0x3384), c.result0);
        // The register was filled before the run, so a 0 here shows that it was written and not
        // merely left alone.
        EXPECT_EQ(get(0x3388), 0u);
        EXPECT_TRUE(contains(r.console, kRefusal));
        EXPECT_EQ(r.output, std::vector<uint32_t>(6, 0)) << "the long-short frame is never filled";
    }
}

// Layout 4 is not combined and leaves a frame of zeros, so each output word is the offset of its
// Bayer position and nothing else.
TEST_F(StitchingTest, OutputOffsetsOfEachBayerPosition) {
    // Without the V1.3 set-up the registers' offsets stay: R 1, Gr 2, Gb 3, B 0xFFF, << 8.
    stitching_enable = 0;
    set(0x33F8, 1u << 16 | 2u);
    set(0x33FC, 3u << 16 | 0xFFFu);
    // Indexed by position: 0 is R, 1 Gr, 2 Gb and 3 B. The 12-bit offsets are moved up to the
    // 20-bit range, so 0xFFF becomes 0xFFF00.
    const uint32_t byPosition[4] = {0x100, 0x200, 0x300, 0xFFF00};
    // The position of a pixel is the pattern XOR its place in the 2x2 cell. With pattern 1 the
    // pixel (0, 0) has 1 ^ 0 = 1, Gr, and the pixel (1, 1) has 1 ^ 3 = 2, Gb.
    for (int pattern = 0; pattern < 4; ++pattern) {
        program(1, 4, 0, pattern);
        const Stitched r = run(flatFrame(3, 3, 0x4000, 0x2000, 0x1000));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(r.output[y * 3 + x], byPosition[pattern ^ ((y & 1) << 1 | (x & 1))])
                    << "pattern " << pattern << " at (" << x << ", " << y << ")";
    }
}

// expBits has one byte per image, the long exposure on top, the short one below it and the
// long-short frame at the bottom. In these tests a code other than 0 means 6 + 2 * code bits: 3 is
// 12, 5 is 16 and 9 is 24.
struct BypassCase {
    const char* name;
    uint32_t expBits;
    int select;
    std::vector<uint16_t> samples;
    std::vector<uint32_t> expected;
};

// A sample is clipped to its depth and then moved to 20 bits. At 12 bits 4096 is clipped to 4095,
// and 4095 << 8 = 0xFFF00; at 24 bits 0xFFFF >> 4 = 0xFFF, and 8 is shifted out to 0. Each pixel
// takes one 16-bit unit, at 20 and 24 bits too.
TEST_F(StitchingTest, BypassCopiesOneExposureTo20Bits) {
    const BypassCase cases[] = {
        {"16-bit long", 0x05050505, 0, {0, 1, 0xFFFF, 0x1234}, {0, 0x10, 0xFFFF0, 0x12340}},
        {"12-bit long clipped", 0x03050505, 0, {0, 4095, 4096, 0xFFFF}, {0, 0xFFF00, 0xFFF00, 0xFFF00}},
        {"20-bit long", 0x07050505, 0, {0xFFFF, 5, 0, 1}, {0xFFFF, 5, 0, 1}},
        // Deeper than 20 bits the samples are scaled down to the 20-bit range.
        {"24-bit long", 0x09050505, 0, {0xFFFF, 0x10, 0, 0x8}, {0xFFF, 1, 0, 0}},
        {"depth 0", 0x00050505, 0, {0xFFFF, 1, 2, 3}, {0, 0, 0, 0}},
        {"12-bit short", 0x05030505, 1, {0x100, 0xFFFF, 1, 0}, {0x10000, 0xFFF00, 0x100, 0}},
        {"very short", 0x05050505, 2, {0x1000, 0xFFFF, 1, 0}, {0x10000, 0xFFFF0, 0x10, 0}},
    };
    for (const BypassCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout 7: nothing is prepared, so only the copied exposure is read.
        program(0, 7);
        set(0x3300, static_cast<uint32_t>(c.select) << 13);
        set(0x330C, c.expBits);
        // The other two exposures hold 0x7777, so copying from the wrong buffer gives values that
        // none of the cases expects.
        Frame frame = flatFrame(2, 2, 0x7777, 0x7777, 0x7777);
        frame.exposure[c.select] = sampleBytes16(c.samples);
        EXPECT_EQ(run(frame).output, c.expected);
    }
}

// Selection 3 names none of the three exposures. Unlike an uncombined layout, which gives zeros,
// this leaves the output buffer untouched.
TEST_F(StitchingTest, BypassWithoutAnExposureLeavesTheOutput) {
    program(0, 0);
    set(0x3300, 3u << 13);
    const Stitched r = run(flatFrame(2, 2, 0x4000, 0x2000, 0x1000));
    EXPECT_TRUE(contains(r.console, kRefusal));
    EXPECT_EQ(r.output, std::vector<uint32_t>(4, kSentinel));
    EXPECT_EQ(get(0x3384), 0x02000400u) << "the means are still measured";
}

// A 3x2 frame needs 6 output words and 12 bytes per 16-bit exposure, so the 5 words and the 11
// bytes below are each just one short.
TEST_F(StitchingTest, RefusesBuffersTooSmallForTheFrame) {
    program(1, 0);
    const Frame frame = flatFrame(3, 2, 0x4000, 0x2000, 0x1000);
    set(0x3384, 0x5A5A);
    struct Case {
        const char* name;
        HdrBufferSizes sizes;
        const char* message;
    };
    const Case cases[] = {
        {"output", {{0, 0, 0}, 5}, "error: HDR stitching: the output buffer holds fewer than 3x2 words"},
        {"short exposure", {{0, 11, 0}, 0}, "error: HDR stitching: the short exposure buffer holds fewer than 3x2"},
    };
    for (const Case& c : cases) {
        // The buffers really have their full size and only the declared sizes are too small, so
        // the refusal has to come from the numbers passed in.
        const Stitched r = run(frame, c.sizes, 6);
        EXPECT_TRUE(contains(r.console, c.message)) << c.name << ": " << r.console;
        EXPECT_EQ(r.output, std::vector<uint32_t>(6, kSentinel)) << c.name;
        // The result register still has the value stored before the loop: a refused frame is not
        // measured either.
        EXPECT_EQ(get(0x3384), 0x5A5Au) << c.name;
    }
    // A 20-bit exposure takes two 16-bit units per sample.
    set(0x330C, 0x07050505);
    // Six samples of two units take 24 bytes, and the exposure has 12. The sizes passed here are
    // the true ones.
    const Stitched wide = run(frame, {}, 6);
    EXPECT_TRUE(contains(wide.console, "error: HDR stitching: the long exposure buffer")) << wide.console;

    // A width of 0 gives empty buffers, and the frame size is what the message names.
    const Stitched empty = run(flatFrame(0, 3, 0, 0, 0));
    EXPECT_TRUE(contains(empty.console, "error: HDR stitching: frame size 0x3 has no samples"));
}

// Both settings are legal register or tuning values as far as storing them goes; they are turned
// down when the frame is processed, before a word is written.
TEST_F(StitchingTest, RefusesSettingsTheKernelsCannotScale) {
    struct Case {
        const char* name;
        uint32_t expBits;
        int lsExtend;
    };
    const Case cases[] = {
        {"22-bit long-short frame", 0x05050508, -1},
        {"extension of 40 bits", 0x05050505, 40},
    };
    for (const Case& c : cases) {
        program(1, 0);
        set(0x330C, c.expBits);
        ls_extend_bit = c.lsExtend;
        const Stitched r = run(flatFrame(2, 2, 0x4000, 0x2000, 0x1000));
        EXPECT_TRUE(contains(r.console, "error: HDR stitching:")) << c.name;
        // No frame at all, rather than a black one: the run then ends refused.
        EXPECT_FALSE(r.wroteFrame) << c.name;
        EXPECT_EQ(r.output, std::vector<uint32_t>(4, kSentinel)) << c.name;
    }
    // The bypass needs no long-short depth.
    program(0, 0);
    set(0x330C, 0x05050508);
    // Code 8 for the long-short frame is set again and ls_extend_bit still holds 40 from the last
    // case, yet the copy goes through: 0x1000 << 4 = 0x10000.
    EXPECT_EQ(run(flatFrame(2, 2, 0x1000, 0, 0)).output, std::vector<uint32_t>(4, 0x10000));
}

TEST_F(StitchingTest, RegisterLogLinesWhenTheLogIsOpen) {
    program(1, 0);
    std::FILE* log = std::tmpfile();
    registerLogFile = log;
    registerLogOn = 1;
    run(flatFrame(2, 3, 0x4000, 0x2000, 0x1000));
    // The file stays open for the second run and only the switch is off. The line count below
    // shows that the switch alone stops the log.
    registerLogOn = 0;
    run(flatFrame(2, 3, 0x4000, 0x2000, 0x1000));
    std::rewind(log);
    std::vector<std::string> lines;
    // A log line has 20 characters with its line feed, so each call of fgets reads one whole line
    // and the vector's size is the number of lines.
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, log)) lines.push_back(buffer);
    std::fclose(log);
    // Cleared along with the close, so that the global does not go on pointing at a closed stream.
    registerLogFile = nullptr;
    ASSERT_EQ(lines.size(), 36u) << "one frame logged";
    EXPECT_EQ(lines[0], "0 00003300 00080001\n");  // enable and the white balance of the set-up
    EXPECT_EQ(lines[16], "0 00003354 05b700cd\n");  // slope 1463, start 205
    EXPECT_EQ(lines[35], "0 00003368 00000002\n");  // (3 + 50) * 15 * 0.003 = 2.385
}

// Random settings, registers and samples go through the three-exposure layouts 0 to 2, with one
// property to hold: no output word above 0xFFFFF. The sentinel is larger than that, so a word left
// unwritten fails as well.
TEST_F(StitchingTest, OutputStaysIn20BitsForAnySettings) {
    // The fixed seed makes the trials repeat from run to run. The distribution is left to the
    // standard library, so another library may draw other numbers.
    std::mt19937 random(7);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Puts back the values that the lines below do not draw, and the second transition's end,
        // which the set-up may have lowered in the trial before.
        setDriverDefaults();
        stitching_enable = pick(0, 3) != 0;
        base_frame = pick(0, 1);
        stitching_motion_enable = pick(0, 1);
        stitching_motion_thr = pick(0, 3);
        stitching_VS_dark_thr = pick(0, 4096);
        // Both ends are included: -1 takes the derived extension, 0 to 4 a configured one.
        ls_extend_bit = pick(-1, 4);
        vs_extend_bit = pick(-1, 4);
        stitchingBlackLevel = pick(0, 300);
        stitchingVsNormFactor = pick(0, 3000) / 1000.0;
        // Reaches below 0 and past the end of 0.9, so the clamped starts and the replaced
        // transition widths are drawn too.
        transLStart = pick(-100, 1200) / 1000.0;
        transVSStart2 = pick(-100, 300) / 1000.0;
        const int32_t w = pick(1, 9), h = pick(1, 9);
        set(0x3300, static_cast<uint32_t>(pick(0, 0x7FFFF)) | 1u);
        set(0x330C, 0x05050505);
        set(0x334C, static_cast<uint32_t>(pick(0, 0xFFFFFF)));
        set(0x3350, static_cast<uint32_t>(pick(0, 0xFFFFFF)));
        set(0x3354, static_cast<uint32_t>(pick(0, 0x0FFFFFFF)));
        set(0x3358, static_cast<uint32_t>(pick(0, 0x0FFFFFFF)));
        set(0x335C, static_cast<uint32_t>(pick(0, 0x3FFFFFFF)));
        set(0x33E0, static_cast<uint32_t>(pick(0, 0xFFFFFF)));
        set(0x33F8, static_cast<uint32_t>(pick(0, 0x0FFF0FFF)));
        set(0x33FC, static_cast<uint32_t>(pick(0, 0x0FFF0FFF)));
        set(0x336C, static_cast<uint32_t>(pick(0, 2)));
        Frame frame{w, h, {}};
        for (auto& exposure : frame.exposure) {
            std::vector<uint16_t> samples(static_cast<size_t>(w) * h);
            for (uint16_t& s : samples) s = static_cast<uint16_t>(pick(0, 0xFFFF));
            exposure = sampleBytes16(samples);
        }
        for (uint32_t v : run(frame).output) ASSERT_LE(v, 0xFFFFFu);
    }
}

// Runs outside the fixture, on a simulator with its own register record and buffers, so it saves
// and restores the globals itself.
TEST(StitchHdrExposures, StitchesIntoTheFirstExposureBuffer) {
    // Must come before setDriverDefaults, or the defaults would be saved in place of the values
    // from outside.
    const StitchGlobals saved;
    setDriverDefaults();
    IspSim* sim = createIspSim(0, 4096);
    ASSERT_NE(sim, nullptr);
    globalRegiVari& record = *sim->regiVari;
    storeRegister(record, 0x3300, 1);
    storeRegister(record, 0x330C, 0x05050505);
    storeRegister(record, 0x334C, 0x20800);
    storeRegister(record, 0x3350, 0x20800);
    // The samples of the consistent exposures above, so the expected word is 65536 again.
    const uint16_t values[3] = {0x4000, 0x2000, 0x1000};
    for (int e = 0; e < 3; ++e)
        for (int i = 0; i < 15; ++i) std::memcpy(sim->hdrInput[e].data + 2 * i, &values[e], 2);

    // Both calls run inside the capture. The refused one is checked by its return value here and
    // by its message after the lambda.
    const std::string console = printedBy([&] {
        EXPECT_TRUE(stitchHdrExposures(*sim, 5, 3));
        // 4096-byte buffers hold 1024 words: 33 x 32 does not fit.
        EXPECT_FALSE(stitchHdrExposures(*sim, 33, 32));
    });
    EXPECT_NE(console.find("error: HDR stitching: a 33x32 frame does not fit"), std::string::npos);

    // The stitched frame is in the acquisition buffer and again in the first exposure buffer, as
    // 32-bit words. There it replaces the 16-bit input: 15 words take 60 bytes where the samples
    // took 30.
    for (int i = 0; i < 15; ++i) {
        uint32_t stitched, copied;
        // Copied out byte by byte, because the buffers are addressed as bytes and need not be read
        // through a 32-bit pointer.
        std::memcpy(&stitched, sim->acqBuffer.data + 4 * i, 4);
        std::memcpy(&copied, sim->hdrInput[0].data + 4 * i, 4);
        EXPECT_EQ(stitched, 65536u) << i;
        EXPECT_EQ(copied, 65536u) << i;
    }
    destroyIspSim(sim);
    saved.restore();
}

}  // namespace
}  // namespace algmod
