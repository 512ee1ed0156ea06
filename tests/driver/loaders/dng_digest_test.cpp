// DNG raw image digests: known MD5 answers and the 256 x 256 tile order.
#include "driver/dng_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "dng_test_writer.h"

namespace {

// Writes the high half of each byte first, so 0x1a becomes "1a", the usual notation of the known
// answers.
std::string hex(const DngDigest& d) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : d) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The braces give the samples, the distance between rows in samples, the width and the height. The
// last argument of newRawImageDigest chooses between hashing one byte and two bytes per sample.
TEST(DngDigest, KnownAnswers) {
    // Samples 0x6261, 0x0063 are the bytes "abc\0" little-endian.
    const uint16_t abc0[] = {0x6261, 0x0063};
    EXPECT_EQ(hex(legacyRawImageDigest({abc0, 2, 2, 1})), "147a664a2ca9410911e61986d3f0d52a");
    // One tile of byte samples "abc": MD5 over MD5("abc").
    const uint16_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(hex(newRawImageDigest({abc, 3, 3, 1}, true)), "af5da9f45af7a300e3aded972f8ff687");
    // One 16-bit sample "ab": MD5 over MD5("ab").
    EXPECT_EQ(hex(newRawImageDigest({abc0, 1, 1, 1}, false)), "cf6af10925c0f50d8c2de3c58b692a10");
}

TEST(DngDigest, RowPitchIsHonoured) {
    // A 2 x 2 image inside rows of 3 samples: the third column is not hashed.
    const uint16_t padded[] = {0x6261, 0x0063, 0xFFFF, 0x6261, 0x0063, 0xFFFF};
    // The same four samples without padding. If the 0xFFFF column were hashed, the digests would
    // differ.
    const uint16_t tight[] = {0x6261, 0x0063, 0x6261, 0x0063};
    EXPECT_EQ(legacyRawImageDigest({padded, 3, 2, 2}), legacyRawImageDigest({tight, 2, 2, 2}));
    EXPECT_EQ(newRawImageDigest({padded, 3, 2, 2}, false), newRawImageDigest({tight, 2, 2, 2}, false));
}

TEST(DngDigest, TilesOf256InRowMajorOrder) {
    // 300 x 270 needs four tiles, the right ones 44 wide and the lower ones 14 high. 256 x 256
    // fills exactly one, 257 x 3 leaves a tile one column wide, and 5 x 513 ends in a tile one row
    // high.
    const struct { uint32_t width, height; } sizes[] = {{300, 270}, {256, 256}, {257, 3}, {5, 513}, {1, 1}};
    for (const auto& size : sizes) {
        std::vector<uint16_t> samples(size_t{size.width} * size.height);
        // The factor is odd, so the low 16 bits do not repeat within 65536 samples and a wrong
        // tile order changes the digest.
        for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>(k * 40503u);
        const DngStoredSamples view{samples.data(), size.width, size.width, size.height};
        for (bool bytes : {false, true}) {
            EXPECT_EQ(newRawImageDigest(view, bytes),
                      loader_test::referenceNewDigest(samples, size.width, size.height, bytes))
                << size.width << "x" << size.height << (bytes ? " bytes" : " words");
        }
        // Outside the inner loop, as the legacy digest has no byte variant.
        EXPECT_EQ(legacyRawImageDigest(view), loader_test::referenceLegacyDigest(samples));
    }
}

TEST(DngDigest, ByteSamplesForNarrowDataOrSmallTables) {
    // A table of 1 to 256 entries selects bytes even for 16-bit data, 257 entries do not, and 0
    // stands for no table.
    const struct { uint32_t bits, tableEntries; bool bytes; } rows[] = {
        {8, 0, true}, {6, 0, true}, {12, 0, false}, {16, 0, false},
        {12, 256, true}, {16, 1, true}, {16, 257, false}, {10, 1024, false},
    };
    for (const auto& row : rows) {
        DngRawIfd raw;
        raw.bitsPerSample = row.bits;
        raw.linearizationEntries = row.tableEntries;
        EXPECT_EQ(newDigestUsesBytes(raw), row.bytes) << row.bits << " bits, table " << row.tableEntries;
    }
}

}  // namespace
