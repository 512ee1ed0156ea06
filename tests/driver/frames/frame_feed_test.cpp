// Input feed: gain, clip and left alignment of 1-16 bit samples, the split of 17-32 bit
// words into two halves, the buffer bound, and the input dump lines.
#include "driver/frame_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame_test_support.h"

namespace {

// Samples in the loaders' layout: 1, 2 or 4 little-endian bytes each.
std::vector<uint8_t> packSamples(const std::vector<uint32_t>& samples, size_t bytesPerSample) {
    std::vector<uint8_t> bytes;
    // A sample wider than bytesPerSample loses its upper bytes here, so the size passed in has to
    // match the depth under test; 0x1234 with two bytes becomes 0x34, 0x12.
    for (uint32_t s : samples)
        for (size_t b = 0; b < bytesPerSample; ++b) bytes.push_back(static_cast<uint8_t>(s >> (8 * b)));
    return bytes;
}

// Reads the fed buffer back as 16-bit values in the host's byte order. The copy is not bounds
// checked, so the buffer must hold at least 2 * count bytes.
std::vector<uint16_t> storedValues(const std::vector<uint8_t>& buffer, size_t count) {
    std::vector<uint16_t> values(count);
    std::memcpy(values.data(), buffer.data(), count * 2);
    return values;
}

// The depth in bits decides two things for a row: how many bytes each sample takes in the packed
// input, and how far the result is shifted left to fill 16 bits, which is 16 - bits.
struct Case {
    const char* name;
    int bits;
    float gain;
    std::vector<uint32_t> samples;
    std::vector<uint16_t> stored;
};

// The order is gain, clip, truncate, shift. At 8 bits with gain 2, 200 becomes 400, is clipped to
// 255 and stored as 255 << 8 = 65280, while 127 becomes 254 and is not clipped. At 12 bits with
// gain 1.25, 3 becomes 3.75 and truncates to 3, and 3276 lands exactly on 4095.
TEST(InputFeed, ScalesClipsAndAlignsEachDepth) {
    const Case cases[] = {
        {"8 bit, gain 1", 8, 1.0f, {1, 255, 200, 0}, {256, 65280, 51200, 0}},
        {"8 bit, gain 2 clips", 8, 2.0f, {200, 100, 127, 128}, {65280, 51200, 254 << 8, 65280}},
        {"12 bit, gain 1.25", 12, 1.25f, {4095, 1000, 3, 3276}, {65520, 1250 << 4, 3 << 4, 4095 << 4}},
        // The clip is to the input's own range: a 12-bit sample above 4095 becomes 4095.
        {"12 bit sample above its range", 12, 1.0f, {4096, 0xFFFF}, {65520, 65520}},
        {"10 bit, gain 0.5 truncates", 10, 0.5f, {1023, 3, 1}, {511 << 6, 1 << 6, 0}},
        {"16 bit", 16, 1.0f, {0xFFFF, 0x1234}, {0xFFFF, 0x1234}},
        {"1 bit", 1, 1.0f, {1, 0, 1}, {0x8000, 0, 0x8000}},
        {"9 bit, two bytes", 9, 1.0f, {511, 256}, {511 << 7, 256 << 7}},
        // A gain that is not a number stores 0.
        {"NaN gain", 8, NAN, {200}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = packSamples(c.samples, feedSampleBytes(c.bits));
        // Two bytes more than the samples need, filled with a marker. The buffer bound alone
        // therefore would not stop a feed that stored one value too many, and the marker check
        // below would catch it.
        std::vector<uint8_t> buffer(2 * c.samples.size() + 2, 0xAB);
        EXPECT_EQ(feedSamples(data.data(), data.size(), c.bits, c.gain, buffer.data(), buffer.size(), nullptr),
                  c.samples.size());
        EXPECT_EQ(storedValues(buffer, c.stored.size()), c.stored);
        EXPECT_EQ(buffer[buffer.size() - 1], 0xAB) << "stored past the samples";
    }
}

// Each half has bits / 2 bits, the low half is stored first, and both are shifted left by 16 -
// bits / 2. For 0xABCDE at 20 bits the low ten bits are 0x0DE and the next ten are 0x2AF.
TEST(InputFeed, SplitsWideWordsIntoTwoLeftAlignedHalves) {
    struct WideCase {
        int bits;
        uint32_t word;
        uint16_t low, high;
    };
    const WideCase cases[] = {
        // 20 bits: two halves of 10 bits shifted left by 6; no gain or clip applies.
        {20, 0xABCDE, static_cast<uint16_t>(0x0DE << 6), static_cast<uint16_t>(0x2AF << 6)},
        {20, 0xFFFFF, 0xFFC0, 0xFFC0},
        {18, 0x3FFFF, 0xFF80, 0xFF80},
        {18, 0x00201, static_cast<uint16_t>(0x001 << 7), static_cast<uint16_t>(0x001 << 7)},
        // 17 bits: halves of 8 bits; the top bit of the sample is lost.
        {17, 0x1FF01, 0x0100, 0xFF00},
        {32, 0x12345678, 0x5678, 0x1234},
        // Bits above 2 * (bits / 2) are ignored.
        {20, 0xFFF00001, 0x0040, 0},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::vector<uint8_t> data = packSamples({c.word}, 4);
        std::vector<uint8_t> buffer(4, 0);
        // The gain of 2 is deliberate: the expected halves are unscaled, so applying it would fail
        // the rows. The result counts stored 16-bit values, not input words, hence 2 for one word.
        EXPECT_EQ(feedSamples(data.data(), data.size(), c.bits, 2.0f, buffer.data(), buffer.size(), nullptr), 2u);
        EXPECT_EQ(storedValues(buffer, 2), (std::vector<uint16_t>{c.low, c.high}));
    }
}

// The bound is counted in whole 16-bit values. Five bytes take two values, and the odd fifth byte
// must stay as it was.
TEST(InputFeed, DropsValuesBeyondTheBuffer) {
    const std::vector<uint8_t> data = packSamples({1, 2, 3, 4}, 1);
    std::vector<uint8_t> buffer(5, 0xAB);  // room for two values and one stray byte
    EXPECT_EQ(feedSamples(data.data(), data.size(), 8, 1.0f, buffer.data(), buffer.size(), nullptr), 2u);
    EXPECT_EQ(storedValues(buffer, 2), (std::vector<uint16_t>{0x100, 0x200}));
    EXPECT_EQ(buffer[4], 0xAB);

    const std::vector<uint8_t> wide = packSamples({0xFFFFF, 0xFFFFF}, 4);
    std::vector<uint8_t> wideBuffer(6, 0xAB);  // one word and its low half of the next
    // Two words would need four values, but six bytes hold three. The bound is applied to each
    // half, so the second word is cut in the middle and the count comes out odd.
    EXPECT_EQ(feedSamples(wide.data(), wide.size(), 20, 1.0f, wideBuffer.data(), wideBuffer.size(), nullptr), 3u);
    EXPECT_EQ(storedValues(wideBuffer, 3), (std::vector<uint16_t>{0xFFC0, 0xFFC0, 0xFFC0}));

    std::vector<uint8_t> untouched(4, 0xAB);
    // Depths outside 1 to 32 store nothing and return 0; 0 and 33 are the nearest values on either
    // side of the range.
    EXPECT_EQ(feedSamples(data.data(), data.size(), 0, 1.0f, untouched.data(), untouched.size(), nullptr), 0u);
    EXPECT_EQ(feedSamples(data.data(), data.size(), 33, 1.0f, untouched.data(), untouched.size(), nullptr), 0u);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0xAB));
}

// A dump line shows the value as stored, after gain, clip and alignment, as eight lower-case hex
// digits. At 8 bits with gain 2, 200 is clipped to 255 and dumped as 0000ff00. Words above 16 bits
// leave the dump empty although their halves are still fed.
TEST(InputDump, OneHexLinePerStoredNarrowValue) {
    struct DumpCase {
        const char* name;
        int bits;
        float gain;
        std::vector<uint32_t> samples;
        std::string lines;
    };
    const DumpCase cases[] = {
        {"8 bit", 8, 1.0f, {1, 255, 200}, "00000100\n0000ff00\n0000c800\n"},
        {"8 bit, gain 2", 8, 2.0f, {200}, "0000ff00\n"},
        {"12 bit, gain 1.25", 12, 1.25f, {4095, 0}, "0000fff0\n00000000\n"},
        {"16 bit", 16, 1.0f, {0xBEEF}, "0000beef\n"},
        {"20 bit: no lines", 20, 1.0f, {0xFFFFF}, ""},
    };
    frame_test::ScratchDir dir;
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("dump.txt");
        FILE* dump = std::fopen(path.c_str(), "wb");
        ASSERT_NE(dump, nullptr);
        const std::vector<uint8_t> data = packSamples(c.samples, feedSampleBytes(c.bits));
        std::vector<uint8_t> buffer(8, 0);
        feedSamples(data.data(), data.size(), c.bits, c.gain, buffer.data(), buffer.size(), dump);
        // Closing flushes what stdio still buffers; the file is read back by name on the next line
        // and could otherwise look short.
        std::fclose(dump);
        EXPECT_EQ(frame_test::readFile(path), c.lines);
    }
}

TEST(InputDump, WritesManyLinesAcrossItsChunks) {
    // More lines than one write chunk holds, compared with a line-by-line reference.
    std::vector<uint32_t> samples;
    // 7919 is odd, so the first 4096 samples run through every 12-bit value once in a scrambled
    // order. A lost, repeated or swapped chunk then changes the text. The largest product, about
    // 79 million, fits in 32 bits.
    for (uint32_t s = 0; s < 10000; ++s) samples.push_back((s * 7919u) & 0xFFF);
    std::string expected;
    for (uint32_t s : samples) {
        char line[16];
        // The shift by 4 is the left alignment of a 12-bit sample at gain 1. Eight digits, a
        // newline and the terminator need 10 of the 16 characters.
        std::snprintf(line, sizeof line, "%08x\n", s << 4);
        expected += line;
    }
    frame_test::ScratchDir dir;
    const std::string path = dir.file("dump.txt");
    FILE* dump = std::fopen(path.c_str(), "wb");
    ASSERT_NE(dump, nullptr);
    const std::vector<uint8_t> data = packSamples(samples, 2);
    std::vector<uint8_t> buffer(2 * samples.size());
    feedSamples(data.data(), data.size(), 12, 1.0f, buffer.data(), buffer.size(), dump);
    std::fclose(dump);
    EXPECT_EQ(frame_test::readFile(path), expected);
}

}  // namespace
