// FileWriterBMP: whole files compared byte for byte with hand-written bytes,
// row padding, conversion of a YUV picture, field handling and the failures.
#include "vpp_core/file_writer_bmp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/output_kinds.h"
#include "test_support.h"

namespace {

using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;
using vpp_test::readFile;

using Bytes = std::vector<uint8_t>;

// Going through uint8_t keeps bytes above 127 comparable with the expected values where char is
// signed: 255 read as -1 becomes 255 again.
Bytes fileBytes(const std::string& path) {
    const std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}

// The 54-byte header, field by field (little-endian).
Bytes bmpHeader(uint32_t width, uint32_t height, uint32_t imageSize) {
    // The casts keep the low eight bits of the shifted value, so 70 becomes 70, 0, 0, 0 and 3780
    // becomes 196, 14, 0, 0 whatever the host's byte order.
    const auto le32 = [](uint32_t v) {
        return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    Bytes bytes = {'B', 'M'};
    // Two signature bytes and thirteen four-byte fields make the 54. The first size counts the
    // header too, the later one only the padded rows; a positive height means the rows are stored
    // bottom up.
    for (const Bytes& field : {le32(54 + imageSize), le32(0), le32(54), le32(40), le32(width), le32(height),
                               Bytes{1, 0, 24, 0}, le32(0), le32(imageSize), le32(3780), le32(3780), le32(0),
                               le32(0)})
        bytes.insert(bytes.end(), field.begin(), field.end());
    return bytes;
}

// The pixels are {R, G, B} triples, row by row from the top, and there must be at least width *
// height of them, since the index is not checked. The caller owns the image.
std::unique_ptr<Image> rgbImage(int width, int height, const std::vector<std::vector<int>>& pixels) {
    std::unique_ptr<Image> image(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, 8, 8)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In a picture two pixels wide, (1, 1) is entry 1 * 2 + 1 = 3.
            const std::vector<int>& rgb = pixels[static_cast<size_t>(y * width + x)];
            *image->getPixelR(x, y) = rgb[0];
            *image->getPixelG(x, y) = rgb[1];
            *image->getPixelB(x, y) = rgb[2];
        }
    return image;
}

class BmpWriterTest : public LoggingTest {
protected:
    // Serves both for the pattern handed to a writer and for the numbered name expected on disk.
    std::string pattern(const char* name) { return scratch.file(name); }
    // Plans the picture `name` (the writer's pattern numbered) the test writes.
    void planPicture(const std::string& name) { test_outputs::plan(output_kinds::kPicture, {name}); }
};

TEST_F(BmpWriterTest, TwoByTwoPictureIsSeventyBytes) {
    const auto image = rgbImage(2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    // The 3 inside the pattern is not at the end of the stem, so it stays and 0001 goes before the
    // extension.
    planPicture(pattern("out_frame3_out0001.bmp"));
    FileWriterBMP writer("imagewrite", pattern("out_frame3_out.bmp"), "P_COLOR_RGB", image->getInfo());
    writer.write(*image);
    Bytes expected = bmpHeader(2, 2, 16);
    const Bytes pixels = {9, 8, 7, 12, 11, 10, 0, 0,  // bottom row first: B, G, R, two padding bytes
                          3, 2, 1, 6, 5, 4, 0, 0};
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    ASSERT_EQ(expected.size(), 70u);
    EXPECT_EQ(fileBytes(pattern("out_frame3_out0001.bmp")), expected);
    // Numbering starts at 1 and moves on after the write.
    EXPECT_EQ(writer.getFileNumber(), 2);
    EXPECT_EQ(logText(), "");
}

// A row is three bytes a pixel rounded up to a multiple of four: width 1 needs 3 and takes 4,
// width 4 needs exactly 12 and gets no padding, width 5 needs 15 and takes 16.
TEST_F(BmpWriterTest, RowPadding) {
    const struct {
        int width;
        size_t rowSize;
    } rows[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    for (const auto& row : rows) {
        EXPECT_EQ(FileWriterBMP::rowSize(row.width), row.rowSize) << row.width;
        std::vector<std::vector<int>> pixels(static_cast<size_t>(row.width), {255, 128, 1});
        const auto image = rgbImage(row.width, 1, pixels);
        // Every pass makes a new writer that starts again at number 1, so the same name is planned
        // and written each time.
        planPicture(pattern("pad0001.bmp"));
        FileWriterBMP writer("imagewrite", pattern("pad.bmp"), "P_COLOR_RGB", image->getInfo());
        writer.write(*image);
        Bytes expected = bmpHeader(static_cast<uint32_t>(row.width), 1, static_cast<uint32_t>(row.rowSize));
        for (int x = 0; x < row.width; ++x) expected.insert(expected.end(), {1, 128, 255});
        // The resize appends the zero padding: for width 1 the 57 bytes grow to 58.
        expected.resize(54 + row.rowSize, 0);
        EXPECT_EQ(fileBytes(pattern("pad0001.bmp")), expected) << row.width;
    }
}

// A synthetic 10-bit 4:2:2 picture: a white and a black column on grey, and a
// red patch, through the writer's conversion to 8-bit RGB.
TEST_F(BmpWriterTest, SyntheticYuvPicture) {
    const int width = 64, height = 48;
    const ImageInfo info = ImageInfo::frame(width, height, P_COLOR_P422, 10, 10);
    std::unique_ptr<Image> image(Image::create(info));
    for (int y = 0; y < height; ++y) {
        // In 10 bits 1023 is white, 0 is black and 512, four times 128, is mid grey.
        for (int x = 0; x < width; ++x) *image->getPixelY(x, y) = x == 0 ? 1023 : (x == 1 ? 0 : 512);
        // 4:2:2 halves the chroma across but not down, and 512 is neutral. One chroma sample
        // serves two luma columns, so the red patch at x 4 and 5 needs only chroma column 2, on
        // both of its rows.
        for (int x = 0; x < width / 2; ++x) *image->getPixelU(x, y) = *image->getPixelV(x, y) = 512;
    }
    // Red in 8-bit YUV is (76, 85, 255); the 10-bit codes are four times that.
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 6; ++x) *image->getPixelY(x, y) = 4 * 76;
    *image->getPixelU(2, 0) = *image->getPixelU(2, 1) = 4 * 85;
    *image->getPixelV(2, 0) = *image->getPixelV(2, 1) = 4 * 255;

    planPicture(pattern("synthetic0001.bmp"));
    FileWriterBMP writer("imagewrite", pattern("synthetic.bmp"), "P_COLOR_RGB", info);
    // The converted format is known before any picture is written.
    EXPECT_EQ(writer.getConvertedInfo().toString(), "64x48, RGB, prog, 8 bits, no alpha, no window");
    writer.write(*image);
    const Bytes file = fileBytes(pattern("synthetic0001.bmp"));
    ASSERT_EQ(file.size(), 54u + 48u * 192u);
    const Bytes head(file.begin(), file.begin() + 54);
    EXPECT_EQ(head, bmpHeader(64, 48, 48 * 192));
    // Pixel (x, y) starts at 54 + (47 - y) * 192 + 3x, as B, G, R.
    const auto pixel = [&](int x, int y) {
        // Rows of 64 pixels take 192 bytes and need no padding. Pixel (4, 0) is in the last stored
        // row, at 54 + 47 * 192 + 12 = 9090.
        const size_t at = 54 + static_cast<size_t>(47 - y) * 192 + 3 * static_cast<size_t>(x);
        return Bytes{file[at], file[at + 1], file[at + 2]};
    };
    EXPECT_EQ(pixel(0, 47), (Bytes{255, 255, 255})) << "the first pixel bytes are bottom-left";
    EXPECT_EQ(pixel(1, 20), (Bytes{0, 0, 0}));
    EXPECT_EQ(pixel(30, 30), (Bytes{128, 128, 128}));
    // Red comes out as 254, not 255: with the usual full-range equations it is 76 + 1.402 * (255 -
    // 128), about 254.05, while green and blue end at about zero.
    EXPECT_EQ(pixel(4, 0), (Bytes{0, 0, 254}));
}

TEST_F(BmpWriterTest, FieldsAreCombinedBeforeWriting) {
    ImageInfo info = ImageInfo::frame(2, 2, P_COLOR_GRAY, 8, 8);
    // Makes the writer expect two fields for one picture; each field here supplies one of its two
    // rows.
    info.interlaced = true;
    planPicture(pattern("field0001.bmp"));
    FileWriterBMP writer("imagewrite", pattern("field.bmp"), "P_COLOR_RGB", info);
    std::unique_ptr<Image> top(Image::create(info));
    std::unique_ptr<Image> bottom(Image::create(info));
    *top->getPixelY(0, 0) = 10;
    *bottom->getPixelY(0, 0) = 20;
    top->fieldNumber = 0;
    bottom->fieldNumber = 1;
    writer.write(*top);
    EXPECT_TRUE(readFile(pattern("field0001.bmp")).empty()) << "no file for the first field";
    // The number waits for the second field, so the pair shares one file.
    EXPECT_EQ(writer.getFileNumber(), 1);
    writer.write(*bottom);
    const Bytes file = fileBytes(pattern("field0001.bmp"));
    ASSERT_EQ(file.size(), 54u + 2 * 8u);
    EXPECT_EQ(file[54], 20) << "bottom row (the bottom field) first";
    // The second stored row starts at 54 + 8, after six pixel bytes and two of padding.
    EXPECT_EQ(file[62], 10);
}

TEST_F(BmpWriterTest, ImageOfAnotherSizeIsRefused) {
    const auto image = rgbImage(2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    // Only the width differs, which is enough for a refusal. No picture is planned because none
    // may be written.
    FileWriterBMP writer("imagewrite", pattern("size.bmp"), "P_COLOR_RGB", ImageInfo::frame(4, 2, P_COLOR_RGB, 8, 8));
    writer.write(*image);
    EXPECT_TRUE(readFile(pattern("size0001.bmp")).empty());
    // A refused image uses up no number, unlike a file that fails to open.
    EXPECT_EQ(writer.getFileNumber(), 1);
    EXPECT_EQ(logText(), header("imagewrite", "ERROR") +
                             "image (2x2, RGB, prog, 8 bits, no alpha, no window) does not match the writer's format "
                             "(4x2, RGB, prog, 8 bits, no alpha, no window)\n");
}

TEST_F(BmpWriterTest, UnopenableFileIsReportedAndTheNumberAdvances) {
    const auto image = rgbImage(1, 1, {{1, 2, 3}});
    const std::string missing = scratch.file("no/such/dir/x.bmp");
    planPicture(scratch.file("no/such/dir/x0001.bmp"));
    FileWriterBMP writer("imagewrite", missing, "P_COLOR_RGB", image->getInfo());
    writer.write(*image);
    // The number is spent although no file was made, so the next picture would be numbered 2.
    EXPECT_EQ(writer.getFileNumber(), 2);
    EXPECT_EQ(logText(),
              header("imagewrite", "ERROR") + "error opening output file `" + scratch.file("no/such/dir/x0001.bmp") + "'\n");
}

TEST_F(BmpWriterTest, FailedWriteIsReported) {
    const auto image = rgbImage(2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    planPicture(pattern("full0001.bmp"));
    FileWriterBMP writer("imagewrite", pattern("full.bmp"), "P_COLOR_RGB", image->getInfo());
    // Let the file system refuse everything after 60 bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // The whole file would be 70 bytes, so the limit falls inside the pixel data, after the
    // 54-byte header and six more bytes.
    limited.rlim_cur = 60;
    // Passing the limit raises SIGXFSZ, which by default ends the process. It must be ignored
    // before the limit is set, so that the write fails with an error the writer can report.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    writer.write(*image);
    // The limit holds for the whole process, so it is lifted before anything else is written, and
    // only then is the signal's handler put back. Only the soft limit was lowered, so raising it
    // again needs no privilege.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(logText(), header("imagewrite", "ERROR") + "error writing output file `" + pattern("full0001.bmp") + "'\n");
}

TEST_F(BmpWriterTest, ConfiguredConversionToAnotherFormatIsFatal) {
    // The section is the writer's name followed by "Converter"; its format takes the place of the
    // RGB the file needs.
    Parameters::addSection("imagewriteConverter");
    Parameters::setValue("format", "p422");
    const ImageInfo info = ImageInfo::frame(2, 2, P_COLOR_P444, 8, 8);
    planPicture(pattern("p001.bmp"));  // the name's digits are replaced by the file number
    FileWriterBMP writer("imagewrite", pattern("p422.bmp"), "P_COLOR_RGB", info);
    std::unique_ptr<Image> image(Image::create(info));
    // Construction has to succeed: the failure comes only in the write, when a red component is
    // asked of a picture without one, and it is logged under Image rather than the writer's name.
    EXPECT_EQ(fatalLine([&] { writer.write(*image); }), header("Image", "FATAL") + "image has no R component\n");
}

TEST_F(BmpWriterTest, WriterSectionConfiguresItsLogger) {
    // The section bears the name given to the writer and is filled before the writer is made.
    // Without it the same kind of write logs nothing, as the two-by-two test checks.
    Parameters::addSection("imagewrite");
    Parameters::setValue("logLevel", "debug");
    const auto image = rgbImage(1, 1, {{1, 2, 3}});
    // The messages carry the image's own number, 5, while the file is numbered by the writer's
    // count and becomes log0001.bmp.
    image->ImageNumber = 5;
    planPicture(pattern("log0001.bmp"));
    FileWriterBMP writer("imagewrite", pattern("log.bmp"), "P_COLOR_RGB", image->getInfo());
    writer.write(*image);
    EXPECT_EQ(logText(), header("imagewrite", "INFO") + "using P_COLOR_RGB file format\n" +
                             header("imagewrite", "DEBUG") + "incoming image #5\n" + header("imagewrite", "DEBUG") +
                             "writing image #5\n");
}

}  // namespace
