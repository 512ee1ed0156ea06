// TIFF structure reader: byte orders, inline and out-of-line values, bounds.
#include "driver/tiff_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A little-endian file with one IFD at offset 8 holding three entries:
// 256 SHORT 1 = 0x1234 (inline), 282 RATIONAL 1 at offset 50, 999 type 99 (unknown).
std::vector<uint8_t> smallTiff() {
    // The offsets follow from the layout: 8 header bytes, 2 for the entry count, 3 * 12 for the
    // entries and 4 for the next-IFD offset make 50, where the rational 72/5 starts. The file ends
    // at 58. Adding an entry moves the rational, so its offset and the positions used in the tests
    // below would have to change too.
    return {'I', 'I', 42, 0, 8, 0, 0, 0,
            3, 0,
            0x00, 0x01, 3, 0, 1, 0, 0, 0, 0x34, 0x12, 0, 0,
            0x1A, 0x01, 5, 0, 1, 0, 0, 0, 50, 0, 0, 0,
            0xE7, 0x03, 99, 0, 1, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0,
            72, 0, 0, 0, 5, 0, 0, 0};
}

TEST(TiffReader, ReadsEntriesOfBothByteOrders) {
    const std::vector<uint8_t> le = smallTiff();
    tiff::Reader reader(le.data(), le.size());
    uint32_t first = 0;
    ASSERT_TRUE(reader.readHeader(first));
    EXPECT_EQ(first, 8u);
    std::vector<tiff::Entry> entries;
    // Starts at 1 so that the 0 expected below must come from the reader.
    uint32_t next = 1;
    ASSERT_TRUE(reader.readIfd(first, entries, next));
    EXPECT_EQ(next, 0u);
    ASSERT_EQ(entries.size(), 2u);  // the unknown type is skipped
    uint32_t value = 0;
    EXPECT_TRUE(reader.unsignedAt(entries[0], 0, value));
    EXPECT_EQ(value, 0x1234u);
    // The entry has a count of 1, so index 1 is already out of range.
    EXPECT_FALSE(reader.unsignedAt(entries[0], 1, value));
    tiff::Rational r;
    ASSERT_TRUE(reader.rationalAt(entries[1], 0, r));
    EXPECT_EQ(r.numerator, 72u);
    EXPECT_EQ(r.denominator, 5u);
    ASSERT_TRUE(reader.rationalAt(entries[0], 0, r));  // SHORT as value/1
    EXPECT_EQ(r.numerator, 0x1234u);
    EXPECT_EQ(r.denominator, 1u);

    // One LONG entry with its value inline. The four bytes differ, so reading them in the wrong
    // order could not give 0x01020304.
    const std::vector<uint8_t> be = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x00, 0, 4, 0, 0, 0, 1,
                                     0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
    tiff::Reader big(be.data(), be.size());
    ASSERT_TRUE(big.readHeader(first));
    // entries still holds the two from the first file; the size of 1 below shows that readIfd
    // replaces the list instead of adding to it.
    ASSERT_TRUE(big.readIfd(first, entries, next));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tag, 256u);
    EXPECT_TRUE(big.unsignedAt(entries[0], 0, value));
    EXPECT_EQ(value, 0x01020304u);
}

// Keeping 6 bytes cuts the 8-byte header, 30 ends inside the second entry before its value field,
// and 55 leaves 5 of the rational's 8 bytes. The last shows that readIfd itself checks out-of-line
// values, before anyone asks for them.
TEST(TiffReader, RefusesWhatReachesOutsideTheData) {
    const std::vector<uint8_t> good = smallTiff();
    uint32_t first = 0, next = 0;
    std::vector<tiff::Entry> entries;
    const struct { const char* what; size_t keep; } truncations[] = {
        {"header cut", 6}, {"entries cut", 30}, {"rational value cut", 55},
    };
    for (const auto& t : truncations) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + t.keep);
        tiff::Reader reader(cut.data(), cut.size());
        const bool header = reader.readHeader(first);
        // If the header is refused, && skips readIfd, since first would then hold no offset from
        // this file.
        EXPECT_FALSE(header && reader.readIfd(first, entries, next)) << t.what;
    }
    std::vector<uint8_t> farOffset = good;
    // The second entry starts at 22 and its value field at 30, so the offset changes from 50 to
    // 255 in a file of 58 bytes.
    farOffset[30] = 0xFF;  // the rational's offset far beyond the end
    tiff::Reader reader(farOffset.data(), farOffset.size());
    ASSERT_TRUE(reader.readHeader(first));
    EXPECT_FALSE(reader.readIfd(first, entries, next));
    // The largest offset: adding the 2 bytes of the entry count in 32 bits would wrap round to 1
    // and seem to lie inside the data.
    EXPECT_FALSE(reader.readIfd(0xFFFFFFFFu, entries, next));

    // Each is a full 8 bytes long, so the refusal must come from the content: a wrong magic
    // number, a mixed byte-order mark and a PNG signature.
    const std::vector<uint8_t> notTiff[] = {{'I', 'I', 43, 0, 8, 0, 0, 0}, {'I', 'M', 42, 0, 8, 0, 0, 0},
                                            {0x89, 'P', 'N', 'G', 13, 10, 26, 10}};
    for (const auto& bytes : notTiff) {
        tiff::Reader other(bytes.data(), bytes.size());
        EXPECT_FALSE(other.readHeader(first));
    }
}

}  // namespace
