// DataReaderModule: byte layouts per format and depth, frame numbering, the
// buffer capacity, format names and the refused set-ups.
#include "vpp_core/data_reader_module/data_reader_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../chain_capture.h"
#include "../test_support.h"

namespace {

using vpp_test::ChainCapture;
using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;

// Feeds hand-written byte buffers to a reader and checks the samples, image numbers and messages
// that come out. A test gives the reader a format name, a depth, a size and a buffer, connects it
// to a capture, calls initSource to set up the output image, and then run to decode a frame and
// push it. The reader works on the caller's buffer size, so a frame that does not fit is reported
// instead of read. The last test needs no reader and checks the format name parser alone.
class DataReaderTest : public LoggingTest {
protected:
    ChainCapture capture;
};

// Makes count 32-bit words in which word i has the value i, low byte first: word 5 becomes the
// bytes 5, 0, 0, 0. The value is made unsigned before the shift that picks out byte b.
std::vector<uint8_t> littleEndianWords(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(i) >> (8 * b)));
    return bytes;
}

// A 20-bit sample takes a four-byte word, so the 32 words (128 bytes) are exactly one 8x4 frame.
TEST_F(DataReaderTest, TwentyBitBayerFrameOfWords) {
    const std::vector<uint8_t> buffer = littleEndianWords(32);
    DataReaderModule reader("dataReader", formatNameBayer, 20, 8, 4, buffer.data(), buffer.size());
    reader.connectOutput(&capture);
    reader.initSource();
    EXPECT_EQ(reader.getOutputInfo().toString(), "8x4, gray, prog, 20 bits, no alpha, no window");
    EXPECT_EQ(moduleRegistry.count("dataReader"), 1u);
    reader.run();
    ASSERT_EQ(capture.images.size(), 1u);
    EXPECT_EQ(capture.images[0].imageNumber, 1);
    std::vector<int> expected(32);
    for (int i = 0; i < 32; ++i) expected[static_cast<size_t>(i)] = i;  // sample (x, y) = 8y + x
    EXPECT_EQ(capture.images[0].plane0, expected);
    // The buffer is used up, and a further run is no error: nothing is pushed, and the log is
    // still empty at the end of the test.
    reader.run();
    EXPECT_EQ(capture.images.size(), 1u) << "a second run pushes nothing";
    reader.shutdown();
    // The output image is gone after shutdown, so it has to be examined before that call.
    EXPECT_EQ(reader.getOutputImage(), nullptr);
    EXPECT_EQ(logText(), "");
}

// The depth decides the bytes per sample: 8 bits take one, 10 bits two, 17 and 32 bits four.
// Samples are not masked to the depth: the bytes 0x34, 0x12 give 0x1234 although 10 bits end at
// 1023. In the 17-bit row, 1, 0, 1, 0 gives 1 + 65536 = 65537.
TEST_F(DataReaderTest, PlanarLayoutsAndDepths) {
    const struct {
        const char* what;
        const char* format;
        int bits, width, height;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<int>> planes;  // expected samples per plane, row by row
    } rows[] = {
        {"p420, 8 bits: Y, then U, then V", "p420", 8, 4, 2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}, {11, 12}}},
        {"p422, 10 bits: two bytes, low first", "P422", 10, 2, 1,
         {0xFF, 0x03, 0x00, 0x02, 0x01, 0x00, 0x34, 0x12},
         {{1023, 512}, {1}, {0x1234}}},
        {"i420: Y, then the interleaved chroma plane", "i420", 8, 2, 2,
         {1, 2, 3, 4, 50, 60},
         {{1, 2, 3, 4}, {50, 60}}},
        {"32-bit words read as signed ints", "gray", 32, 1, 1, {0xFE, 0xFF, 0xFF, 0xFF}, {{-2}}},
        {"17 bits take four bytes", "y", 17, 2, 1, {1, 0, 1, 0, 2, 0, 0, 0}, {{65537, 2}}},
    };
    for (const auto& row : rows) {
        // A sink of its own for each row keeps the count at one image; the capture of the fixture
        // would add up over the rows.
        ChainCapture sink;
        DataReaderModule reader("dataReader", row.format, row.bits, row.width, row.height, row.bytes.data(),
                                row.bytes.size());
        reader.connectOutput(&sink);
        reader.initSource();
        reader.run();
        ASSERT_EQ(sink.images.size(), 1u) << row.what;
        const Image& image = *reader.getOutputImage();
        for (size_t p = 0; p < row.planes.size(); ++p) {
            const ImageComponent& plane = *image.getPlane(static_cast<int>(p));
            std::vector<int> samples;
            // The bounds come from the plane, as chroma planes are smaller than the image: p420 at
            // 4x2 has two samples in U and two in V. A plane of the wrong size then fails the
            // comparison too.
            for (int y = 0; y < plane.getHeight(); ++y)
                for (int x = 0; x < plane.getWidth(); ++x) samples.push_back(*plane.getPixel(x, y));
            EXPECT_EQ(samples, row.planes[p]) << row.what << " plane " << p;
        }
        // All bytes have to be consumed, which would reveal a wrong sample width or a skipped
        // plane.
        EXPECT_EQ(reader.getBytesRead(), row.bytes.size()) << row.what;
    }
    EXPECT_EQ(logText(), "");
}

// Pixels are stored row by row as R, G, B. Pixel (1, 0) is the second triple, so its blue is 31;
// (0, 1) is the third, with green 22; (1, 1) is the fourth, with red 13.
TEST_F(DataReaderTest, InterleavedRgb) {
    const std::vector<uint8_t> eightBit = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    DataReaderModule reader("rgbReader", formatNameRgb, 8, 2, 2, eightBit.data(), eightBit.size());
    reader.connectOutput(&capture);
    reader.initSource();
    reader.run();
    const Image& image = *reader.getOutputImage();
    EXPECT_EQ(*image.getPixelR(1, 1), 13);
    EXPECT_EQ(*image.getPixelG(0, 1), 22);
    EXPECT_EQ(*image.getPixelB(1, 0), 31);

    const std::vector<uint8_t> twelveBit = {0x01, 0x0F, 0x02, 0x00, 0x03, 0x08};  // R 0xF01, G 2, B 0x803
    // Above 8 bits a component takes two bytes, low byte first, so one pixel takes six: 0x01, 0x0F
    // gives 0xF01. The upper-case name shows that case does not matter.
    DataReaderModule deep("rgbReader", "RGB", 12, 1, 1, twelveBit.data(), twelveBit.size());
    deep.connectOutput(&capture);
    deep.initSource();
    deep.run();
    const Image& deepImage = *deep.getOutputImage();
    EXPECT_EQ(*deepImage.getPixelR(0, 0), 0xF01);
    EXPECT_EQ(*deepImage.getPixelG(0, 0), 2);
    EXPECT_EQ(*deepImage.getPixelB(0, 0), 0x803);
}

// The whole frame is measured before reading starts: 8 bytes of Y plus 2 of U and 2 of V make 12.
// One byte too few means that nothing is read, not even the planes that would fit.
TEST_F(DataReaderTest, FrameThatDoesNotFitIsReportedAndNotRead) {
    const std::vector<uint8_t> buffer(11, 7);  // one byte short of a 4x2 p420 frame
    DataReaderModule reader("dataReader", "p420", 8, 4, 2, buffer.data(), buffer.size());
    reader.connectOutput(&capture);
    reader.initSource();
    reader.run();
    EXPECT_TRUE(capture.images.empty());
    EXPECT_EQ(reader.getBytesRead(), 0u);
    EXPECT_EQ(logText(),
              header("dataReader", "ERROR") + "frame 1 does not fit the input buffer (12 bytes needed, 11 available)\n");

    // The same rule for RGB: 2 pixels of 3 bytes need 6, and 5 are there.
    const std::vector<uint8_t> shortRgb(5, 0);
    DataReaderModule rgb("rgbReader", "rgb", 8, 2, 1, shortRgb.data(), shortRgb.size());
    rgb.connectOutput(&capture);
    rgb.initSource();
    rgb.run();
    EXPECT_TRUE(capture.images.empty());
}

TEST_F(DataReaderTest, RefusedSetUps) {
    const std::vector<uint8_t> buffer(64, 0);
    // Construction, connection and initSource all run inside fatalLine, so a refusal is caught
    // wherever it is raised. A 2x2 grey image needs at most 16 of the 64 bytes, so capacity plays
    // no part.
    const auto initialise = [&](const char* format, int bits) {
        return fatalLine([&] {
            DataReaderModule reader("dataReader", format, bits, 2, 2, buffer.data(), buffer.size());
            reader.connectOutput(&capture);
            reader.initSource();
        });
    };
    EXPECT_EQ(initialise("yuv420", 8), header("dataReader", "FATAL") + "unknown raw input format `yuv420'\n");
    EXPECT_EQ(initialise("rgb", 20),
              header("dataReader", "FATAL") + "raw RGB input supports at most 16 bits per component (got 20)\n");
    initLogging(runLog);  // a fatal line closes the run log
    const std::string dontCare =
        header("Image::create", "FATAL") + "trying to create image with color format set to \"don't care\"\n";
    // A depth of 33 is refused in two stages: the reader logs an error and leaves the format
    // unset, then Image::create stops with the fatal line. The log checked next holds both lines
    // in that order.
    EXPECT_EQ(initialise("bayer", 33), dontCare);
    EXPECT_EQ(logText(), header("dataReader", "ERROR") + "raw input requires 1 <= 'bits' <= 32 (got 33)\n" + dontCare);
}

TEST(DataReaderFormatNames, Table) {
    // These rules differ from those of ConverterModule::parseColorFormat: bare digits mean planar
    // here ("422" gives P422) and "p411" is known, while "rgb8" is refused. Colons are ignored, so
    // "4:2:0" equals "420".
    const struct {
        const char* name;
        int format;
        bool alpha;
    } rows[] = {
        {"y", P_COLOR_GRAY, false},         {"Bayer", P_COLOR_GRAY, false},   {"gray", P_COLOR_GRAY, false},
        {"grayscale", P_COLOR_GRAY, false}, {"grey", P_COLOR_GRAY, false},    {"greyscale", P_COLOR_GRAY, false},
        {"RGB", P_COLOR_RGB, false},        {"rgba", P_COLOR_RGB, true},      {"GBR", P_COLOR_INVALID, false},
        {"rg", P_COLOR_INVALID, false},     {"rgb8", P_COLOR_INVALID, false}, {"i420", P_COLOR_I420, false},
        {"i422", P_COLOR_I422, false},      {"i444", P_COLOR_INVALID, false}, {"422", P_COLOR_P422, false},
        {"p422", P_COLOR_P422, false},      {"p420", P_COLOR_P420, false},    {"p411", P_COLOR_P411, false},
        {"444:", P_COLOR_P444, false},      {"4:2:0", P_COLOR_P420, false},   {"yuv420", P_COLOR_INVALID, false},
        {"", P_COLOR_INVALID, false},       {"pi420", P_COLOR_P420, false},  // the first of i and p decides
    };
    for (const auto& row : rows) {
        // Starts as the opposite of the expected value, so a parser that forgets to set the flag
        // is noticed.
        bool alpha = !row.alpha;
        EXPECT_EQ(DataReaderModule::parseFormatName(row.name, alpha), row.format) << row.name;
        // For grey and invalid names the alpha flag is left unchecked, so callers should not rely
        // on it there.
        if (row.format != P_COLOR_GRAY && row.format != P_COLOR_INVALID) {
            EXPECT_EQ(alpha, row.alpha) << row.name;
        }
    }
}

}  // namespace
