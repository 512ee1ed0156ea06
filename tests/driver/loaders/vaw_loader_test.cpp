// VAW loader: header fields, sample layouts per depth and type, short files, refusals.
#include <gtest/gtest.h>

#include "driver/input_loaders.h"
#include "loader_test_support.h"

namespace {

// Builds VAW files in memory, writes them to a temporary directory and checks what loadVaw
// returns, prints and stores. A file is a 128-byte header followed by the samples; width and
// height are little-endian 16-bit values at offsets 0 and 2, depth and type single bytes at 4 and
// 5. The table varies depth, type, payload length and frame size, and a separate test covers a
// missing file. Records start with leftovers, so refusals must clear them.
std::vector<uint8_t> vawFile(uint32_t width, uint32_t height, uint32_t bits, uint32_t type,
                             const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> file(128 + payload.size(), 0xEE);  // bytes 6-127 are not read
    std::copy(payload.begin(), payload.end(), file.begin() + 128);
    // Low byte first: a width of 20000, 0x4E20, is stored as 20 4E. The casts drop higher bits, so
    // sizes must stay within 65535 and depth and type within 255.
    file[0] = static_cast<uint8_t>(width);
    file[1] = static_cast<uint8_t>(width >> 8);
    file[2] = static_cast<uint8_t>(height);
    file[3] = static_cast<uint8_t>(height >> 8);
    file[4] = static_cast<uint8_t>(bits);
    file[5] = static_cast<uint8_t>(type);
    return file;
}

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    // Counting from 1 gives neighbouring bytes different values, so a wrong offset or byte order
    // changes the samples: at 12 bits the first two bytes read as 0x0201. The 256th byte would
    // wrap to 0.
    for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>(k + 1);
    return bytes;
}

// One file with its expected outcome; rows with result 0 leave the numbers at 0 and the samples
// empty.
struct VawCase {
    const char* what;
    std::vector<uint8_t> file;
    int result;
    int32_t width, height, bits, type;
    std::vector<uint32_t> samples;
    const char* message;  // must appear on the console; empty: only the load line
};

// The refusal rows isolate one rule each. 8192 x 8000 is 65,536,000 samples, below the 67,108,864
// units of the exposure buffer, so only the missing data can refuse it. The short file has 5
// bytes, which at 16 bits are 2 whole samples. A width of 20000 fits the register at up to 16
// bits, but at 20 bits it is doubled to 40000, above 32767.
TEST(VawLoader, LayoutsShortFilesAndRefusals) {
    const std::vector<VawCase> cases = {
        {"2 x 2, 12 bits, type 0: 8 bytes from offset 128", vawFile(2, 2, 12, 0, counting(8)), 1, 2, 2, 12, 0,
         {0x0201, 0x0403, 0x0605, 0x0807}, ""},
        {"8 bits: one byte per sample", vawFile(3, 1, 8, 4, {10, 20, 30}), 1, 3, 1, 8, 4, {10, 20, 30}, ""},
        {"20 bits: four bytes per sample", vawFile(1, 2, 20, 1, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 1, 2, 20, 1,
         {0x030201, 0x060504}, ""},
        {"32 bits", vawFile(1, 1, 32, 0, {0xFF, 0xFF, 0xFF, 0xFF}), 1, 1, 1, 32, 0, {0xFFFFFFFF}, ""},
        {"1 bit", vawFile(2, 1, 1, 0, {1, 0}), 1, 2, 1, 1, 0, {1, 0}, ""},
        {"type 5: three samples per pixel", vawFile(2, 1, 8, 5, counting(6)), 1, 2, 1, 8, 5, {1, 2, 3, 4, 5, 6}, ""},
        {"type 6: four samples per pixel", vawFile(1, 1, 8, 6, counting(4)), 1, 1, 1, 8, 6, {1, 2, 3, 4}, ""},
        {"type 7: (3wh+1)/2 samples", vawFile(1, 1, 8, 7, counting(2)), 1, 1, 1, 8, 7, {1, 2}, ""},
        {"type 8: two samples per pixel", vawFile(1, 1, 8, 8, counting(2)), 1, 1, 1, 8, 8, {1, 2}, ""},
        {"type 9: three samples per pixel", vawFile(1, 1, 8, 9, counting(3)), 1, 1, 1, 8, 9, {1, 2, 3}, ""},
        {"other types: one sample per pixel", vawFile(2, 1, 8, 200, counting(2)), 1, 2, 1, 8, 200, {1, 2}, ""},
        {"trailing data is ignored", vawFile(2, 1, 8, 0, counting(5)), 1, 2, 1, 8, 0, {1, 2}, ""},
        // Fewer samples than the header announces: refused before the frame is allocated.
        {"short file", vawFile(2, 2, 16, 0, counting(5)), 0, 0, 0, 0, 0, {},
         "its header announces 4 samples, the file holds 2\n"},
        {"no samples at all", vawFile(1, 2, 8, 0, {}), 0, 0, 0, 0, 0, {},
         "its header announces 2 samples, the file holds 0\n"},
        {"8192 x 8000 x 16 bits announced, no samples", vawFile(8192, 8000, 16, 0, {}), 0, 0, 0, 0, 0, {},
         "its header announces 65536000 samples, the file holds 0\n"},
        {"header shorter than 128 bytes", std::vector<uint8_t>{2, 0, 2, 0, 8, 0}, 0, 0, 0, 0, 0, {},
         "the VAW header needs 128 bytes, the input holds 6"},
        {"depth 0", vawFile(2, 2, 0, 0, counting(4)), 0, 0, 0, 0, 0, {}, "bit depth 0 is outside 1..32"},
        {"depth 33", vawFile(2, 2, 33, 0, counting(32)), 0, 0, 0, 0, 0, {}, "bit depth 33 is outside 1..32"},
        {"depth 255", vawFile(2, 2, 255, 0, {}), 0, 0, 0, 0, 0, {}, "bit depth 255 is outside 1..32"},
        {"width 0", vawFile(0, 2, 8, 0, {}), 0, 0, 0, 0, 0, {}, "frame size 0 x 2 is empty"},
        {"65535 x 65535", vawFile(65535, 65535, 16, 0, {}), 0, 0, 0, 0, 0, {}, "exceeds the input size registers"},
        {"doubled width beyond the register", vawFile(20000, 2, 20, 0, {}), 0, 0, 0, 0, 0, {},
         "exceeds the input size registers"},
        {"type 6 beyond the exposure buffer", vawFile(30000, 16000, 8, 6, {}), 0, 0, 0, 0, 0, {},
         "the exposure buffer holds"},
    };
    loader_test::TempDir dir;
    const std::string path = dir.file("in.vaw");
    for (const VawCase& c : cases) {
        SCOPED_TRACE(c.what);
        loader_test::writeFile(path, c.file);
        RawImage image = loader_test::staleImage();
        // Lives for one row: text() below ends the capture, and only then may the next row start a
        // new one.
        loader_test::ConsoleCapture console;
        const int result = loadVaw(path, image);
        const std::string text = console.text();
        EXPECT_EQ(result, c.result);
        // The load line must open the output even when the file is refused afterwards; it depends
        // only on the file having been opened.
        EXPECT_EQ(text.rfind("Load the vaw image: " + path + "\n\n", 0), 0u) << text;
        // An empty message matches any text, so for those rows the line above is the only check on
        // the output.
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        if (c.result == 0) {
            loader_test::expectCleared(image);
            continue;
        }
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bits, c.bits);
        // The type byte is handed on unchanged, even one without a layout of its own, such as 200.
        EXPECT_EQ(image.type, c.type);
        // Comparing the vectors also compares their lengths, which checks the samples per pixel of
        // the type.
        EXPECT_EQ(loader_test::samplesOf(image), c.samples);
    }
}

TEST(VawLoader, MissingFileIsRefused) {
    loader_test::TempDir dir;
    const std::string path = dir.file("absent.vaw");
    RawImage image = loader_test::staleImage();
    loader_test::ConsoleCapture console;
    EXPECT_EQ(loadVaw(path, image), 0);
    // Whole text again: when the file cannot be opened, the error line stands in place of the load
    // line.
    EXPECT_EQ(console.text(), "error:Can NOT Load the vaw image: " + path + "\n\n");
    loader_test::expectCleared(image);
}

}  // namespace
