// DNG loader: lossless-JPEG raw data that the decoder cannot decode completely is
// refused, whatever the digest tags say (none here): a zeroed, random, cut or
// marker-less stream, and an uncompressed image relabelled as lossless JPEG. The
// intact stream loads to its stored samples, so the refusals come from the damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "dng_test_writer.h"
#include "driver/dng_loader.h"
#include "loader_test_support.h"
#include "lossless_jpeg_writer.h"

namespace {

using loader_test::TestDng;

// Sets the label only: written as it is, the file holds uncompressed samples under compression 7,
// the TIFF code for JPEG. compressedDng puts a real stream in their place, and the last refusal
// case uses the file unchanged.
TestDng losslessJpegDng() {
    TestDng dng;
    dng.bits = 12;
    dng.compression = 7;
    return dng;
}

// A DNG whose one strip is the lossless-JPEG stream of its samples, after `damage`.
std::vector<uint8_t> compressedDng(const std::function<void(std::vector<uint8_t>&)>& damage) {
    // The same TestDng describes the file and supplies the samples for the encoder, so size and
    // depth in the tags agree with those in the stream.
    const TestDng dng = losslessJpegDng();
    std::vector<uint8_t> file = loader_test::writeTestDng(dng);
    std::vector<uint8_t> stream =
        fuzz_seeds::losslessJpeg(loader_test::storedSamples(dng), dng.width, dng.height, dng.bits);
    // Damage comes before the stream goes into the file. A stream that it shortens is therefore
    // stored as a complete block, and the loader meets a broken stream and not a truncated file.
    damage(stream);
    EXPECT_TRUE(fuzz_seeds::replaceDataBlocks(file, {stream}));
    return file;
}

// The bytes after the stream's start-of-scan header: the entropy-coded samples.
size_t scanDataStart(const std::vector<uint8_t>& stream) {
    // After the marker FF DA come two bytes of header length, high byte first, which count
    // themselves. With the marker at 20 and a length of 8 the result is 20 + 2 + 8 = 30. The bound
    // k + 3 keeps both length bytes inside the stream.
    for (size_t k = 0; k + 3 < stream.size(); ++k) {
        if (stream[k] == 0xFF && stream[k + 1] == 0xDA) return k + 2 + (size_t{stream[k + 2]} << 8 | stream[k + 3]);
    }
    // Without a start-of-scan marker the end is returned, so a loop that starts here changes
    // nothing.
    return stream.size();
}

struct Loaded {
    int result = 0;
    RawImage image;
    std::string console;
};

Loaded loadBytes(const std::vector<uint8_t>& file) {
    Loaded out;
    float gain = 1.0f, exposure = 1.0f;
    // Capturing starts before the load and the text is taken while the capture is still alive.
    loader_test::ConsoleCapture console;
    // The name passed last is what the refusals print, hence "error: shot.dng: " in the checks.
    out.result = loadDngFromMemory(file.data(), file.size(), out.image, gain, exposure, "shot.dng");
    out.console = console.text();
    return out;
}

TEST(DngDamagedStream, IntactStreamLoadsItsSamples) {
    const Loaded out = loadBytes(compressedDng([](std::vector<uint8_t>&) {}));
    ASSERT_EQ(out.result, 0) << out.console;
    const std::vector<uint16_t> stored = loader_test::storedSamples(losslessJpegDng());
    loader_test::expectSamples(out.image, std::vector<uint32_t>(stored.begin(), stored.end()));
}

// The random case expects only "strip 0: ", as its exact reason depends on the bytes drawn. The
// zeroed case gets through all 32 x 24 = 768 samples and is refused for the bytes left over.
TEST(DngDamagedStream, UndecodableStreamsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> file;
        const char* reason;
    };
    const Case cases[] = {
        {"every byte zero", [] { return compressedDng([](std::vector<uint8_t>& s) { s.assign(s.size(), 0); }); },
         "strip 0: no start-of-image marker"},
        {"no start-of-image marker", [] { return compressedDng([](std::vector<uint8_t>& s) { s[0] = s[1] = 0; }); },
         "strip 0: no start-of-image marker"},
        {"coded samples random",
         [] {
             return compressedDng([](std::vector<uint8_t>& s) {
                 // A fixed seed gives the same bytes on every run and platform, since the standard
                 // defines the output of mt19937.
                 std::mt19937 random(14);
                 for (size_t k = scanDataStart(s); k < s.size(); ++k) s[k] = static_cast<uint8_t>(random());
             });
         },
         "strip 0: "},
        {"coded samples zeroed",
         [] {
             return compressedDng([](std::vector<uint8_t>& s) {
                 for (size_t k = scanDataStart(s); k < s.size(); ++k) s[k] = 0;
             });
         },
         "bytes of coded data follow the last of the 768 samples"},
        {"second half of the coded samples missing",
         [] {
             return compressedDng([](std::vector<uint8_t>& s) {
                 const size_t start = scanDataStart(s);
                 // Keeps the headers and the first half of the coded data: a start of 40 in 100
                 // bytes leaves 40 + 30 = 70.
                 s.resize(start + (s.size() - start) / 2);
             });
         },
         "of 768 samples"},
        {"uncompressed samples labelled as lossless JPEG", [] { return loader_test::writeTestDng(losslessJpegDng()); },
         "strip 0: no start-of-image marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded out = loadBytes(c.file());
        EXPECT_EQ(out.result, -1) << out.console;
        // A refusal must not leave partly decoded samples behind for the caller.
        loader_test::expectCleared(out.image);
        EXPECT_NE(out.console.find("error: shot.dng: "), std::string::npos) << out.console;
        EXPECT_NE(out.console.find("lossless JPEG"), std::string::npos) << "the reason names the compression\n"
                                                                        << out.console;
        EXPECT_NE(out.console.find(c.reason), std::string::npos) << out.console;
    }
}

}  // namespace
