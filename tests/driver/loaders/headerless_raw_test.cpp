// Headerless raw loader: sizes from the configuration, sample widths, size check.
#include <gtest/gtest.h>

#include "driver/input_loaders.h"
#include "loader_test_support.h"

namespace {

// Runs loadHeaderlessRaw on files written to a temporary directory and checks the return value,
// the filled record and the console text. A table covers sample widths, the comparison of file
// length with the configured frame, and refusals; its rows take turns at one path. Records start
// out with leftovers from staleImage, so a success must overwrite them and a refusal must clear
// them. Further tests cover paths that cannot be read and one full-size frame.
struct RawCase {
    const char* what;
    std::vector<uint8_t> file;
    // Arguments of the call; for rows with result 1 they are also the values expected in the
    // record.
    int32_t width, height, bits;
    int result;
    std::vector<uint32_t> samples;
    std::string message;  // besides the load line, on either stream; %s stands for the file's name
};

// The short file shows the rounding: three bytes at 16 bits make one whole sample, 1, and the odd
// byte 2 is not used, so the result is 1, 0, 0. The 16000 x 16000 frame stays within both size
// registers and is refused only for its 256,000,000 samples.
TEST(HeaderlessRaw, SizesDepthsAndSizeCheck) {
    const std::vector<RawCase> cases = {
        {"8 bits, exact size", {1, 255, 3, 4, 5, 6, 7, 8}, 4, 2, 8, 1, {1, 255, 3, 4, 5, 6, 7, 8}, ""},
        {"12 bits, little-endian pairs", {0xFF, 0x0F, 0x01, 0x00}, 2, 1, 12, 1, {0x0FFF, 1}, ""},
        {"20 bits, four bytes each", {1, 2, 3, 0, 4, 5, 6, 0}, 2, 1, 20, 1, {0x030201, 0x060504}, ""},
        {"longer file: first w*h samples", {1, 2, 3, 4, 5}, 2, 1, 8, 1, {1, 2},
         "warning: %s holds 5 samples, more than the 2 samples of the configured 2x1 frame; only the "
         "first 2 are read\n"},
        {"longer by part of a sample", {1, 0, 2, 0, 3}, 2, 1, 16, 1, {1, 2},
         "%s holds 2 samples and 1 byte(s), more than the 2 samples of the configured 2x1 frame"},
        {"short file: rest 0", {1, 0, 2}, 3, 1, 16, 1, {1, 0, 0},
         "warning: %s holds 1 of the 3 samples its frame announces; the rest are 0\n"},
        {"empty file: no frame can come of it", {}, 2, 2, 8, 0, {}, "is empty"},
        {"width 0", {1}, 0, 1, 8, 0, {}, "frame size 0 x 1 is empty"},
        {"depth 0", {1}, 1, 1, 0, 0, {}, "bit depth 0 is outside 1..32"},
        {"depth 40", {1}, 1, 1, 40, 0, {}, "bit depth 40 is outside 1..32"},
        {"frame beyond the registers", {1}, 32768, 1, 8, 0, {}, "exceeds the input size registers"},
        {"frame beyond the exposure buffer", {1}, 16000, 16000, 12, 0, {}, "the exposure buffer holds"},
    };
    loader_test::TempDir dir;
    const std::string path = dir.file("in7.raw");
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        loader_test::writeFile(path, c.file);
        RawImage image = loader_test::staleImage();
        // Declared inside the loop because googletest allows one capture of a stream at a time;
        // text() ends this one before the next row starts another.
        loader_test::ConsoleCapture console;
        const int result = loadHeaderlessRaw(path, c.width, c.height, c.bits, image);
        const std::string text = console.text();
        EXPECT_EQ(result, c.result);
        // rfind from position 0 can match only at the start, so the load line has to come before
        // any other message.
        EXPECT_EQ(text.rfind("Load the raw image: " + path + "\n\n", 0), 0u) << text;
        std::string message = c.message;
        // The path is known only at run time, so it is put in place of the first %s here.
        if (message.find("%s") != std::string::npos) message.replace(message.find("%s"), 2, path);
        // An empty message is found in any text, so those rows check the load line alone.
        EXPECT_NE(text.find(message), std::string::npos) << text;
        if (c.result == 0) {
            loader_test::expectCleared(image);
            continue;
        }
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_EQ(image.type, kRawRggb);
        EXPECT_EQ(loader_test::samplesOf(image), c.samples);
    }
}

// A file that cannot be read: the system's reason for the caller's message.
TEST(HeaderlessRaw, MissingFileLeavesNoImageAndGivesItsReason) {
    loader_test::TempDir dir;
    const std::string path = dir.file("in.b7.bayer");
    RawImage image = loader_test::staleImage();
    loader_test::ConsoleCapture console;
    std::string problem;
    EXPECT_EQ(loadHeaderlessRaw(path, 4, 4, 12, image, &problem), 0);
    EXPECT_EQ(console.text(), "Can NOT Load the bayer raw image: " + path + "\n\n");
    EXPECT_EQ(problem, "No such file or directory");
    loader_test::expectCleared(image);

    // The path exists this time but is a directory. problem still holds the text of the first
    // call, so the check passes only if the loader replaces it.
    EXPECT_EQ(loadHeaderlessRaw(dir.path(), 4, 4, 12, image, &problem), 0);
    EXPECT_EQ(problem, "Is a directory");
}

TEST(HeaderlessRaw, FullHdFrameReadsWhole) {
    std::vector<uint8_t> bytes(1920 * 1080 * 2);
    // 31 is odd, so the bytes run through all 256 values before repeating. The first sample is
    // 0x2607, above the 12-bit range, so comparing whole buffers also shows that high bits are
    // kept.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 31 + 7);
    loader_test::TempDir dir;
    loader_test::writeFile(dir.file("frame.raw"), bytes);
    RawImage image;
    loader_test::ConsoleCapture console;
    ASSERT_EQ(loadHeaderlessRaw(dir.file("frame.raw"), 1920, 1080, 12, image), 1);
    EXPECT_EQ(image.buffer, bytes);
}

}  // namespace
