// PGM loader: header layouts, depths, short and long data, refusals.
#include <gtest/gtest.h>

#include "driver/input_loaders.h"
#include "loader_test_support.h"

namespace {

using loader_test::bytesOf;

// Builds P2 (text) and P5 (binary) files in memory and checks what the PGM loader makes of them.
// Headers come from bytesOf, 16-bit samples from bigEndian16, and concat joins the two. The table
// in pgmCases serves two tests: one goes through a file and checks console text, header fields and
// samples, the other passes the same bytes to loadPgmFromMemory and checks the result and the
// samples. Two more tests load a 640 x 480 frame and a path that does not exist.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Samples as big-endian 16-bit pairs, the P5 layout above 255.
std::vector<uint8_t> bigEndian16(const std::vector<uint32_t>& samples) {
    std::vector<uint8_t> bytes;
    for (uint32_t s : samples) {
        // High byte first: 0x102 becomes 0x01, 0x02. The casts keep the low 16 bits only, so
        // samples must not exceed 65535.
        bytes.push_back(static_cast<uint8_t>(s >> 8));
        bytes.push_back(static_cast<uint8_t>(s));
    }
    return bytes;
}

// One input with its expected outcome. Rows with result 0 carry zeros and no samples, because a
// refused load has to leave a cleared record.
struct PgmCase {
    const char* what;
    std::vector<uint8_t> file;
    int result;
    int32_t width, height, bits;
    // Values as the file stores them, not scaled to the depth: 0x3FF under a maximum of 1023 stays
    // 0x3FF.
    std::vector<uint32_t> samples;
    std::vector<const char*> messages;  // each must appear on the console
};

// The expected depth is the number of bits the maximum needs, with 8 for small ones: 8191 is 2^13
// - 1 and gives 13, 8192 gives 14, and 0 gives 8. P2 values are checked against the storage size,
// not the maximum: under 255 the value 256 is refused as outside 0..255, while under 1023 the
// message names 0..65535. In the P5 row with maximum 1000, the bytes 03 E8 01 hold one whole
// sample, so the file counts as holding 1 of 2.
const std::vector<PgmCase>& pgmCases() {
    // Static, so the table is built on the first call and the returned reference stays valid for
    // both tests.
    static const std::vector<PgmCase> cases = {
        {"P2 on one line (4 x 2, 8 bits)", bytesOf("P2 4 2 255\n1 2 3 4\n5 6 7 8\n"), 1, 4, 2, 8,
         {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"P5 on one line, bytes", concat(bytesOf("P5 3 1 255\n"), {0, 128, 255}), 1, 3, 1, 8, {0, 128, 255}, {}},
        {"P5 maximum 1023: 10 bits, most significant byte first",
         concat(bytesOf("P5 2 1 1023\n"), bigEndian16({0x3FF, 0x102})), 1, 2, 1, 10, {0x3FF, 0x102}, {}},
        {"P5 maximum 4095 after comments and blank lines",
         concat(bytesOf("# made by hand\n\nP5\n# size next\n2 2\n\n4095\n"), bigEndian16({1, 2, 4094, 4095})), 1,
         2, 2, 12, {1, 2, 4094, 4095}, {}},
        {"P5 magic with size and maximum on the next line (Netpbm layout)",
         concat(bytesOf("P5\n2 1 65535\n"), bigEndian16({0xFFFF, 0x8001})), 1, 2, 1, 16, {0xFFFF, 0x8001}, {}},
        {"three fields, maximum on its own line", concat(bytesOf("P5 3 1\n# max\n511\n"), bigEndian16({0, 256, 511})),
         1, 3, 1, 9, {0, 256, 511}, {}},
        {"maximum 0 gives 8 bits", concat(bytesOf("P5 2 1 0\n"), {0, 0}), 1, 2, 1, 8, {0, 0}, {}},
        {"maximum 8191 gives 13 bits", bytesOf("P2 1 1 8191\n8191\n"), 1, 1, 1, 13, {8191}, {}},
        {"maximum 8192 gives 14 bits", bytesOf("P2 1 1 8192\n8192\n"), 1, 1, 1, 14, {8192}, {}},
        {"maximum 32768 gives 16 bits", bytesOf("P2 1 1 32768\n32768\n"), 1, 1, 1, 16, {32768}, {}},
        {"lower-case magic", concat(bytesOf("p5 1 1 255\n"), {42}), 1, 1, 1, 8, {42}, {}},
        {"CR LF line ends and a trailing comment", concat(bytesOf("P5 2 1 255 # tool\r\n"), {7, 9}), 1, 2, 1, 8,
         {7, 9}, {}},
        {"P2 16-bit values across lines", bytesOf("P2\n2 2\n65535\n65535 0\n\t12345\n1\n"), 1, 2, 2, 16,
         {65535, 0, 12345, 1}, {}},
        {"P5 trailing data stops at w*h", concat(bytesOf("P5 2 1 255\n"), {1, 2, 3, 4, 5}), 1, 2, 1, 8, {1, 2}, {}},
        {"P2 trailing numbers stop at w*h", bytesOf("P2 2 1 255\n1 2 3 4 5\n"), 1, 2, 1, 8, {1, 2}, {}},
        // Fewer samples than the header announces: refused, the binary ones before the
        // frame is allocated.
        {"P5 short data", concat(bytesOf("P5 2 2 255\n"), {9, 8, 7}), 0, 0, 0, 0, {},
         {"its header announces 4 samples, the file holds 3\n"}},
        {"P5 16-bit with an odd last byte", concat(bytesOf("P5 2 1 1000\n"), {0x03, 0xE8, 0x01}), 0, 0, 0, 0, {},
         {"its header announces 2 samples, the file holds 1\n"}},
        {"P2 text ends reading", bytesOf("P2 2 2 255\n1 2 x 4\n"), 0, 0, 0, 0, {},
         {"error: fewer pixels than rows*cols indicates", "its header announces 4 samples, the file holds 2\n"}},
        {"P5 640 x 480 header without samples", bytesOf("P5\n640 480\n255\n"), 0, 0, 0, 0, {},
         {"its header announces 307200 samples, the file holds 0\n"}},
        {"P2 header announcing more numbers than its text can hold", bytesOf("P2 4 1 255\n1 2\n"), 0, 0, 0, 0, {},
         {"its header announces 4 samples, the file holds 2\n"}},
        {"empty file", {}, 0, 0, 0, 0, {}, {"error: incorrect file format\n\n"}},
        {"P6 magic", bytesOf("P6 1 1 255\n\x01\x02\x03"), 0, 0, 0, 0, {}, {"error: incorrect file format\n\n"}},
        {"P3 magic", bytesOf("P3 1 1 255\n1 2 3\n"), 0, 0, 0, 0, {}, {"error: incorrect file format\n\n"}},
        {"no magic", bytesOf("5 1 1 255\n1\n"), 0, 0, 0, 0, {}, {"error: incorrect file format\n\n"}},
        {"two fields: no height", bytesOf("P5 4\n2\n255\n"), 0, 0, 0, 0, {},
         {"error: invalid file specifications (cols/rows/max value)\n\n"}},
        {"width 0", bytesOf("P2 0 2 255\n"), 0, 0, 0, 0, {}, {"error: invalid file specifications"}},
        {"negative height", bytesOf("P2 2 -2 255\n"), 0, 0, 0, 0, {}, {"error: invalid file specifications"}},
        {"maximum above 65535", bytesOf("P2 1 1 65536\n1\n"), 0, 0, 0, 0, {}, {"error: invalid file specifications"}},
        {"negative maximum", bytesOf("P2 1 1 -1\n1\n"), 0, 0, 0, 0, {}, {"error: invalid file specifications"}},
        {"maximum missing", bytesOf("P5 2 1\n# nothing follows\n"), 0, 0, 0, 0, {},
         {"error: invalid file specifications"}},
        {"size not a number", bytesOf("P2 two 1 255\n1 2\n"), 0, 0, 0, 0, {}, {"error: invalid file specifications"}},
        {"huge size", bytesOf("P5 99999999999999999999 1 255\n"), 0, 0, 0, 0, {},
         {"exceeds the input size registers"}},
        {"frame wider than the input registers", bytesOf("P5 40000 1 255\n"), 0, 0, 0, 0, {},
         {"exceeds the input size registers"}},
        {"frame larger than the exposure buffer", bytesOf("P5 30000 16000 255\n"), 0, 0, 0, 0, {},
         {"more than the 67108864 the exposure buffer holds"}},
        {"P2 value beyond 8-bit storage", bytesOf("P2 2 1 255\n1 256\n"), 0, 0, 0, 0, {},
         {"sample 1 holds 256, outside 0..255"}},
        {"P2 negative value", bytesOf("P2 2 1 1023\n-5 1\n"), 0, 0, 0, 0, {}, {"sample 0 holds -5, outside 0..65535"}},
    };
    return cases;
}

TEST(PgmLoader, HeaderVariantsDepthsAndRefusals) {
    loader_test::TempDir dir;
    for (const PgmCase& c : pgmCases()) {
        SCOPED_TRACE(c.what);
        // The same name for each row; writeFile opens it with "wb", which drops the previous row's
        // bytes.
        const std::string path = dir.file("in.pgm");
        loader_test::writeFile(path, c.file);
        // Starting from leftovers proves that a refusal clears the record and that a success sets
        // every field checked below.
        RawImage image = loader_test::staleImage();
        loader_test::ConsoleCapture console;
        const int result = loadPgm(path, image);
        // Ends the capture, so failure messages from the checks below reach the real console.
        const std::string text = console.text();
        EXPECT_EQ(result, c.result);
        for (const char* message : c.messages) EXPECT_NE(text.find(message), std::string::npos) << text;
        // A row without messages demands silence: unlike the headerless and VAW loaders, this one
        // prints no load line on success.
        if (c.messages.empty()) {
            EXPECT_EQ(text, "");
        }
        if (c.result == 0) {
            loader_test::expectCleared(image);
            continue;
        }
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bits, c.bits);
        // The type does not depend on the magic or the depth; P2 and P5 files both give kRawPlane.
        EXPECT_EQ(image.type, kRawPlane);
        loader_test::expectSamples(image, c.samples);
    }
}

// Runs the same table without a file in between, so the two entries cannot drift apart in which
// inputs they accept or which samples they deliver.
TEST(PgmLoader, MemoryEntryMatchesFileEntry) {
    for (const PgmCase& c : pgmCases()) {
        SCOPED_TRACE(c.what);
        RawImage image = loader_test::staleImage();
        // Only keeps the refusal messages out of the test log; the text is not compared here, and
        // the destructor discards it.
        loader_test::ConsoleCapture console;
        // For the empty row the vector's data() may be null with size 0, so the memory entry has
        // to refuse that without reading.
        EXPECT_EQ(loadPgmFromMemory(c.file.data(), c.file.size(), image), c.result);
        if (c.result == 1) {
            loader_test::expectSamples(image, c.samples);
        }
    }
}

TEST(PgmLoader, VgaTwelveBitFrameAfterCommentLine) {
    // Magic alone, a comment, the size, the maximum: 640 x 480 at 12 bits.
    std::vector<uint32_t> samples(640 * 480);
    // 7 and 4096 share no factor, so all 4096 values of the 12-bit range occur before the pattern
    // repeats. One row further on, the value moves by 640 * 7 mod 4096 = 384, so a shifted row
    // shows up as well as swapped bytes.
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint32_t>((k * 7) % 4096);
    const std::vector<uint8_t> file = concat(bytesOf("P5\n# comment\n640 480\n4095\n"), bigEndian16(samples));
    RawImage image;
    // ASSERT stops the test on a failed load, as the checks below would then only repeat that
    // failure.
    ASSERT_EQ(loadPgmFromMemory(file.data(), file.size(), image), 1);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_EQ(image.bits, 12);
    // 12 bits take two bytes per sample, unpacked: 307200 samples make 614400 bytes.
    EXPECT_EQ(image.buffer.size(), 640u * 480u * 2u);
    loader_test::expectSamples(image, samples);
}

TEST(PgmLoader, MissingFileIsRefused) {
    loader_test::TempDir dir;
    RawImage image = loader_test::staleImage();
    loader_test::ConsoleCapture console;
    // The directory exists but nothing was written to it, so opening the file is the step that
    // fails.
    EXPECT_EQ(loadPgm(dir.file("absent.pgm"), image), 0);
    // Compared as a whole, so no further message may follow the open error.
    EXPECT_EQ(console.text(), "error: cannot open file\n\n");
    loader_test::expectCleared(image);
}

}  // namespace
