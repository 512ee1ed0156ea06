// DataWriterModule: byte layouts per format and depth, crops, the buffer
// capacity, forwarding and the connection rule.
#include "vpp_core/data_writer_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chain_capture.h"
#include "test_support.h"

namespace {

using vpp_test::ChainCapture;
using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;

// Pushes small images with known samples through a writer and compares the bytes it leaves in a
// buffer. Images come from this helper and mostly get their samples from fill; the fixture
// supplies the buffer, the crop sizes and a ready writer. Unused bytes keep the filler 0xEE, so
// tests read one byte past the expected data to see where writing stopped. The crop has to be set
// before the writer is built, and init has to run before process for the writer to be enabled.
std::unique_ptr<Image> make(ImageInfo info) { return std::unique_ptr<Image>(Image::create(info)); }

// Plane p sample (x, y) = base[p] + 4y + x.
void fill(Image& image, std::vector<int> base) {
    // base needs an entry for each plane of the image, as the index is not checked. The row step
    // is fixed at 4: with base 0x100, the second row of a chroma plane starts at 0x104 even if the
    // plane is two samples wide.
    for (int p = 0; p < image.getPlaneCount(); ++p) {
        ImageComponent* plane = image.getPlane(p);
        for (int y = 0; y < plane->getHeight(); ++y)
            for (int x = 0; x < plane->getWidth(); ++x) *plane->getPixel(x, y) = base[static_cast<size_t>(p)] + 4 * y + x;
    }
}

class DataWriterTest : public LoggingTest {
protected:
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64, 0xEE);
    // Holds width and height for Y, U and V in turn. All zeros mean no crop, so whole planes are
    // written; once a pair is set, a plane whose pair is zero is left out.
    int32_t crop[6] = {0, 0, 0, 0, 0, 0};

    // A writer initialised (and so enabled) for `info`.
    std::unique_ptr<DataWriterModule> writerFor(ImageInfo info, size_t capacity = 64) {
        auto writer = std::make_unique<DataWriterModule>(buffer.data(), capacity, crop);
        // init may change the description it receives; info is passed by value, so the caller's
        // copy stays usable for creating images.
        writer->init(info);
        return writer;
    }
    std::vector<uint8_t> written(size_t count) const { return {buffer.begin(), buffer.begin() + static_cast<long>(count)}; }
};

// The 8 luma samples take 16 bytes and each chroma plane, 2x2, takes 8, which makes 32. The 33rd
// byte must still be the filler. Luma sample 5 is 0x305 and is stored as 0x05, 3.
TEST_F(DataWriterTest, TenBitP422AllPlanesLowByteFirst) {
    const ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P422, 10, 10);
    const auto image = make(info);
    fill(*image, {0x300, 0x100, 0x200});
    const auto writer = writerFor(info);
    writer->process(image.get());
    EXPECT_EQ(writer->getBytesWritten(), 32u);
    EXPECT_EQ(written(33), (std::vector<uint8_t>{
                               0x00, 3, 0x01, 3, 0x02, 3, 0x03, 3, 0x04, 3, 0x05, 3, 0x06, 3, 0x07, 3,  // Y
                               0x00, 1, 0x01, 1, 0x04, 1, 0x05, 1,                                      // U
                               0x00, 2, 0x01, 2, 0x04, 2, 0x05, 2,                                      // V
                               0xEE}));
}

// With 2 x 1 set for luma and zeros for chroma, just two luma samples (four bytes) are written; U
// and V are left out.
TEST_F(DataWriterTest, MainPathCropWritesOnlyTheFirstSamplesOfRowZero) {
    const ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P422, 10, 10);
    const auto image = make(info);
    fill(*image, {0x300, 0x100, 0x200});
    crop[0] = 2;
    crop[1] = 1;
    const auto writer = writerFor(info);
    writer->process(image.get());
    EXPECT_EQ(written(5), (std::vector<uint8_t>{0x00, 3, 0x01, 3, 0xEE}));
}

TEST_F(DataWriterTest, CropsPerPlaneAndPlanesFollowEachOther) {
    const ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P420, 8, 8);
    const auto image = make(info);
    fill(*image, {10, 100, 200});
    // Luma keeps 3 x 2 samples, so 13 at the end of its first row is dropped; U keeps 1 x 1 and V
    // 2 x 1. That makes 6 + 1 + 2 = 9 bytes per image without gaps, and the second image starts at
    // byte 9.
    const int32_t sizes[6] = {3, 2, 1, 1, 2, 1};
    std::copy(sizes, sizes + 6, crop);
    const auto writer = writerFor(info);
    writer->process(image.get());
    writer->process(image.get());  // the second image follows the first
    const std::vector<uint8_t> one = {10, 11, 12, 14, 15, 16, 100, 200, 201};
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    two.push_back(0xEE);
    EXPECT_EQ(written(19), two);
}

// Alpha follows the colours as a single byte at both colour depths, provided it has at most 8
// bits. With a 10-bit alpha plane the pixel is written as if there were none.
TEST_F(DataWriterTest, RgbPixelLayouts) {
    const struct {
        const char* what;
        int bits, alphaBits;
        std::vector<uint8_t> firstPixel;
        size_t pixelBytes;
    } rows[] = {
        {"8 bits with 1-bit alpha: R G B A", 8, 1, {0x10, 0x20, 0x30, 1}, 4},
        {"8 bits without alpha", 8, 0, {0x10, 0x20, 0x30}, 3},
        {"12 bits: low byte first", 12, 0, {0x10, 0x0A, 0x20, 0x0B, 0x30, 0x0C}, 6},
        {"12 bits with 8-bit alpha", 12, 8, {0x10, 0x0A, 0x20, 0x0B, 0x30, 0x0C, 1}, 7},
        {"alpha above 8 bits is not written", 8, 10, {0x10, 0x20, 0x30}, 3},
    };
    for (const auto& row : rows) {
        // Every writer starts at the beginning of the shared buffer, so bytes from the previous
        // row have to be wiped.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        ImageInfo info = ImageInfo::frame(2, 1, P_COLOR_RGB, row.bits, row.bits);
        info.alphaBits = row.alphaBits;
        const auto image = make(info);
        // Gives 12-bit samples a high byte to check: green is 0xA00 + 0x100 + 0x20 = 0xB20, stored
        // as 0x20, 0x0B. At 8 bits green is 0x120 and just its low byte 0x20 is written.
        const int high = row.bits > 8 ? 0xA00 : 0;
        *image->getPixelR(0, 0) = high + 0x10;
        *image->getPixelG(0, 0) = high + 0x100 + 0x20;
        *image->getPixelB(0, 0) = high + 0x200 + 0x30;
        if (image->alphaPlane != nullptr) *image->alphaPlane->getPixel(0, 0) = 1;
        const auto writer = writerFor(info);
        writer->process(image.get());
        EXPECT_EQ(written(row.firstPixel.size()), row.firstPixel) << row.what;
        // The second pixel was not set and is expected to be zero. With 3 bytes per pixel, index 5
        // is its last byte and index 6 the first one behind the image.
        EXPECT_EQ(buffer[2 * row.pixelBytes - 1], 0x00) << row.what << ": the second pixel is written";
        EXPECT_EQ(buffer[2 * row.pixelBytes], 0xEE) << row.what << ": and nothing behind it";
    }
}

// Without init the writer is disabled, and even a direct call of procMain leaves the buffer and
// the byte count alone.
TEST_F(DataWriterTest, DisabledWriterWritesNothing) {
    const auto image = make(ImageInfo::frame(2, 2, P_COLOR_GRAY, 8, 8));
    DataWriterModule writer(buffer.data(), buffer.size(), crop);
    writer.procMain(image.get());
    EXPECT_FALSE(writer.isEnabled());
    EXPECT_EQ(writer.getBytesWritten(), 0u);
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(DataWriterTest, ImageThatDoesNotFitIsReportedAndNotWritten) {
    const ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P420, 8, 8);
    const auto image = make(info);
    fill(*image, {1, 2, 3});
    // The limit comes from the capacity argument alone; the buffer behind it has 64 bytes, so an
    // overrun would stay within valid memory.
    const auto writer = writerFor(info, 11);  // a frame takes 12 bytes
    writer->process(image.get());
    EXPECT_EQ(writer->getBytesWritten(), 0u);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(logText(),
              header("outdata", "ERROR") + "image does not fit the output buffer (12 bytes needed, 11 available)\n");

    // The same check for packed pixels: 4 pixels of 3 bytes need 12 and 11 are allowed, so not
    // even the three whole pixels that would fit are written.
    const ImageInfo rgbInfo = ImageInfo::frame(4, 1, P_COLOR_RGB, 8, 8);
    const auto rgb = make(rgbInfo);
    const auto rgbWriter = writerFor(rgbInfo, 11);
    rgbWriter->process(rgb.get());
    EXPECT_EQ(buffer[0], 0xEE);
}

// A crop beyond the plane is reduced, unlike an image beyond the buffer, which is dropped: 3 x 1
// on a 2 x 2 plane becomes 2 x 1. Row 0 (1, 2) is written and the error is logged.
TEST_F(DataWriterTest, CropLargerThanThePlaneIsClamped) {
    const ImageInfo info = ImageInfo::frame(2, 2, P_COLOR_GRAY, 8, 8);
    const auto image = make(info);
    fill(*image, {1});
    crop[0] = 3;
    crop[1] = 1;
    const auto writer = writerFor(info);
    writer->process(image.get());
    EXPECT_EQ(written(3), (std::vector<uint8_t>{1, 2, 0xEE}));
    EXPECT_EQ(logText(), header("outdata", "ERROR") + "crop 3 x 1 of plane 0 does not fit its 2 x 2 samples; clamped\n");
}

TEST_F(DataWriterTest, ForwardingAndConnection) {
    ChainCapture capture;
    const ImageInfo info = ImageInfo::frame(2, 2, P_COLOR_GRAY, 8, 8);
    // A null crop is accepted. The writer sits in the middle of a chain: besides filling the
    // buffer it passes the image on to its successor, which is nullModule until one is connected.
    DataWriterModule writer(buffer.data(), buffer.size(), nullptr);
    EXPECT_EQ(writer.getName(), "outdata");
    EXPECT_EQ(writer.getSuccessor(), &nullModule);
    writer.connectOutput(&capture);  // replaces nullModule silently
    ImageInfo copy = info;
    writer.init(copy);
    const auto image = make(info);
    image->ImageNumber = 4;
    writer.process(image.get());
    ASSERT_EQ(capture.images.size(), 1u);
    EXPECT_EQ(capture.images[0].imageNumber, 4);
    EXPECT_EQ(writer.getOutputImage(), nullptr) << "the received image is only borrowed";
    // A real successor can be connected once; a second attempt is fatal even if it names the same
    // module.
    EXPECT_EQ(fatalLine([&] { writer.connectOutput(&capture); }),
              header("outdata", "FATAL") + "attempt to change output connection\n");
}

}  // namespace
