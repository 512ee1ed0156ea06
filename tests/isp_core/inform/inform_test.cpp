// Input formatter: the words it leaves in acqBuffer for each input depth, the two-cycle
// merge, stitching, and the acquisition window clipped to the frame.
#include "isp_core/inform/src/default/inform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/shared/register_map.h"

namespace algmod {
namespace {

constexpr uint32_t kMergeBit = 1u << 24;
constexpr uint32_t kStitchingBit = 1u << 31;
constexpr uint32_t code(uint32_t c) { return c << 20; }
constexpr uint32_t kSentinel = 0xDEADBEEFu;

// The words the pipeline hands the formatter for sensor samples of `bits` <= 16 bits:
// left-aligned to 16 bits by the input feed, then widened by 4.
std::vector<uint32_t> fedNarrow(const std::vector<uint32_t>& samples, unsigned bits) {
    std::vector<uint32_t> words;
    for (uint32_t s : samples) words.push_back((s << (16 - bits)) << 4);
    return words;
}

// The same for samples wider than 16 bits: two words per sample, the low half of
// bits / 2 bits first, each half left-aligned to 16 bits, then widened by 4.
std::vector<uint32_t> fedTwoCycle(const std::vector<uint32_t>& samples, unsigned bits) {
    const unsigned half = bits / 2;
    std::vector<uint32_t> words;
    for (uint32_t s : samples) {
        words.push_back(((s & ((1u << half) - 1)) << (16 - half)) << 4);
        words.push_back(((s >> half) << (16 - half)) << 4);
    }
    return words;
}

std::vector<uint32_t> shifted(const std::vector<uint32_t>& samples, unsigned shift) {
    std::vector<uint32_t> words;
    for (uint32_t s : samples) words.push_back(s << shift);
    return words;
}

std::string lines(int bits, int merge) {
    return "Inform::inputbits=" + std::to_string(bits) + "!!!\nInform::two_cycle_merge_enable=" +
           std::to_string(merge) + "!!!\n";
}

struct Window {
    uint32_t width, height, hOffset, vOffset;
};

struct Case {
    const char* name;
    uint32_t acqProp;
    int32_t frameWidth, frameHeight;  // as the pipeline gives them (doubled for two cycles)
    std::vector<uint32_t> input;
    Window window;
    std::vector<uint32_t> expected;
    std::string console;
};

std::vector<Case> formatCases() {
    const std::vector<uint32_t> twelve = {0, 1, 4095, 2048, 7, 100};
    const std::vector<uint32_t> twenty = {0xFFFFF, 0x12345, 0x00001, 0x80000};
    const std::vector<uint32_t> eighteen = {0x3FFFF, 0x2AAAA, 0x00200, 0x1FFFF};
    return {
        // 12 bits: the samples keep their 20-bit alignment, value << 8.
        {"12 bit, whole frame", code(3), 3, 2, fedNarrow(twelve, 12), {3, 2, 0, 0}, shifted(twelve, 8),
         lines(12, 0)},
        // 20 bits in two cycles: one sample per pair, the high half from the second word.
        {"20 bit two-cycle merge", code(7) | kMergeBit, 4, 2, fedTwoCycle(twenty, 20), {2, 2, 0, 0}, twenty,
         lines(20, 1)},
        {"18 bit two-cycle merge", code(6) | kMergeBit, 4, 2, fedTwoCycle(eighteen, 18), {2, 2, 0, 0},
         shifted(eighteen, 2), lines(18, 1)},
        // 17 bits give code 5 (16 bits): no merge, the halves stay separate words.
        {"17 bit code 5 stays unmerged", code(5) | kMergeBit, 4, 1, {0x10, 0xFFFF0, 0x80000, 0x00000},
         {4, 1, 0, 0}, {0x10, 0xFFFF0, 0x80000, 0x00000}, lines(16, 1)},
        // The merge bit without a depth of 18 or 20 bits merges nothing.
        {"merge bit with 12 bits", code(3) | kMergeBit, 2, 1, fedNarrow({5, 6}, 12), {2, 1, 0, 0},
         shifted({5, 6}, 8), lines(12, 1)},
        // A depth code of 0 prints 0 bits; the low 4 bits of each word are cleared.
        {"code 0", 0, 2, 1, {0x12345, 0xFFFFF}, {2, 1, 0, 0}, {0x12340, 0xFFFF0}, lines(0, 0)},
        // Stitched samples are only cropped, nothing is printed.
        {"stitching only crops", kStitchingBit | code(7) | kMergeBit, 2, 2, {0x12345, 0x6789A, 0xBCDEF, 0x1},
         {2, 1, 0, 1}, {0xBCDEF, 0x1}, ""},
        // Row 1 is {2048, 7, 100}; the window takes its columns 1 and 2.
        {"window inside the frame", code(3), 3, 2, fedNarrow(twelve, 12), {2, 1, 1, 1}, shifted({7, 100}, 8),
         lines(12, 0)},
        // Windows reaching past the frame: zero outside.
        {"window past right and bottom", code(3), 3, 2, fedNarrow(twelve, 12), {3, 2, 1, 1},
         {7u << 8, 100u << 8, 0, 0, 0, 0}, lines(12, 0)},
        {"window offset beyond the frame", code(3), 3, 2, fedNarrow(twelve, 12), {2, 2, 3, 0}, {0, 0, 0, 0},
         lines(12, 0)},
        {"merged width clips the window", code(7) | kMergeBit, 4, 1, fedTwoCycle({0xABCDE, 0x13579}, 20),
         {3, 1, 0, 0}, {0xABCDE, 0x13579, 0}, lines(20, 1)},
    };
}

class InformTest : public ::testing::Test {
protected:
    void program(uint32_t acqProp, const Window& window) {
        storeRegister(*record_, reg::ISP_ACQ_PROP, static_cast<int32_t>(acqProp));
        storeRegister(*record_, reg::ISP_ACQ_H_SIZE, static_cast<int32_t>(window.width));
        storeRegister(*record_, reg::ISP_ACQ_V_SIZE, static_cast<int32_t>(window.height));
        storeRegister(*record_, reg::ISP_ACQ_H_OFFS, static_cast<int32_t>(window.hOffset));
        storeRegister(*record_, reg::ISP_ACQ_V_OFFS, static_cast<int32_t>(window.vOffset));
    }
    std::unique_ptr<globalRegiVari> record_ = makeResetRegisterRecord();
};

TEST_F(InformTest, FormatsAndCropsEachInputKind) {
    for (Case c : formatCases()) {
        SCOPED_TRACE(c.name);
        program(c.acqProp, c.window);
        std::vector<uint32_t> output(c.expected.size() + 1, kSentinel);
        ::testing::internal::CaptureStdout();
        inform formatter(c.input.data(), c.input.size(), output.data(), c.expected.size(), c.frameHeight,
                         c.frameWidth, record_.get());
        formatter.process();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(output[i], c.expected[i]) << "word " << i << " (row " << i / c.window.width << ", column "
                                                << i % c.window.width << ")";
        EXPECT_EQ(output.back(), kSentinel) << "wrote past the window";
    }
}

TEST_F(InformTest, ZeroSizesOrMissingBuffersLeaveTheOutputAlone) {
    std::vector<uint32_t> input = {0x100, 0x200, 0x300, 0x400};
    struct Sizes {
        int32_t frameWidth, frameHeight;
        Window window;
    };
    const Sizes sizes[] = {{0, 2, {2, 2, 0, 0}}, {2, 0, {2, 2, 0, 0}}, {2, 2, {0, 2, 0, 0}}, {2, 2, {2, 0, 0, 0}}};
    for (const Sizes& s : sizes) {
        program(code(3), s.window);
        std::vector<uint32_t> output(4, kSentinel);
        std::vector<uint32_t> frame = input;
        inform(frame.data(), frame.size(), output.data(), output.size(), s.frameHeight, s.frameWidth,
               record_.get())
            .process();
        EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));
        EXPECT_EQ(frame, input) << "the input was formatted without a window";
    }
    std::vector<uint32_t> output(4, kSentinel);
    program(code(3), {2, 2, 0, 0});
    inform(nullptr, 0, output.data(), output.size(), 2, 2, record_.get()).process();
    inform(input.data(), input.size(), output.data(), output.size(), 2, 2, nullptr).process();
    EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));
}

TEST_F(InformTest, RefusesAWindowOrFrameLargerThanItsBuffer) {
    std::vector<uint32_t> input(4, 0x100);
    std::vector<uint32_t> output(4, kSentinel);
    program(code(3), {3, 2, 0, 0});  // 6 words into a buffer of 4
    ::testing::internal::CaptureStderr();
    inform(input.data(), input.size(), output.data(), output.size(), 2, 2, record_.get()).process();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("error:"), std::string::npos);
    EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));

    program(code(3), {2, 2, 0, 0});
    ::testing::internal::CaptureStderr();
    inform(input.data(), input.size(), output.data(), output.size(), 3, 2, record_.get()).process();  // 2x3 > 4
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("error:"), std::string::npos);
    EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));
}

TEST_F(InformTest, ReadsOnlyTheFieldWidthsOfTheWindowRegisters) {
    // Bits above the size fields (15 for the width, 14 for height and offsets) are ignored.
    std::vector<uint32_t> input = fedNarrow({1, 2, 3, 4}, 12);
    std::vector<uint32_t> output(2, kSentinel);
    program(code(3), {0x8000u | 2, 0x4000u | 1, 0x4000u | 0, 0x4000u | 1});
    ::testing::internal::CaptureStderr();
    inform(input.data(), input.size(), output.data(), output.size(), 2, 2, record_.get()).process();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, (std::vector<uint32_t>{3u << 8, 4u << 8}));
}

}  // namespace
}  // namespace algmod
