// HDR stitching routines both builds share: register decoding, black level and white
// balance per Bayer position, grey planes at odd sizes, exposure means, black-level restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "driver/shared/register_file.h"
#include "isp_core/common/bayer.h"
#include "hdr_probe.h"

namespace algmod {
namespace {

using Plane = std::vector<int32_t>;

// Each test gets its own fixture object and so its own register record, which means registers
// written in one test cannot leak into the next. Tests either write registers and call
// decodeRegisters, or skip the decoding and set fields directly through config().
class HdrCoreTest : public ::testing::Test {
protected:
    // A probe over a frame of width x height with no buffers (the routines take planes).
    std::unique_ptr<HdrProbe> probe(int32_t width, int32_t height) {
        // The record is passed as a raw pointer while record_ keeps ownership, so a probe has to
        // be gone before the fixture is. The tests ensure this by holding their probes in local
        // variables.
        return std::make_unique<HdrProbe>(nullptr, nullptr, nullptr, nullptr, width, height, nullptr, record_.get(),
                                          HdrBufferSizes{});
    }
    // The cast keeps the bit pattern, so words with bit 31 set, such as 0xFFF00000, can be written
    // as plain unsigned literals.
    void set(uint32_t address, uint32_t value) { storeRegister(*record_, address, static_cast<int32_t>(value)); }

    std::unique_ptr<globalRegiVari> record_ = makeResetRegisterRecord();
};

// The pointer to member lets one loop compare fields that have nothing in common but their type;
// the name identifies the failing row.
struct FieldCase {
    const char* name;
    int32_t HdrCombineConfig::*member;
    int32_t expected;
};

// Bits next to the tested fields are set on purpose, so a mask that is too wide fails. In
// 0xFF1D464D the weights are 0x1D = 29, 0x46 = 70 and 0x4D = 77, and the top byte must not show up
// in any of them. In 0x9A7FF123 the fields from the bottom are 0x123 and 0x7FF (12 bits each),
// then the nibbles 0xA and 9.
TEST_F(HdrCoreTest, DecodesEveryFieldAtItsBits) {
    set(0x3300, 0xFFF00000u | 1u | 1u << 2 | 2u << 3 | 1u << 5 | 3u << 9 | 1u << 11 | 1u << 12 | 2u << 13 | 1u << 19);
    set(0x330C, 0x07050300);
    set(0x3310, 0xFF1D464D);
    set(0x334C, 0xFF020800);
    set(0x3350, 0x00ABC123);
    set(0x3354, 0xF0CD1234);
    set(0x3358, 0x0FFF8000);
    set(0x335C, 0x9A7FF123);
    set(0x336C, 0xFFFFFFFF);
    set(0x3380, 5);
    set(0x33E0, 0x0ABCD1FF);
    auto p = probe(2, 2);
    p->decodeRegisters();
    const HdrCombineConfig& c = p->config();
    // Most rows are masked fields and come out non-negative. The whole-register row has no mask,
    // so 0xFFFFFFFF is read as the signed value -1.
    const FieldCase cases[] = {
        {"enable", &HdrCombineConfig::m_cfg_enable, 1},
        {"bit 1", &HdrCombineConfig::m_cfg_ctrl_bit1, 0},
        {"bit 2", &HdrCombineConfig::m_cfg_ctrl_bit2, 1},
        {"pattern", &HdrCombineConfig::m_cfg_bayer_pattern, 2},
        {"bit 5", &HdrCombineConfig::m_cfg_ctrl_bit5, 1},
        {"bit 6", &HdrCombineConfig::m_cfg_ctrl_bit6, 0},
        {"combine mode", &HdrCombineConfig::m_cfg_combine_mode, 3},
        {"base frame", &HdrCombineConfig::m_cfg_base_frame_selection, 1},
        {"linear combine", &HdrCombineConfig::m_cfg_linear_combine_enable, 1},
        {"bypass select", &HdrCombineConfig::m_cfg_bypass_select, 2},
        {"wb enable", &HdrCombineConfig::m_cfg_wb_enable, 1},
        {"L code", &HdrCombineConfig::m_cfg_exp_bits_l, 7},
        {"S code", &HdrCombineConfig::m_cfg_exp_bits_s, 5},
        {"VS code", &HdrCombineConfig::m_cfg_exp_bits_vs, 3},
        {"LS code", &HdrCombineConfig::m_cfg_exp_bits_ls, 0},
        {"grey max", &HdrCombineConfig::m_cfg_grey_weight_max, 77},
        {"grey mid", &HdrCombineConfig::m_cfg_grey_weight_mid, 70},
        {"grey min", &HdrCombineConfig::m_cfg_grey_weight_min, 29},
        {"ratio ls 0", &HdrCombineConfig::m_cfg_ratio_ls_0, 2048},
        {"ratio ls 1", &HdrCombineConfig::m_cfg_ratio_ls_1, 32},
        {"ratio lsvs 0", &HdrCombineConfig::m_cfg_ratio_lsvs_0, 0x123},
        {"ratio lsvs 1", &HdrCombineConfig::m_cfg_ratio_lsvs_1, 0xABC},
        {"ls start", &HdrCombineConfig::m_cfg_ls_trans_start, 0x0CD},
        {"ls mul", &HdrCombineConfig::m_cfg_ls_trans_mul, 0x1234},
        {"lsvs start", &HdrCombineConfig::m_cfg_lsvs_trans_start, 0xFFF},
        {"lsvs mul", &HdrCombineConfig::m_cfg_lsvs_trans_mul, 0x8000},
        {"vs offset", &HdrCombineConfig::m_cfg_vs_offset_val, 0x123},
        {"vs valid", &HdrCombineConfig::m_cfg_vs_valid_thresh, 0x7FF},
        {"VS extension", &HdrCombineConfig::m_cfg_ext_bit_vs, 0xA},
        {"LS extension", &HdrCombineConfig::m_cfg_ext_bit_ls, 9},
        {"mode (whole register)", &HdrCombineConfig::m_reg_hdr_combine_mode, -1},
        {"curve offset", &HdrCombineConfig::m_cfg_curve_offset, 5},
        {"vs add gain", &HdrCombineConfig::m_cfg_vs_add_gain, 0x1FF},
        {"long saturation", &HdrCombineConfig::m_cfg_long_sat_thresh, 0xBCD},
    };
    for (const FieldCase& f : cases) EXPECT_EQ(c.*(f.member), f.expected) << f.name;
    // Exposure codes are not depths themselves: codes 7, 5 and 3 become 20, 16 and 12 bits. Code 0
    // becomes depth 0, the value at which the plane routines tested below leave their output
    // untouched.
    const HdrDepths depths = hdrDepthsOf(c);
    EXPECT_EQ(depths.exposure[kHdrLong], 20);
    EXPECT_EQ(depths.exposure[kHdrShort], 16);
    EXPECT_EQ(depths.exposure[kHdrVeryShort], 12);
    EXPECT_EQ(depths.ls, 0);
}

TEST_F(HdrCoreTest, DecodesThePerColourTablesAndTheCurve) {
    // Twelve consecutive registers hold four levels for each exposure, in the order long, short,
    // very short. The loop must run first, because the next line overwrites its last entry.
    for (uint32_t i = 0; i < 12; ++i) set(0x3314 + 4 * i, 100 + i);
    set(0x3314 + 4 * 11, 0xFFFFFFF0);  // VS blue: a whole signed register
    set(0x33C8, 300u << 16 | 200u);      // L: Gr, Gb
    set(0x33CC, 400u << 16 | 100u);      // L: R, B
    set(0x33D8, 0xFC00FC00u | 1u << 16 | 2u);  // VS: bits beside the 10-bit fields ignored
    set(0x33DC, 3u << 16 | 4u);
    set(0x33F8, 0x0111F222);
    set(0x33FC, 0x03330444);
    set(0x33B4, 3u << 20 | 2u << 10 | 1u);
    set(0x33C4, 0xC0000000u | 15u << 20 | 14u << 10 | 13u);
    auto p = probe(2, 2);
    p->decodeRegisters();
    const HdrCombineConfig& c = p->config();
    // Register i of the run lands in exposure i / 4, colour i % 4: register 6 holds 106 and is the
    // third level of the short exposure. The last one, 0xFFFFFFF0, stays signed and reads as -16.
    EXPECT_EQ(c.m_cfg_black_level[kHdrLong], (HdrPhaseValues{100, 101, 102, 103}));
    EXPECT_EQ(c.m_cfg_black_level[kHdrShort], (HdrPhaseValues{104, 105, 106, 107}));
    EXPECT_EQ(c.m_cfg_black_level[kHdrVeryShort], (HdrPhaseValues{108, 109, 110, -16}));
    // Gains in colour order R, Gr, Gb, B.
    EXPECT_EQ(c.m_cfg_awb_gain[kHdrLong], (HdrPhaseValues{400, 300, 200, 100}));
    EXPECT_EQ(c.m_cfg_awb_gain[kHdrShort], (HdrPhaseValues{256, 256, 256, 256})) << "reset value 0x1000100";
    // The gain registers are not in array order: the first word holds Gr above Gb, the second R
    // above B. The written 1, 2, 3, 4 therefore come out as 3, 1, 2, 4. The 0xFC00 in each half
    // lies above the 10-bit field and must vanish.
    EXPECT_EQ(c.m_cfg_awb_gain[kHdrVeryShort], (HdrPhaseValues{3, 1, 2, 4}));
    // Unlike the gains, the offsets are packed in array order, high half first. They are 12 bits
    // wide, so the F in 0x0111F222 is dropped and 0x222 remains.
    EXPECT_EQ(c.m_cfg_out_offset, (HdrPhaseValues{0x111, 0x222, 0x333, 0x444}));
    // Each curve register carries three 10-bit points, lowest bits first, starting with point 1 at
    // 0x33B4. 0x33C4 is four registers further on and so holds points 13 to 15; its two top bits
    // are ignored. Point 0 is 1023 although none of the words written here contains it.
    EXPECT_EQ(c.m_cfg_curve_points[0], 1023);
    EXPECT_EQ(c.m_cfg_curve_points[1], 1);
    EXPECT_EQ(c.m_cfg_curve_points[2], 2);
    EXPECT_EQ(c.m_cfg_curve_points[3], 3);
    EXPECT_EQ(c.m_cfg_curve_points[13], 13);
    EXPECT_EQ(c.m_cfg_curve_points[15], 15);
}

// ---- subtractBlackLevel ----

// Expected 3x3 plane: value minus the level of each sample's colour position.
Plane minusLevels(int32_t value, int pattern, const HdrPhaseValues& levels) {
    Plane plane;
    // Row parity gives bit 1 and column parity bit 0 of the cell position, and XOR with the
    // pattern turns that into the colour index. For pattern 2 at x = 1, y = 0 this is 2 ^ 1 = 3,
    // blue, so 256 - 40 = 216.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) plane.push_back(value - levels[(pattern ^ ((y & 1) << 1 | (x & 1)))]);
    return plane;
}

TEST_F(HdrCoreTest, SubtractsTheBlackLevelOfEachBayerPosition) {
    const HdrPhaseValues levels = {10, 20, 30, 40};  // R, Gr, Gb, B
    // All nine samples are equal, so every difference in the output comes from the level chosen.
    // The odd 3x3 size also makes the pattern restart on a third row and column.
    const std::vector<uint8_t> input = sampleBytes16(std::vector<uint16_t>(9, 0x1000));
    // Pattern 0 is R Gr / Gb B; each pattern code flips the phases of the first cell.
    const Plane expected[4] = {
        {246, 236, 246, 226, 216, 226, 246, 236, 246},  // R  Gr R / Gb B Gb / R Gr R
        {236, 246, 236, 216, 226, 216, 236, 246, 236},  // Gr R Gr / B Gb B
        {226, 216, 226, 246, 236, 246, 226, 216, 226},  // Gb B Gb / R Gr R
        {216, 226, 216, 236, 246, 236, 216, 226, 216},  // B Gb B / Gr R Gr
    };
    // Each pattern is checked against both the hand-written table and the XOR formula, so a
    // mistake in one of them cannot hide behind the other.
    for (int pattern = 0; pattern < 4; ++pattern) {
        auto p = probe(3, 3);
        p->config().m_cfg_bayer_pattern = pattern;
        Plane plane(9, -1);
        // 16-bit samples to 12 bits: 0x1000 >> 4 = 256.
        p->subtractBlackLevel(input.data(), plane.data(), 16, 12, levels);
        EXPECT_EQ(plane, expected[pattern]) << "pattern " << pattern;
        EXPECT_EQ(plane, minusLevels(256, pattern, levels)) << "pattern " << pattern;
    }
}

// The input is raw bytes because the depth decides how many bytes make up one sample as well as
// how far it is shifted.
struct SampleWidthCase {
    const char* name;
    std::vector<uint8_t> input;
    int depth;
    Plane expected;
};

TEST_F(HdrCoreTest, ReadsSamplesAtTheWidthOfTheirDepth) {
    const HdrPhaseValues levels = {1, 1, 1, 1};
    // A level of 1 everywhere shows that the result may go below zero: a sample of 0 gives -1.
    // Nothing limits the top to 12 bits either: 0xFFC0FFC0 >> 8 stays 0xFFC0FF before the level is
    // taken off.
    const SampleWidthCase cases[] = {
        // 8 bits: one byte per sample, shifted by (8 - 12) mod 32 = 28, so every sample is 0.
        {"8 bits", {0xFF, 0x10, 0x20}, 8, {-1, -1, -1}},
        {"12 bits", sampleBytes16({4095, 0, 100}), 12, {4094, -1, 99}},
        // 16 bits: >> 4.
        {"16 bits", sampleBytes16({0xFFFF, 0x0010, 0x1234}), 16, {4094, 0, 0x123 - 1}},
        // 20 bits: two 16-bit units per sample, read as one word (low unit first) >> 8.
        {"20 bits", sampleBytes32({0xFFC0FFC0u, 0x00010000u, 0x00000100u}), 20, {0xFFC0FF - 1, 0xFF, 0}},
    };
    for (const SampleWidthCase& c : cases) {
        auto p = probe(3, 1);
        Plane plane(3, -7);
        p->subtractBlackLevel(c.input.data(), plane.data(), c.depth, 12, levels);
        EXPECT_EQ(plane, c.expected) << c.name;
    }
    auto p = probe(3, 1);
    // The prefill of -7 is not a result of any case above, so a single written sample would be
    // noticed.
    Plane untouched(3, -7);
    p->subtractBlackLevel(cases[1].input.data(), untouched.data(), 0, 12, levels);
    EXPECT_EQ(untouched, Plane(3, -7)) << "depth 0 writes nothing";
}

// ---- applyWhiteBalance ----

TEST_F(HdrCoreTest, WhiteBalanceGainOfEachBayerPositionRoundedAndClamped) {
    auto p = probe(2, 2);
    p->config().m_cfg_wb_enable = 1;
    p->config().m_cfg_bayer_pattern = bayer::kBlue;  // B Gb / Gr R
    const HdrPhaseValues gains = {384, 256, 512, 128};  // R 1.5, Gr 1.0, Gb 2.0, B 0.5
    // (gain * v + 128) >> 8 (arithmetic), clamped to +-4095.
    Plane plane = {3, 3, 3000, -3};
    p->applyWhiteBalance(plane.data(), 12, gains);
    EXPECT_EQ(plane, (Plane{(128 * 3 + 128) >> 8, 6, 3000, (384 * -3 + 128) >> 8}));
    // -3 times 1.5 is -4.5. With the rounding term, -1152 + 128 = -1024, and the shift gives
    // exactly -4, so halves round upwards for negative samples too.
    EXPECT_EQ(plane[3], -4);

    // Every pattern: gains 1.0 (R), 2.0 (Gr), 0.5 (Gb), 1.5 (B) on 100.
    const int32_t byPosition[4] = {100, 200, 50, 150};
    for (int pattern = 0; pattern < 4; ++pattern) {
        p->config().m_cfg_bayer_pattern = pattern;
        Plane flat(4, 100);
        p->applyWhiteBalance(flat.data(), 12, {256, 512, 128, 384});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flat[i], byPosition[pattern ^ ((i / 2) << 1 | (i % 2))]) << "pattern " << pattern << ", " << i;
    }

    // A gain of 512 doubles the sample: 4000 becomes 8000 and is held at 2^12 - 1 = 4095. The
    // limit is symmetric, so -8000 becomes -4095 rather than 0.
    Plane clipped = {4000, 4000, -4000, 4000};
    p->config().m_cfg_bayer_pattern = bayer::kRed;  // R Gr / Gb B
    p->applyWhiteBalance(clipped.data(), 12, {512, 512, 512, 512});
    EXPECT_EQ(clipped, (Plane{4095, 4095, -4095, 4095}));

    Plane unchanged = {5, 6, 7, 8};
    // White balance is still enabled here, so depth 0 alone must stop the routine. The second call
    // restores the depth and tests the enable flag by itself.
    p->applyWhiteBalance(unchanged.data(), 0, gains);
    EXPECT_EQ(unchanged, (Plane{5, 6, 7, 8})) << "depth 0";
    p->config().m_cfg_wb_enable = 0;
    p->applyWhiteBalance(unchanged.data(), 12, gains);
    EXPECT_EQ(unchanged, (Plane{5, 6, 7, 8})) << "white balance disabled";
}

// ---- makeGreyImage ----

// The grey plane the simple way: gather the cell by the rule, sort, weigh.
Plane naiveGrey(const Plane& in, int w, int h, int depth, int shift) {
    Plane out;
    // Sums and limits are 64-bit so that this reference cannot overflow at the larger depths.
    const int64_t limit = (int64_t{1} << depth) - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The last column and row have no right or lower neighbour and reuse the cell before
            // them: at w = 5, x = 4 takes columns 3 and 4, just as x = 3 does. With w = 1, both
            // column indices become 0 and the sample is counted twice.
            const int cx = std::max(0, x == w - 1 ? w - 2 : x);
            const int cy = std::max(0, y == h - 1 ? h - 2 : y);
            const int cx1 = std::min(cx + 1, w - 1);
            const int cy1 = std::min(cy + 1, h - 1);
            std::vector<int64_t> s = {in[cy * w + cx], in[cy * w + cx1], in[cy1 * w + cx], in[cy1 * w + cx1]};
            std::sort(s.begin(), s.end());
            // The two middle samples share one weight, so the weights add up to 2 * 75 + 29 + 77 =
            // 256 and the shift by 8 keeps the scale. A shift of 1 leaves one bit more, doubling
            // the grey.
            const int64_t g = (75 * (s[1] + s[2]) + 29 * s[0] + 77 * s[3]) >> (8 - shift);
            out.push_back(static_cast<int32_t>(std::clamp(g, -limit, limit)));
        }
    return out;
}

TEST_F(HdrCoreTest, GreyOfTheSortedCellAtOddSizes) {
    struct Size {
        int w, h, depth, shift;
    };
    // The sizes cover single columns and rows as well as odd edges on either axis. The 16-bit case
    // tests the extra shift. The 8-bit case tests the clamp: its first cell weighs out at 1255 and
    // is held at 255.
    for (const Size s : {Size{1, 1, 12, 0}, Size{1, 4, 12, 0}, Size{5, 1, 12, 0}, Size{3, 3, 12, 0},
                         Size{5, 4, 12, 0}, Size{4, 3, 16, 1}, Size{3, 2, 8, 0}}) {
        Plane in;
        // The values run from -200 to at most 3895 and wrap after a few samples, so cells are
        // unsorted in places and include negative samples.
        for (int i = 0; i < s.w * s.h; ++i) in.push_back((i * 613) % 4096 - 200);
        auto p = probe(s.w, s.h);
        p->config().m_cfg_grey_weight_max = 77;
        p->config().m_cfg_grey_weight_mid = 75;
        p->config().m_cfg_grey_weight_min = 29;
        Plane grey(in.size(), 0);
        p->makeGreyImage(in.data(), grey.data(), s.depth, s.shift);
        EXPECT_EQ(grey, naiveGrey(in, s.w, s.h, s.depth, s.shift)) << s.w << "x" << s.h;
    }
}

TEST_F(HdrCoreTest, GreyWorkedCell) {
    // Cell {10, 40 / 20, 30} sorted 10, 20, 30, 40: (75 * 50 + 29 * 10 + 77 * 40) >> 8 = 27.
    auto p = probe(2, 2);
    p->config().m_cfg_grey_weight_max = 77;
    p->config().m_cfg_grey_weight_mid = 75;
    p->config().m_cfg_grey_weight_min = 29;
    // The cell is given out of order, so weighting by position instead of rank would give another
    // result. The sum is 7120, and 7120 / 256 = 27.8 is cut to 27, not rounded.
    const Plane in = {10, 40, 20, 30};
    Plane grey(4, -1);
    p->makeGreyImage(in.data(), grey.data(), 12, 0);
    EXPECT_EQ(grey, Plane(4, 27)) << "every pixel of a 2x2 frame uses the one cell";
    Plane untouched(4, -1);
    p->makeGreyImage(in.data(), untouched.data(), 0, 0);
    EXPECT_EQ(untouched, Plane(4, -1)) << "depth 0";
}

// ---- estimateExposureMeans ----

TEST_F(HdrCoreTest, MeansOverTheMidGreyRangeOfA) {
    auto p = probe(3, 2);
    // 12-bit A qualifies in [204, 2048]: 203 and 2049 do not.
    const Plane a = {203, 204, 2048, 2049, 1000, 5000};
    // A alone decides which pairs count, and B is taken at the same indices. The 1000s in B sit
    // beside A values out of range and must not enter its mean, which is 61 / 3 = 20, truncated.
    const Plane b = {1, 10, 20, 1000, 31, 1000};
    EXPECT_EQ(p->estimateExposureMeans(a.data(), b.data(), 12, 12),
              (std::pair<int32_t, int32_t>{(204 + 2048 + 1000) / 3, (10 + 20 + 31) / 3}));
    // A at 16 bits, B at 12: B is aligned up by 4, the range is [51, 512] << 6.
    const Plane a16 = {3263, 3264, 32768, 32769, 0, 0};
    EXPECT_EQ(p->estimateExposureMeans(a16.data(), b.data(), 16, 12),
              (std::pair<int32_t, int32_t>{(3264 + 32768) / 2, (10 + 20) * 16 / 2}));
    // No sample of A qualifies, so both sums have a count of zero; the result must be a pair of
    // zeros rather than a division by zero.
    const Plane dark = {0, 100, 203, -5, 2049, 4095};
    EXPECT_EQ(p->estimateExposureMeans(dark.data(), b.data(), 12, 12), (std::pair<int32_t, int32_t>{0, 0}));
}

// ---- addBlackLevel ----

TEST_F(HdrCoreTest, AddBlackLevelClipsAtTheRedLevelForEveryPosition) {
    // Both calls work in place, so the second starts from the clipped plane. The clip loses
    // information: -150 + 100 = -50 becomes 0, and subtracting 100 again yields -100, not -150.
    // Likewise 5000 in the blue position is cut to 4195 and returns as 3795.
    auto p = probe(2, 2);
    p->config().m_cfg_bayer_pattern = bayer::kRed;
    const HdrPhaseValues levels = {100, 200, 300, 400};
    // Added and clipped to [0, 100 + 4095]; then subtracted without a clip.
    Plane plane = {-150, 4000, 3900, 5000};
    p->addBlackLevel(plane.data(), 12, levels, 1, 1);
    EXPECT_EQ(plane, (Plane{0, 4195, 4195, 4195}));
    p->addBlackLevel(plane.data(), 12, levels, 0, 0);
    EXPECT_EQ(plane, (Plane{-100, 3995, 3895, 3795}));
    // The flags are those of the first, adding call, so only depth 0 can explain that the plane
    // stays as it was.
    p->addBlackLevel(plane.data(), 0, levels, 1, 1);
    EXPECT_EQ(plane, (Plane{-100, 3995, 3895, 3795})) << "depth 0";
}

}  // namespace
}  // namespace algmod
