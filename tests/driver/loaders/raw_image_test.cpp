// RawImage: sample sizes, samples per type, frame limits and allocation.
#include "driver/raw_image.h"

#include <gtest/gtest.h>

#include "loader_test_support.h"

namespace {

// Checks the rules that the loaders share for a RawImage: bytes per sample, buffer size, frame
// limits and the reading of samples. The depth picks 1, 2 or 4 bytes, with steps between 8 and 9
// and between 16 and 17 bits; the type sets the samples per pixel, and allocRawImage multiplies
// the two. It refuses a frame beyond the limits that rawFrameProblem reports.
TEST(RawImage, SampleBytesFollowDepth) {
    const struct { int32_t bits; size_t bytes; } rows[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {16, 2}, {17, 4}, {32, 4}};
    for (const auto& row : rows) EXPECT_EQ(rawSampleBytes(row.bits), row.bytes) << row.bits << " bits";
}

// At 3 x 3, type 6 holds four samples per pixel, so 16 bits need 9 * 4 * 2 = 72 bytes. Type 7
// holds (3wh + 1) / 2 samples, rounded down: 14 for 3 x 3, 2 for 1 x 1 and 6 for 2 x 2.
TEST(RawImage, AllocationSizeByTypeAndDepth) {
    // width, height, bits, type -> buffer bytes
    const struct { int32_t w, h, bits, type; size_t bytes; } rows[] = {
        {4, 2, 8, 0, 8},     {4, 2, 12, 4, 16},  {4, 2, 20, 1, 32},  {3, 3, 8, 5, 27},
        {3, 3, 8, 9, 27},    {3, 3, 16, 6, 72},  {3, 3, 8, 7, 14},   {1, 1, 8, 7, 2},
        {2, 2, 8, 7, 6},     {3, 3, 8, 8, 18},   {3, 3, 8, 10, 9},   {3, 3, 8, 255, 9},
    };
    for (const auto& row : rows) {
        RawImage image;
        ASSERT_EQ(allocRawImage(image, row.w, row.h, row.bits, row.type), 1);
        EXPECT_EQ(image.buffer.size(), row.bytes) << row.w << "x" << row.h << " bits " << row.bits << " type " << row.type;
        EXPECT_EQ(image.width, row.w);
        EXPECT_EQ(image.height, row.h);
        EXPECT_EQ(image.bits, row.bits);
        EXPECT_EQ(image.type, row.type);
        for (uint8_t b : image.buffer) ASSERT_EQ(b, 0);
    }
}

// The rows sit in pairs on either side of a limit. Above 16 bits a sample counts as two units,
// which doubles both the width and the use of the buffer: 16384 becomes 32768, one more than the
// register holds.
TEST(RawImage, FramesBeyondRegistersOrBufferAreRefused) {
    const struct { int64_t w, h, bits; int32_t type; bool fits; } rows[] = {
        {1, 1, 1, 0, true},
        {32767, 2048, 8, 0, true},          // widest input register value
        {32768, 1, 8, 0, false},            // ISP_ACQ_H_SIZE has 15 bits
        {16383, 16, 20, 0, true},           // doubled width 32766
        {16384, 16, 20, 0, false},          // doubled width 32768
        {8, 16383, 8, 0, true},
        {8, 16384, 8, 0, false},            // ISP_ACQ_V_SIZE has 14 bits
        {8192, 8192, 16, 0, true},          // 2^26 units: exactly the buffer
        {8192, 8193, 16, 0, false},
        {8192, 4096, 20, 0, true},          // 2^25 words fed as 2^26 units
        {8192, 4097, 20, 0, false},
        {4096, 4096, 8, 6, true},           // four samples per pixel
        {4096, 4097, 8, 6, false},
        {65535, 65535, 32, 9, false},
        {0, 4, 8, 0, false},
        {4, -1, 8, 0, false},
        {4, 4, 0, 0, false},
        {4, 4, 33, 0, false},
    };
    for (const auto& row : rows) {
        // An empty string means that the frame fits; otherwise the string gives the reason.
        EXPECT_EQ(rawFrameProblem(row.w, row.h, row.bits, row.type).empty(), row.fits)
            << row.w << "x" << row.h << " bits " << row.bits << " type " << row.type;
    }
    RawImage image = loader_test::staleImage();
    // 40000 is above the widest register value, 32767. The refusal must also drop the old 70-byte
    // buffer.
    EXPECT_EQ(allocRawImage(image, 40000, 2, 8, 0), 0);
    loader_test::expectCleared(image);
}

TEST(RawImage, SamplesReadLittleEndianBySize) {
    RawImage image;
    ASSERT_EQ(allocRawImage(image, 2, 1, 20, 0), 1);
    // The eight bytes match the allocated size of two 4-byte samples. The first sample exceeds 20
    // bits on purpose: reading must not mask it to the depth.
    image.buffer = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0x0F, 0x00};
    EXPECT_EQ(loader_test::samplesOf(image), (std::vector<uint32_t>{0x04030201u, 0x000FFFFFu}));
    ASSERT_EQ(allocRawImage(image, 2, 1, 10, 0), 1);
    image.buffer = {0xFF, 0x03, 0x34, 0x12};
    EXPECT_EQ(loader_test::samplesOf(image), (std::vector<uint32_t>{0x03FF, 0x1234}));
}

}  // namespace
