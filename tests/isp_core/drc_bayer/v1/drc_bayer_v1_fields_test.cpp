// Earlier Bayer tone mapping: the WDR3 register fields as the stage decodes them from the
// firmware's words, and packed back.
#include <gtest/gtest.h>

#include "calib/wdr3_layout.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer_fields.h"

namespace algmod::v1 {
namespace {

// Builds the register image by running the firmware's own layout and word list for a frame size
// and storing each word at its offset from 0x3500, so 0x3504 lands in words[1]. Words the list
// does not name stay 0. The layout check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value.
drcbayer::Wdr3RegisterWords firmwareWords(uint32_t width, uint32_t height) {
    wdr3::Wdr3BlockLayout layout{};
    EXPECT_TRUE(wdr3::computeBlockLayout(width, height, &layout));
    drcbayer::Wdr3RegisterWords words{};
    for (const wdr3::RegisterWord& w :
         wdr3::programmedRegisterWords(1, layout, wdr3::programmedParameters(), wdr3::wdr3Tables()))
        words[(w.address - 0x3500) / 4] = w.value;
    return words;
}

TEST(DrcBayerV1Fields, FirmwareWordsDecodeToItsLayoutAndTables) {
    // 1920 / 32 gives blocks 60 wide with nothing left over, and 1080 / 32 gives 33 with 24 rows
    // left. The expected fields follow from that: 1048576 / (60 * 33) = 529 and 1048576 / 60 =
    // 17476, both rounded down.
    const Wdr3StageParams p = decodeWdr3Params(firmwareWords(1920, 1080));
    EXPECT_EQ(p.enable, 1);
    EXPECT_EQ(p.luminanceShift, 7);
    EXPECT_EQ(p.outputShift, 0);
    EXPECT_EQ(p.blockWidth, 60);
    EXPECT_EQ(p.blockHeight, 33);
    EXPECT_EQ(p.areaFactor, 529);
    EXPECT_EQ(p.sigmaWidth, 17476);
    EXPECT_EQ(p.sigmaHeight, 1048576 / 33);
    EXPECT_EQ(p.sigmaValue, 1025);
    const int32_t weights[4] = {16, 5, 5, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.weights[i], weights[i]);
    EXPECT_EQ(p.strength, 128);
    EXPECT_EQ(p.localStrength, 128);
    EXPECT_EQ(p.globalStrength, 128);
    EXPECT_EQ(p.maxGain, 16);
    EXPECT_EQ(p.baseMerge, 127);
    EXPECT_EQ(p.baseAdjust, 127);
    EXPECT_EQ(p.slopeMerge, 128);
    EXPECT_EQ(p.slopeAdjust, 128);
    EXPECT_EQ(p.slopeEntropy, 204);
    EXPECT_EQ(p.baseEntropy, 716);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(p.widthFlags[i], 0) << i;
        // The 24 leftover rows go one each to the first 24 block rows.
        EXPECT_EQ(p.heightFlags[i], i < 24 ? 1 : 0) << i;
    }
    // Every table as the firmware lists it.
    const struct {
        const char* name;
        // A reference into p, so p has to outlive this list.
        const Wdr3Lut& got;
        Wdr3Lut expected;
    } tables[] = {
        {"histogram", p.histogram, {0, 4, 8, 16, 32, 64, 96, 128, 192, 256, 384, 512, 768, 1023}},
        {"shift", p.shift, {0, 2, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8}},
        {"entropy", p.entropy, {0, 22, 39, 67, 111, 177, 227, 266, 321, 355, 377, 355, 221, 0}},
        {"invert linear", p.invertLinear, {4092, 1023, 511, 255, 127, 63, 42, 31, 21, 15, 10, 7, 5, 4}},
        {"invert curve", p.invertCurve, {512, 512, 512, 512, 512, 512, 533, 800, 1333, 1720, 1813, 1900, 1306, 1024}},
        {"gamma pre", p.gammaPre, {0, 24, 37, 55, 80, 119, 153, 187, 250, 312, 433, 553, 789, 1023}},
        {"gamma up", p.gammaUp, {0, 184, 277, 370, 464, 559, 617, 659, 719, 763, 830, 881, 961, 1023}},
        {"gamma down", p.gammaDown, {0, 0, 0, 0, 1, 4, 9, 16, 36, 64, 144, 256, 576, 1023}},
        {"distance", p.distance, {64, 64, 63, 63, 62, 60, 58, 56, 52, 48, 40, 32, 16, 0}},
        {"difference", p.difference, {64, 59, 57, 54, 51, 46, 42, 39, 34, 30, 23, 17, 8, 0}},
    };
    for (const auto& t : tables) EXPECT_EQ(t.got, t.expected) << t.name;
}

TEST(DrcBayerV1Fields, PackedBackTheWordsAreUnchanged) {
    drcbayer::Wdr3RegisterWords words = firmwareWords(4096, 3072);
    // Non-zero patterns, so that an encoder which cleared these words would fail the comparison.
    words[13] = 0x12345678;  // the statistics words are carried over, not decoded
    words[14] = 0x9ABCDEF0;
    // The field starts at bit 6. The OR gives exactly 21 only while the firmware leaves these bits
    // at 0.
    words[1] |= 21u << 6;  // an output shift
    // The words go in twice: once to be decoded, and once as the base that supplies the bits no
    // field holds.
    EXPECT_EQ(encodeWdr3Params(decodeWdr3Params(words), words), words);
}

}  // namespace
}  // namespace algmod::v1
