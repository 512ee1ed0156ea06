// DNG seed writer: makes the dng_fuzz seed corpus, small DNGs of every layout the loader
// reads (byte orders, depths, strips, SubIFD, crops, digests, lossless JPEG strips and
// tiles) and the malformed ones its tests refuse, and checks that each one loads to its
// stored samples or is refused.
//   dng_seed_writer FOLDER   writes the seeds into FOLDER and checks them
//   dng_seed_writer          checks them only
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dng_test_writer.h"
#include "driver/dng_loader.h"
#include "lossless_jpeg_writer.h"

namespace {

using loader_test::TestDng;
using loader_test::TestDigest;
using loader_test::TestRational;

// The part of the stored frame that a load should return, in samples counted from the stored
// frame's top left corner.
struct Window {
    uint32_t left, top, width, height;
};

// One row of the seed table. Rows are filled by position, so a row that gives a window must also
// spell out `compress` and `refusal`, and a new member belongs at the end.
struct Seed {
    const char* name;
    // Applied to a default TestDng, so a row names only what differs from the default.
    std::function<void(TestDng&)> change;
    bool compress = false;          // data blocks as lossless JPEG streams
    const char* refusal = nullptr;  // part of the loader's message; nullptr: the seed loads
    Window window{0, 0, 32, 24};    // the loaded part of the stored samples
};

// Shared geometry: active columns 3 to 37 and rows 2 to 28 leave 34 by 26 samples, and the crop
// takes 30 by 22 of them from (1, 1). In stored coordinates the loaded part starts at left 3 + 1 =
// 4 and top 2 + 1 = 3, hence the window {4, 3, 30, 22} in the rows that load.
void activeAreaAndCrop(TestDng& dng) {
    dng.width = 40;
    dng.height = 30;
    // Top, left, bottom, right: rows come first here, while the crop pairs below put the
    // horizontal value first.
    dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};
    // Counted from the active area's corner, not from the stored frame's.
    dng.cropOrigin = std::array<TestRational, 2>{{{1, 1}, {1, 1}}};
    dng.cropSize = std::array<TestRational, 2>{{{30, 1}, {22, 1}}};
}

const std::vector<Seed>& seeds() {
    static const std::vector<Seed> list = {
        {"ok_rggb_le16.dng", [](TestDng&) {}},
        {"ok_bggr_be16.dng", [](TestDng& d) { d.bigEndian = true; d.cfaPattern = {2, 1, 1, 0}; }},
        {"ok_grbg_le12_packed.dng", [](TestDng& d) { d.bits = 12; d.cfaPattern = {1, 0, 2, 1}; }},
        {"ok_gbrg_be10_packed.dng", [](TestDng& d) { d.bigEndian = true; d.bits = 10; d.cfaPattern = {1, 2, 0, 1}; }},
        {"ok_8bit.dng", [](TestDng& d) { d.bits = 8; }},
        {"ok_subifd_be14_strips.dng",
         [](TestDng& d) { d.rawInSubIfd = true; d.bigEndian = true; d.bits = 14; d.rowsPerStrip = 7; }},
        {"ok_active_area_crop.dng", activeAreaAndCrop, false, nullptr, {4, 3, 30, 22}},
        {"ok_digests_iso_exposure.dng",
         [](TestDng& d) {
             d.bits = 12;
             d.digest = TestDigest::kBoth;
             // The two ISO values differ, but checkSeed does not compare gain or exposure; this
             // row only shows that such a file loads with its samples intact.
             d.iso = 400;
             d.isoInIfd0 = 100;
             d.exposureTime = TestRational{1, 30};
         }},
        {"ok_legacy_digest.dng", [](TestDng& d) { d.digest = TestDigest::kLegacy; }},
        {"ok_linearization_byte_digest.dng",
         [](TestDng& d) {
             // One entry for each 8-bit value; the largest is 255 * 16 = 4080.
             d.linearizationTable.resize(256);
             for (size_t v = 0; v < 256; ++v) d.linearizationTable[v] = static_cast<uint16_t>(v * 16);
             d.samples = loader_test::storedSamples(d);
             // Keeps each sample below 256, so it is a valid index into the table and fits in one
             // byte.
             for (uint16_t& s : d.samples) s &= 0xFF;
             d.digest = TestDigest::kNew;
             d.newDigestAsBytes = true;
         }},
        {"ok_lj92_strip_le12.dng",
         [](TestDng& d) { d.bits = 12; d.compression = 7; d.digest = TestDigest::kNew; }, true},
        {"ok_lj92_tiles_be14.dng",
         [](TestDng& d) {
             d.bigEndian = true;
             d.bits = 14;
             d.compression = 7;
             // On a frame of 32 by 24 this gives two by two tiles; the lower two hold 8 rows of
             // samples and 8 rows of padding.
             d.tileWidth = 16;
             d.tileLength = 16;
         },
         true},
        {"ok_lj92_crop_le15.dng",
         [](TestDng& d) {
             activeAreaAndCrop(d);
             d.bits = 15;
             d.compression = 7;
             d.digest = TestDigest::kLegacy;
         },
         true, nullptr, {4, 3, 30, 22}},
        {"bad_crop_too_wide.dng",
         [](TestDng& d) {
             d.width = 32768;  // one more than the input size register holds
             // A single row of 8-bit samples keeps the seed near 32 KiB in spite of its width.
             d.height = 1;
             d.bits = 8;
         },
         false, "exceeds the input size registers"},
        {"bad_no_dng_version.dng", [](TestDng& d) { d.dngVersion = false; }, false, "is not a DNG format file"},
        {"bad_linear_raw.dng", [](TestDng& d) { d.photometric = 34892; }, false,
         "Only Support BGGR CFA Pattern Now"},
        {"bad_deflate.dng", [](TestDng& d) { d.compression = 8; }, false, "Unsupported format!"},
        {"bad_lossy_jpeg.dng", [](TestDng& d) { d.compression = 34892; }, false, "Unsupported format!"},
        {"bad_float.dng", [](TestDng& d) { d.sampleFormat = 3; }, false, "Unsupported format!"},
        {"bad_truncated.dng", [](TestDng& d) { d.truncateDataBy = 3; }, false, "the raw image data is truncated"},
        {"bad_active_area_small.dng", [](TestDng& d) { d.activeArea = std::array<uint32_t, 4>{0, 0, 8, 8}; }, false,
         "cannot decode the raw image"},
        {"bad_cfa_rgbg.dng", [](TestDng& d) { d.cfaPattern = {0, 1, 2, 1}; }, false, "Unsupported format!"},
        {"bad_cfa_2x4.dng",
         [](TestDng& d) {
             d.cfaCols = 4;
             // Two rows of four that repeat the 2 by 2 pattern 0 1 / 1 2, so what sets this seed
             // apart is the declared pattern size, not the colours.
             d.cfaPattern = {0, 1, 0, 1, 1, 2, 1, 2};
         },
         false, "Unsupported format!"},
        {"bad_uncompressed_tiles.dng", [](TestDng& d) { d.tileWidth = 16; d.tileLength = 16; }, false,
         "in tiles or in strips out of sequence"},
        {"bad_strips_reversed.dng", [](TestDng& d) { d.rowsPerStrip = 5; d.reverseStrips = true; }, false,
         "in tiles or in strips out of sequence"},
        {"bad_strip_gaps.dng", [](TestDng& d) { d.rowsPerStrip = 5; d.stripGap = 6; }, false,
         "in tiles or in strips out of sequence"},
        {"bad_crop_outside.dng",
         [](TestDng& d) {
             // Must come first, because the lines below overwrite the crop it sets.
             activeAreaAndCrop(d);
             // 10 + 25 = 35 columns, one more than the active area's 34; the 22 rows still fit, so
             // only the width is out of bounds.
             d.cropOrigin = std::array<TestRational, 2>{{{10, 1}, {0, 1}}};
             d.cropSize = std::array<TestRational, 2>{{{25, 1}, {22, 1}}};
         },
         false, "lies outside the active area"},
        {"bad_crop_zero_denominator.dng",
         [](TestDng& d) {
             activeAreaAndCrop(d);
             d.cropOrigin = std::array<TestRational, 2>{{{1, 0}, {0, 1}}};
         },
         false, "the default crop has a zero denominator"},
        {"bad_new_digest.dng",
         [](TestDng& d) {
             d.bits = 12;
             d.digest = TestDigest::kNew;
             // The last sample of the first row when the frame is 32 wide.
             d.flipSample = 31;
         },
         false, "does not match its NewRawImageDigest"},
        {"bad_legacy_digest.dng", [](TestDng& d) { d.digest = TestDigest::kLegacy; d.corruptLegacyDigest = true; },
         false, "does not match its RawImageDigest"},
        {"bad_lj92_digest.dng",
         [](TestDng& d) {
             d.bits = 12;
             d.compression = 7;
             d.digest = TestDigest::kNew;
             // Row 3, column 4 of a frame 32 wide. blockSamples changes it before compression, so
             // the stream itself is well formed and only the digest can tell.
             d.flipSample = 100;
         },
         true, "does not match its NewRawImageDigest"},
    };
    return list;
}

// The stored samples of each data block in file order, edge tiles padded with zeros.
std::vector<std::vector<uint16_t>> blockSamples(const TestDng& dng, uint32_t& blockWidth, uint32_t& blockHeight) {
    // Works on its own copy, so the `stored` samples in makeSeed keep the unflipped value.
    std::vector<uint16_t> samples = loader_test::storedSamples(dng);
    // Only the lowest bit changes, so the sample stays within its bit depth; an index past the end
    // throws.
    if (dng.flipSample) samples.at(*dng.flipSample) ^= 1;
    // Without tiles the whole frame is one block and rowsPerStrip is not looked at. A compressed
    // seed therefore has to keep a single strip, or the number of streams would not match the
    // file's offsets.
    blockWidth = dng.tileWidth != 0 ? dng.tileWidth : dng.width;
    blockHeight = dng.tileWidth != 0 ? dng.tileLength : dng.height;
    std::vector<std::vector<uint16_t>> blocks;
    // Left to right, then top to bottom: the order in which TIFF numbers its tiles, and in which
    // replaceDataBlocks assigns the streams.
    for (uint32_t top = 0; top < dng.height; top += blockHeight) {
        for (uint32_t left = 0; left < dng.width; left += blockWidth) {
            std::vector<uint16_t> block(size_t{blockWidth} * blockHeight, 0);
            // The bounds on y and x stop at the frame's edge, which leaves the rest of an edge
            // tile at zero.
            for (uint32_t y = top; y < dng.height && y < top + blockHeight; ++y) {
                for (uint32_t x = left; x < dng.width && x < left + blockWidth; ++x) {
                    block[size_t{y - top} * blockWidth + x - left] = samples[size_t{y} * dng.width + x];
                }
            }
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

// Builds the file with uncompressed data first, so tags and digest come from writeTestDng; for a
// compressed seed the data blocks are then swapped for JPEG streams. Returns false if the file has
// no offset and count entries that fit the streams.
bool makeSeed(const Seed& seed, std::vector<uint8_t>& file, std::vector<uint16_t>& stored, uint32_t& width) {
    TestDng dng;
    seed.change(dng);
    file = loader_test::writeTestDng(dng);
    stored = loader_test::storedSamples(dng);
    // The row stride of `stored`, which checkSeed needs because a crop makes the loaded width
    // smaller.
    width = dng.width;
    if (!seed.compress) return true;
    uint32_t blockWidth = 0, blockHeight = 0;
    std::vector<std::vector<uint8_t>> streams;
    // The call runs once, before the first pass, so both block sizes are set when the body reads
    // them.
    for (const auto& block : blockSamples(dng, blockWidth, blockHeight)) {
        streams.push_back(fuzz_seeds::losslessJpeg(block, blockWidth, blockHeight, dng.bits));
    }
    return fuzz_seeds::replaceDataBlocks(file, streams);
}

// What `action` prints on standard output and standard error (the loaders' console text
// and their "error:" lines), kept off the console.
std::string printedBy(const std::function<void()>& action) {
    // Text still buffered from before would otherwise end up in the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Copies of the real descriptors, needed to put the console back afterwards.
    const int savedOut = capture != nullptr ? dup(STDOUT_FILENO) : -1;
    const int savedErr = capture != nullptr ? dup(STDERR_FILENO) : -1;
    if (savedOut < 0 || savedErr < 0) {
        if (capture != nullptr) std::fclose(capture);
        // Without a capture the action still runs, but the text is empty: seeds that should load
        // can still pass, while those expecting a message fail.
        action();
        return {};
    }
    // Redirecting the descriptors, not the streams, also catches text that a library writes by its
    // own means.
    dup2(fileno(capture), STDOUT_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    action();
    // Has to happen before the descriptors are restored, or the buffered text would go to the
    // console and be missing here.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::string text;
    // The duplicates share one file position, which now stands at the end of the text.
    std::rewind(capture);
    // `c` is an int so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// Loads the seed and compares the outcome with what the seed is meant to show.
bool checkSeed(const Seed& seed, const std::vector<uint8_t>& file, const std::vector<uint16_t>& stored,
               uint32_t storedWidth) {
    RawImage image;
    float gain = 1.0f, exposure = 1.0f;
    int result = 0;
    const std::string printed =
        printedBy([&] { result = loadDngFromMemory(file.data(), file.size(), image, gain, exposure, seed.name); });
    // The message is checked as well as the result, so a seed refused for some other reason counts
    // as a failure.
    if (seed.refusal != nullptr) return result == -1 && printed.find(seed.refusal) != std::string::npos;
    // The size is compared first because the loop below indexes the buffer by the window's
    // dimensions.
    if (result != 0 || image.width != static_cast<int32_t>(seed.window.width) ||
        image.height != static_cast<int32_t>(seed.window.height)) {
        return false;
    }
    for (uint32_t y = 0; y < seed.window.height; ++y) {
        for (uint32_t x = 0; x < seed.window.width; ++x) {
            const size_t k = size_t{y} * seed.window.width + x;
            // The loaded buffer holds two bytes per sample, low byte first, whatever the depth and
            // byte order of the file.
            const uint32_t value = image.buffer[2 * k] | image.buffer[2 * k + 1] << 8;
            // For the cropped seeds the first loaded sample is compared with stored[3 * 40 + 4],
            // that is stored[124].
            if (value != stored[size_t{seed.window.top + y} * storedWidth + seed.window.left + x]) return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "";
    int failures = 0;
    for (const Seed& seed : seeds()) {
        std::vector<uint8_t> file;
        std::vector<uint16_t> stored;
        uint32_t width = 0;
        if (!makeSeed(seed, file, stored, width)) {
            std::fprintf(stderr, "dng_seed_writer: cannot build %s\n", seed.name);
            ++failures;
            // A seed that cannot be built is neither checked nor written.
            continue;
        }
        if (!checkSeed(seed, file, stored, width)) {
            std::fprintf(stderr, "dng_seed_writer: %s is not %s as intended\n", seed.name,
                         seed.refusal == nullptr ? "loaded" : "refused");
            ++failures;
        }
        // Reached after a failed check too, so a seed that misbehaves is still written and can be
        // examined.
        if (folder.empty()) continue;
        const std::string path = folder + "/" + seed.name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
        // fclose stands first so that it runs even after a short write; it also reports errors
        // that appear only when the buffer is flushed.
        if (out != nullptr) written = std::fclose(out) == 0 && written;
        if (!written) {
            std::fprintf(stderr, "dng_seed_writer: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    std::printf("dng_seed_writer: %zu seeds, %d not as intended\n", seeds().size(), failures);
    return failures == 0 ? 0 : 1;
}
