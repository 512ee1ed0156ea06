// DNG loader: patterns, file layouts, active area and default crop, stored values,
// exposure and ISO, the dng_in.dat dump, digests and refusals. Every DNG here is
// written by the test itself (dng_test_writer).
#include "driver/dng_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../../planned_outputs.h"
#include "driver/output_kinds.h"
#include "dng_test_writer.h"
#include "loader_test_support.h"

namespace {

using loader_test::TestDng;
using loader_test::TestDigest;

// Passed in as the gain and exposure the caller already has. The loader replaces them only by
// usable values from the file, so the tests compare against these two to see that they were left
// alone.
constexpr float kConfiguredGain = 1.5f;
constexpr float kConfiguredExposure = 0.02f;

// Collects everything a load can change, so that one check function can judge a refusal. The path
// is kept because the console messages repeat it.
struct LoadOutcome {
    int result = 0;
    RawImage image;
    float gain = kConfiguredGain;
    float exposure = kConfiguredExposure;
    std::string console;
    std::string path;
};

// Writes the DNG into its own directory and loads it through the file entry point,
// with the dump beside it.
LoadOutcome load(const loader_test::TempDir& dir, const std::vector<uint8_t>& file) {
    LoadOutcome out;
    out.path = dir.file("in5.dng");
    loader_test::writeFile(out.path, file);
    // Begins with staleImage() instead of an empty RawImage, so that the check for a cleared image
    // after a refusal has something to prove.
    out.image = loader_test::staleImage();
    // The dump's path is entered as a planned output before the load that writes it.
    test_outputs::plan(output_kinds::kDngSampleDump, {dir.file(kDngInputDumpName)});
    // Starts after the file is written, so the text holds only what is printed during the load. It
    // is read before the capture goes out of scope.
    loader_test::ConsoleCapture console;
    out.result = loadDng(out.path, out.image, out.gain, out.exposure, dir.path());
    out.console = console.text();
    return out;
}

// The stored samples of the window (left, top, width x height), by the test's ramp.
std::vector<uint32_t> window(const TestDng& dng, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    // Coordinates count from the corner of the stored image, not from the active area. In an image
    // 40 wide, left 4 and top 3 start at index 3 * 40 + 4 = 124. Right and bottom edges are
    // exclusive.
    const std::vector<uint16_t> stored = loader_test::storedSamples(dng);
    std::vector<uint32_t> samples;
    for (uint32_t y = top; y < top + height; ++y) {
        for (uint32_t x = left; x < left + width; ++x) samples.push_back(stored[size_t{y} * dng.width + x]);
    }
    return samples;
}

// States the whole contract of a refusal: result -1, the reason on the console, a cleared image,
// gain and exposure as they were, no dump file and no closing message. A test for a new kind of
// refusal should go through here, so that none of these is forgotten.
void expectRefused(const LoadOutcome& out, const std::string& message, const loader_test::TempDir& dir) {
    EXPECT_EQ(out.result, -1);
    EXPECT_NE(out.console.find(message), std::string::npos) << out.console;
    loader_test::expectCleared(out.image);
    EXPECT_EQ(out.gain, kConfiguredGain);
    EXPECT_EQ(out.exposure, kConfiguredExposure);
    EXPECT_FALSE(std::filesystem::exists(dir.file(kDngInputDumpName)));
    EXPECT_EQ(out.console.find("Finish dng load"), std::string::npos);
}

TEST(DngLoader, ColourFilterPatternGivesType) {
    // The bytes are plane colours, 0 for R, 1 for G and 2 for B, listed row by row: 1 0 2 1 reads
    // G R / B G. These four are the arrangements with the two greens on a diagonal.
    const struct { std::vector<uint8_t> pattern; int32_t type; } rows[] = {
        {{0, 1, 1, 2}, kRawRggb}, {{2, 1, 1, 0}, kRawBggr}, {{1, 0, 2, 1}, kRawGrbg}, {{1, 2, 0, 1}, kRawGbrg},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        TestDng dng;
        dng.cfaPattern = row.pattern;
        loader_test::TempDir dir;
        const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
        ASSERT_EQ(out.result, 0) << out.console;
        EXPECT_EQ(out.image.type, row.type);
        EXPECT_EQ(out.image.width, 32);
        EXPECT_EQ(out.image.height, 24);
        EXPECT_EQ(out.image.bits, 12);
        loader_test::expectSamples(out.image, window(dng, 0, 0, 32, 24));
    }
}

TEST(DngLoader, OtherColourFiltersAreRefused) {
    // The 2 x 4 row reads R G R G / G B G B, which is RGGB written twice, and is refused all the
    // same: the repeat itself has to be 2 x 2.
    const struct { const char* what; uint32_t rows, cols; std::vector<uint8_t> pattern; } cases[] = {
        {"R G / B G", 2, 2, {0, 1, 2, 1}},
        {"all green", 2, 2, {1, 1, 1, 1}},
        {"2 x 4 repeat", 2, 4, {0, 1, 0, 1, 1, 2, 1, 2}},
        {"1 x 2 repeat", 1, 2, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDng dng;
        dng.cfaRows = c.rows;
        dng.cfaCols = c.cols;
        dng.cfaPattern = c.pattern;
        loader_test::TempDir dir;
        expectRefused(load(dir, loader_test::writeTestDng(dng)), "Unsupported format!\n", dir);
    }
}

TEST(DngLoader, FileLayoutsDecodeToTheStoredValues) {
    // Byte orders, packed depths, the raw image behind a thumbnail, strips out of order.
    const struct { const char* what; bool bigEndian; uint32_t bits; bool subIfd; uint32_t rowsPerStrip; } rows[] = {
        {"little-endian 16 bits", false, 16, false, 0},
        {"big-endian 16 bits", true, 16, false, 0},
        {"12 bits packed", false, 12, false, 0},
        {"big-endian 12 bits packed", true, 12, false, 0},
        {"10 bits packed", false, 10, false, 0},
        {"8 bits", false, 8, false, 0},
        {"raw image in a SubIFD", false, 16, true, 0},
        {"strips of 5 rows", false, 16, false, 5},
        {"big-endian 14-bit strips", true, 14, false, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestDng dng;
        dng.bigEndian = row.bigEndian;
        dng.bits = row.bits;
        dng.rawInSubIfd = row.subIfd;
        // The image has 24 rows, so strips of 5 rows give five strips with 4 rows in the last, and
        // strips of 7 give four with 3 in the last. The short last strip is thereby covered too.
        dng.rowsPerStrip = row.rowsPerStrip;
        loader_test::TempDir dir;
        const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
        ASSERT_EQ(out.result, 0) << out.console;
        // The loaded image reports 12 bits for every row here, also for those stored with 8, 10,
        // 14 or 16 bits, while the samples keep their stored values.
        EXPECT_EQ(out.image.bits, 12);
        loader_test::expectSamples(out.image, window(dng, 0, 0, 32, 24));
    }
}

TEST(DngLoader, UncompressedLayoutsTheDecoderMisreadsAreRefused) {
    // LibRaw reads uncompressed rows on from the first strip: strips out of order or
    // apart, and tiles, would give wrong samples.
    const struct { const char* what; bool reverse; uint32_t gap, tileWidth, tileLength; } rows[] = {
        {"strips last first", true, 0, 0, 0},
        {"gaps between strips", false, 6, 0, 0},
        {"16 x 16 tiles", false, 0, 16, 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestDng dng;
        // Splits the 24 rows into five strips. With a single strip, neither the reversed order nor
        // the gaps would make a difference.
        dng.rowsPerStrip = 5;
        dng.reverseStrips = row.reverse;
        dng.stripGap = row.gap;
        dng.tileWidth = row.tileWidth;
        dng.tileLength = row.tileLength;
        loader_test::TempDir dir;
        // The same message covers all three layouts, and the refusal comes before the dump or the
        // image is filled.
        expectRefused(load(dir, loader_test::writeTestDng(dng)),
                      "in5.dng: uncompressed raw data in tiles or in strips out of sequence is not supported", dir);
    }
}

TEST(DngLoader, DefaultCropInsideTheActiveArea) {
    // An unset optional leaves the tag out of the file. The active area is given as top, left,
    // bottom, right, while the crop's origin and size put the horizontal value first, so the two
    // must not be read in the same order.
    struct Case {
        const char* what;
        std::optional<std::array<uint32_t, 4>> active;  // top, left, bottom, right
        std::optional<std::array<loader_test::TestRational, 2>> origin, size;
        uint32_t left, top, width, height;  // expected window of the stored image
    };
    // The crop origin counts from the active area: left 3 + 1 = 4 and top 2 + 1 = 3 in the first
    // row. Rationals are cut to integers before they are added, so 3/2 gives 1, 5/2 gives 2 and
    // 45/2 gives 22. Without a crop the size is 37 - 3 = 34 by 28 - 2 = 26. The corner case fits
    // exactly, with 11 + 23 = 34 and 3 + 23 = 26.
    const Case cases[] = {
        {"active area, odd crop origin", std::array<uint32_t, 4>{2, 3, 28, 37},
         std::array<loader_test::TestRational, 2>{{{1, 1}, {1, 1}}},
         std::array<loader_test::TestRational, 2>{{{30, 1}, {22, 1}}}, 4, 3, 30, 22},
        {"rationals divide as integers", std::array<uint32_t, 4>{2, 3, 28, 37},
         std::array<loader_test::TestRational, 2>{{{3, 2}, {5, 2}}},
         std::array<loader_test::TestRational, 2>{{{45, 2}, {22, 1}}}, 4, 4, 22, 22},
        {"no crop: the whole active area", std::array<uint32_t, 4>{2, 3, 28, 37}, std::nullopt, std::nullopt, 3, 2, 34,
         26},
        {"crop reaching the active area's corner", std::array<uint32_t, 4>{2, 3, 28, 37},
         std::array<loader_test::TestRational, 2>{{{11, 1}, {3, 1}}},
         std::array<loader_test::TestRational, 2>{{{23, 1}, {23, 1}}}, 14, 5, 23, 23},
        {"crop without active area", std::nullopt, std::array<loader_test::TestRational, 2>{{{5, 1}, {1, 1}}},
         std::array<loader_test::TestRational, 2>{{{24, 1}, {22, 1}}}, 5, 1, 24, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDng dng;
        // Larger than the default image, so that the active area leaves a margin on all four
        // sides.
        dng.width = 40;
        dng.height = 30;
        dng.activeArea = c.active;
        dng.cropOrigin = c.origin;
        dng.cropSize = c.size;
        loader_test::TempDir dir;
        const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
        ASSERT_EQ(out.result, 0) << out.console;
        EXPECT_EQ(out.image.width, static_cast<int32_t>(c.width));
        EXPECT_EQ(out.image.height, static_cast<int32_t>(c.height));
        loader_test::expectSamples(out.image, window(dng, c.left, c.top, c.width, c.height));
    }
}

TEST(DngLoader, CropOutsideTheActiveAreaIsRefused) {
    // Against an active area of 34 x 26, the wide crop ends at 10 + 25 = 35 and the high one at 5
    // + 22 = 27, each one sample too far. A width of 0 is reported like a crop outside the area,
    // while a zero denominator has its own message, whether it stands in the origin or in the
    // size.
    const struct {
        const char* what;
        std::array<loader_test::TestRational, 2> origin, size;
        const char* message;
    } cases[] = {
        {"too wide", {{{10, 1}, {0, 1}}}, {{{25, 1}, {22, 1}}}, "lies outside the active area 34 x 26"},
        {"too high", {{{0, 1}, {5, 1}}}, {{{22, 1}, {22, 1}}}, "lies outside the active area"},
        {"empty", {{{0, 1}, {0, 1}}}, {{{0, 1}, {22, 1}}}, "lies outside the active area"},
        {"zero denominator", {{{1, 0}, {0, 1}}}, {{{22, 1}, {22, 1}}}, "the default crop has a zero denominator"},
        {"zero size denominator", {{{0, 1}, {0, 1}}}, {{{22, 1}, {22, 0}}}, "zero denominator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDng dng;
        dng.width = 40;
        dng.height = 30;
        // Without this area the first two crops would fit into the stored 40 x 30 image.
        dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};
        dng.cropOrigin = c.origin;
        dng.cropSize = c.size;
        loader_test::TempDir dir;
        expectRefused(load(dir, loader_test::writeTestDng(dng)), c.message, dir);
    }
}

TEST(DngLoader, LinearizationTableIsNotApplied) {
    // The table would map every value v to 4095 - v; the loader keeps the stored values.
    TestDng dng;
    dng.bits = 12;
    // One entry for each value that 12 bits can hold.
    dng.linearizationTable.resize(4096);
    // No value maps to itself, because 4095 is odd and v = 4095 - v has no whole solution. If the
    // table were applied, every sample would come out different.
    for (uint32_t v = 0; v < 4096; ++v) dng.linearizationTable[v] = static_cast<uint16_t>(4095 - v);
    loader_test::TempDir dir;
    const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
    ASSERT_EQ(out.result, 0) << out.console;
    loader_test::expectSamples(out.image, window(dng, 0, 0, 32, 24));
}

TEST(DngLoader, IsoAndExposureTime) {
    // The expected gain is the ISO value divided by 100, so ISO 50 gives 0.5. ISO 0 and an
    // exposure with a zero denominator count as absent and keep the configured value. Gain and
    // exposure are independent: a file with one of them leaves the other as configured.
    const struct {
        const char* what;
        std::optional<loader_test::TestRational> exposure;
        std::optional<uint16_t> iso, isoInIfd0;
        float gain, exposureTime;
    } cases[] = {
        {"ISO 400, 1/30 s", loader_test::TestRational{1, 30}, 400, std::nullopt, 4.0f, static_cast<float>(1.0 / 30.0)},
        {"ISO 50, 1/2 s", loader_test::TestRational{1, 2}, 50, std::nullopt, 0.5f, 0.5f},
        {"ISO 150, 40/1000 s", loader_test::TestRational{40, 1000}, 150, std::nullopt, 1.5f,
         static_cast<float>(40.0 / 1000.0)},
        {"neither: configured values stay", std::nullopt, std::nullopt, std::nullopt, kConfiguredGain,
         kConfiguredExposure},
        {"ISO in IFD0 only", std::nullopt, std::nullopt, 200, 2.0f, kConfiguredExposure},
        {"EXIF ISO wins over IFD0", std::nullopt, 800, 100, 8.0f, kConfiguredExposure},
        {"exposure with zero denominator stays", loader_test::TestRational{1, 0}, std::nullopt, std::nullopt,
         kConfiguredGain, kConfiguredExposure},
        {"ISO 0 stays", std::nullopt, 0, std::nullopt, kConfiguredGain, kConfiguredExposure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDng dng;
        dng.exposureTime = c.exposure;
        dng.iso = c.iso;
        dng.isoInIfd0 = c.isoInIfd0;
        loader_test::TempDir dir;
        const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
        ASSERT_EQ(out.result, 0) << out.console;
        // Compared exactly, without a tolerance. The expected exposures are divided in double and
        // then narrowed to float, so a different way of rounding in the loader could fail here.
        EXPECT_EQ(out.gain, c.gain);
        EXPECT_EQ(out.exposure, c.exposureTime);
    }
}

TEST(DngLoader, DumpsTheLoadedSamplesToDngInDat) {
    TestDng dng;
    dng.width = 40;
    dng.height = 30;
    dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};
    dng.cropOrigin = std::array<loader_test::TestRational, 2>{{{1, 1}, {1, 1}}};
    dng.cropSize = std::array<loader_test::TestRational, 2>{{{30, 1}, {22, 1}}};
    loader_test::TempDir dir;
    const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
    ASSERT_EQ(out.result, 0) << out.console;

    // Crop origin 1, 1 inside an active area that starts at left 3 and top 2 gives the window at
    // 4, 3.
    const std::vector<uint32_t> expected = window(dng, 4, 3, 30, 22);
    std::vector<uint8_t> dump;
    for (uint32_t s : expected) {
        // The dump is 16 bits per sample with the low byte first, so 0x0123 is stored as 23 01.
        // The 30 x 22 = 660 samples make 1320 bytes, with no header before them.
        dump.push_back(static_cast<uint8_t>(s & 0xFF));
        dump.push_back(static_cast<uint8_t>(s >> 8));
    }
    EXPECT_EQ(loader_test::readFile(dir.file("dng_in.dat")), dump);
    // The maximum is taken over the cropped samples, so a brighter sample in the margin must not
    // show up in the message.
    const uint32_t imax = *std::max_element(expected.begin(), expected.end());
    // The whole console text is compared, so an additional line from the loader fails this test.
    EXPECT_EQ(out.console, "\nStart load a dng file: " + out.path + "\n\nFinish dng load. imax " +
                               std::to_string(imax) + "\n");
}

TEST(DngLoader, DigestsGuardTheRawData) {
    // asBytes says how the writer computes the new digest. The loader makes that choice from the
    // bit depth and the table size, and a row loads only if both agree: with 256 entries a digest
    // over 16-bit samples is refused.
    struct Case {
        const char* what;
        TestDigest digest;
        bool asBytes;
        size_t tableEntries;  // linearization table size, 0 for none
        uint32_t bits;
        // Index into the stored image, which is 40 samples wide: 100 is row 2, column 20, inside
        // the active area. Index 0 lies in the margin and is still noticed, since the digest
        // covers the stored image and not only the part that is loaded.
        std::optional<size_t> flip;
        // With both digests in the file a wrong legacy digest does no harm, because the new one is
        // checked in its place. Alone in the file it leads to a refusal.
        bool corruptLegacy;
        const char* refusal;  // nullptr: loads
    };
    const Case cases[] = {
        {"RawImageDigest good", TestDigest::kLegacy, false, 0, 16, std::nullopt, false, nullptr},
        {"NewRawImageDigest good", TestDigest::kNew, false, 0, 16, std::nullopt, false, nullptr},
        {"both good", TestDigest::kBoth, false, 0, 12, std::nullopt, false, nullptr},
        {"RawImageDigest, one sample flipped", TestDigest::kLegacy, false, 0, 16, size_t{100}, false,
         "the raw image does not match its RawImageDigest; the file is damaged"},
        {"NewRawImageDigest, one sample flipped", TestDigest::kNew, false, 0, 12, size_t{31}, false,
         "the raw image does not match its NewRawImageDigest; the file is damaged"},
        {"flipped sample in the margin", TestDigest::kNew, false, 0, 16, size_t{0}, false, "NewRawImageDigest"},
        {"new digest checked, old one ignored", TestDigest::kBoth, false, 0, 16, std::nullopt, true, nullptr},
        {"old digest alone checked", TestDigest::kLegacy, false, 0, 16, std::nullopt, true, "RawImageDigest"},
        {"256-entry table: new digest over bytes", TestDigest::kNew, true, 256, 16, std::nullopt, false, nullptr},
        {"256-entry table: a 16-bit digest fails", TestDigest::kNew, false, 256, 16, std::nullopt, false,
         "NewRawImageDigest"},
        {"257-entry table: 16-bit digest", TestDigest::kNew, false, 257, 16, std::nullopt, false, nullptr},
        {"8-bit data: new digest over bytes", TestDigest::kNew, true, 0, 8, std::nullopt, false, nullptr},
        {"8-bit data: old digest over 16 bits", TestDigest::kLegacy, false, 0, 8, std::nullopt, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDng dng;
        dng.width = 40;
        dng.height = 30;
        dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};
        dng.bits = c.bits;
        dng.digest = c.digest;
        dng.newDigestAsBytes = c.asBytes;
        dng.flipSample = c.flip;
        dng.corruptLegacyDigest = c.corruptLegacy;
        // Runs after size and depth are set, because the samples fetched below are made from them.
        if (c.tableEntries != 0) {
            dng.linearizationTable.assign(c.tableEntries, 0);
            for (size_t v = 0; v < c.tableEntries; ++v) dng.linearizationTable[v] = static_cast<uint16_t>(v * 16);
            // Stored values index the table.
            dng.samples = loader_test::storedSamples(dng);
            // Brings every sample into the range of the table: with 256 entries, 300 becomes 300 %
            // 256 = 44.
            for (uint16_t& s : dng.samples) s = static_cast<uint16_t>(s % c.tableEntries);
        }
        loader_test::TempDir dir;
        const LoadOutcome out = load(dir, loader_test::writeTestDng(dng));
        if (c.refusal == nullptr) {
            EXPECT_EQ(out.result, 0) << out.console;
            // No crop is set, so the whole active area of 34 x 26 from left 3 and top 2 is
            // expected.
            loader_test::expectSamples(out.image, window(dng, 3, 2, 34, 26));
        } else {
            expectRefused(out, c.refusal, dir);
        }
    }
}

TEST(DngLoader, RefusesWhatIsNotALoadableDng) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    };
    // Builds a default DNG, lets the caller change one property and returns the finished bytes.
    // Each refusal then comes from that one change, as the unchanged DNG loads.
    auto variant = [](auto change) {
        TestDng dng;
        change(dng);
        return loader_test::writeTestDng(dng);
    };
    // The first rows fail at recognising the format: four bytes of a TIFF header are too few, and
    // a TIFF without DNGVersion is not taken for a DNG. The number 34892 appears twice with
    // different meanings, as LinearRaw for the photometric tag and as lossy JPEG for the
    // compression tag.
    const Case cases[] = {
        {"PNG file", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "in5.dng is not a DNG format file.\n"},
        {"four bytes", {'I', 'I', 42, 0}, "is not a DNG format file.\n"},
        {"empty file", {}, "is not a DNG format file.\n"},
        {"TIFF without DNGVersion", variant([](TestDng& d) { d.dngVersion = false; }), "is not a DNG format file.\n"},
        {"LinearRaw image", variant([](TestDng& d) { d.photometric = 34892; }), "Only Support BGGR CFA Pattern Now\n"},
        {"deflate compression", variant([](TestDng& d) { d.compression = 8; }), "Unsupported format!\n"},
        {"lossy JPEG compression", variant([](TestDng& d) { d.compression = 34892; }), "Unsupported format!\n"},
        {"floating-point samples", variant([](TestDng& d) { d.sampleFormat = 3; }), "Unsupported format!\n"},
        {"truncated raw data", variant([](TestDng& d) { d.truncateDataBy = 3; }),
         "in5.dng: the raw image data is truncated"},
        {"active area smaller than the decoder takes", variant([](TestDng& d) {
             // Top and left 0, bottom and right 8: an area of 8 x 8 in a stored image of 32 x 24.
             // The tags are consistent, and the refusal comes only when the image is decoded.
             d.activeArea = std::array<uint32_t, 4>{0, 0, 8, 8};
         }),
         "cannot decode the raw image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loader_test::TempDir dir;
        expectRefused(load(dir, c.file), c.message, dir);
    }
}

// Calls loadDng directly, because load() would create the file first.
TEST(DngLoader, MissingFile) {
    loader_test::TempDir dir;
    const std::string path = dir.file("absent.dng");
    RawImage image = loader_test::staleImage();
    float gain = kConfiguredGain, exposure = kConfiguredExposure;
    loader_test::ConsoleCapture console;
    EXPECT_EQ(loadDng(path, image, gain, exposure, dir.path()), -1);
    // The start line is printed before the file is opened, so it precedes the error here as well.
    EXPECT_EQ(console.text(), "\nStart load a dng file: " + path + "\n" + path + " is not exist.\n");
    loader_test::expectCleared(image);
    EXPECT_FALSE(std::filesystem::exists(dir.file(kDngInputDumpName)));
}

// Called without a name and without a directory: there is no place for a dump, and a successful
// load prints nothing. The "Start load" and "Finish dng load" lines thus belong to the file entry
// point alone.
TEST(DngLoader, MemoryEntryLoadsWithoutDump) {
    TestDng dng;
    dng.cfaPattern = {2, 1, 1, 0};
    dng.iso = 400;
    const std::vector<uint8_t> file = loader_test::writeTestDng(dng);
    RawImage image;
    float gain = kConfiguredGain, exposure = kConfiguredExposure;
    loader_test::ConsoleCapture console;
    ASSERT_EQ(loadDngFromMemory(file.data(), file.size(), image, gain, exposure), 0);
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(image.type, kRawBggr);
    // ISO 400 divided by 100, so the metadata is applied here just as it is through the file entry
    // point.
    EXPECT_EQ(gain, 4.0f);
    loader_test::expectSamples(image, window(dng, 0, 0, 32, 24));
}

}  // namespace
