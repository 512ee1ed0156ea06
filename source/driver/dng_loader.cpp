// DNG loader: checks the file's structure and digest, decodes the stored raw mosaic
// and copies its default crop out of the active area.
#include "driver/dng_loader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/dng_digest.h"
#include "driver/dng_ljpeg_check.h"
#include "driver/dng_metadata.h"
#include "driver/dng_raw_decoder.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/diagnostics.h"

// Turns a DNG file into a RawImage holding its default crop as 16-bit little-endian samples.
// loadDng reads the file and passes the bytes to loadDngFromMemory, which goes from metadata
// through format, crop and data-block checks to decoding, then compares the digest and copies the
// crop. The order matters: the JPEG check reads at offsets that the block check has bounded, and
// the digest needs the whole stored image, margins included. Refusals clear the image, leave a
// reason for the caller and give -1. After a successful load loadDng also writes the samples to a
// dump file.
const char* const kDngInputDumpName = "dng_in.dat";

namespace {

// Compression schemes: uncompressed and lossless JPEG are decoded; deflate and lossy
// JPEG are refused.
constexpr uint32_t kCompressionNone = 1;
constexpr uint32_t kCompressionLosslessJpeg = 7;
constexpr uint32_t kSampleFormatUnsigned = 1;
// Samples reach the feed as 16-bit values and are fed at 12 bits; data of more than
// 16 bits cannot be loaded.
constexpr uint32_t kMaxStoredBits = 16;
// Given to the frame check and the allocation as the sample depth. The copy does not rescale to
// it: samples keep their stored values, and the white level travels along in statedMaximum.
constexpr int32_t kDngFeedBits = 12;

// Clears the record first, so a failed load does not leave an earlier frame in it.
int fail(RawImage& image) {
    clearRawImage(image);
    return -1;
}

// Records why the file is refused (for the caller's one-line message) and fails.
int refuse(RawImage& image, std::string* problem, const std::string& reason) {
    if (problem) *problem = reason;
    return fail(image);
}

std::string describeLayout(const DngRawIfd& raw) {
    return std::to_string(raw.width) + "x" + std::to_string(raw.height) + ", " + std::to_string(raw.bitsPerSample) +
           " bits, compression " + std::to_string(raw.compression) + ", sample format " +
           std::to_string(raw.sampleFormat);
}

// The first lossless-JPEG block that is not a complete stream, as "strip 2: ...", or "".
std::string damagedLosslessJpegBlock(const uint8_t* data, const DngRawIfd& raw) {
    // Other compressions have no JPEG stream to follow. The block offsets and sizes are used below
    // without a bounds test, so dataBlocksComplete must have accepted them first.
    if (raw.compression != kCompressionLosslessJpeg) return "";
    const uint32_t blockWidth = raw.tiled ? raw.tileWidth : raw.width;
    for (size_t k = 0; k < raw.blockOffsets.size(); ++k) {
        uint64_t rows = raw.tiled ? raw.tileLength : raw.rowsPerStrip;
        // The last strip may be short: with 100 rows in strips of 32, strip 3 holds 4. The inner
        // minimum keeps the subtraction from wrapping when a surplus strip starts past the image,
        // which then counts 0 rows. Tiles keep their full length, since edge tiles are stored
        // padded.
        if (!raw.tiled) rows = std::min<uint64_t>(rows, raw.height - std::min<uint64_t>(raw.height, k * rows));
        const std::string problem =
            losslessJpegBlockProblem(data + raw.blockOffsets[k], raw.blockByteCounts[k], rows * blockWidth);
        if (!problem.empty()) return (raw.tiled ? "tile " : "strip ") + std::to_string(k) + ": " + problem;
    }
    return "";
}

// The RawImage type of a 2x2 colour filter pattern (colour codes 0 R, 1 G, 2 B of row 0
// then row 1), or -1 for any other arrangement.
int32_t patternType(const DngRawIfd& raw) {
    static constexpr struct { uint8_t colours[4]; int32_t type; } kPatterns[] = {
        {{0, 1, 1, 2}, kRawRggb},
        {{2, 1, 1, 0}, kRawBggr},
        {{1, 0, 2, 1}, kRawGrbg},
        {{1, 2, 0, 1}, kRawGbrg},
    };
    // Only a rectangular 2x2 arrangement (layout 1) can match the four patterns above.
    if (raw.cfaRepeatRows != 2 || raw.cfaRepeatCols != 2 || raw.cfaLayout != 1) return -1;
    uint8_t colours[4];
    // Pattern entries are translated through the plane colours before the comparison: with plane
    // colours 0, 1, 2, the pattern 1 2 0 1 stays as it is and gives kRawGbrg.
    for (int k = 0; k < 4; ++k) colours[k] = raw.cfaPlaneColor[raw.cfaPattern[k]];
    for (const auto& row : kPatterns) {
        if (std::equal(colours, colours + 4, row.colours)) return row.type;
    }
    return -1;
}

bool isDecodable(const DngRawIfd& raw) {
    return (raw.compression == kCompressionNone || raw.compression == kCompressionLosslessJpeg) &&
           raw.sampleFormat == kSampleFormatUnsigned && raw.bitsPerSample <= kMaxStoredBits;
}

// LibRaw reads uncompressed data as one run of rows from the first strip on: it needs
// strips that follow each other without gaps, and misreads tiles.
bool uncompressedLayoutReadable(const DngRawIfd& raw) {
    // Compressed blocks are located one by one, so their order and spacing do not matter here.
    if (raw.compression != kCompressionNone) return true;
    if (raw.tiled) return false;
    // Rows are padded to whole bytes: 101 samples of 12 bits are 1212 bits, so 152 bytes.
    const uint64_t rowBytes = (uint64_t{raw.width} * raw.bitsPerSample + 7) / 8;
    uint64_t stripBytes = 0;
    // Rows per strip can be as large as 4294967295 in a file with a single strip, so the product
    // is checked instead of being left to wrap.
    if (__builtin_mul_overflow(uint64_t{raw.rowsPerStrip}, rowBytes, &stripBytes)) return false;
    for (size_t k = 1; k < raw.blockOffsets.size(); ++k) {
        // With 32 rows of 152 bytes, strips must start exactly 4864 bytes apart. The order is
        // tested too, so that a strip placed before its predecessor is refused even where an
        // unsigned difference would wrap.
        if (raw.blockOffsets[k] - raw.blockOffsets[k - 1] != stripBytes || raw.blockOffsets[k] < raw.blockOffsets[k - 1])
            return false;
    }
    return true;
}

// Every strip or tile lies inside the file, and uncompressed ones hold all their rows.
bool dataBlocksComplete(const DngRawIfd& raw, size_t size) {
    const uint32_t blockWidth = raw.tiled ? raw.tileWidth : raw.width;
    const uint64_t rowBytes = (uint64_t{blockWidth} * raw.bitsPerSample + 7) / 8;
    const uint64_t rowsPerBlock = raw.tiled ? raw.tileLength : raw.rowsPerStrip;
    for (size_t k = 0; k < raw.blockOffsets.size(); ++k) {
        const uint64_t offset = raw.blockOffsets[k];
        const uint64_t bytes = raw.blockByteCounts[k];
        // Comparing the offset first keeps size - offset from going below zero, and avoids the sum
        // offset + bytes, which could overflow.
        if (offset > size || bytes > size - offset) return false;
        // The size of a compressed block says nothing about its rows; damagedLosslessJpegBlock
        // follows the codes instead.
        if (raw.compression != kCompressionNone) continue;
        uint64_t rows = rowsPerBlock;
        if (!raw.tiled) rows = std::min<uint64_t>(rowsPerBlock, raw.height - k * rowsPerBlock);
        // bytes < rows * rowBytes, without the product (it can pass 2^64 for absurd sizes).
        if (rows != 0 && bytes / rows < rowBytes) return false;
    }
    return true;
}

struct CropWindow {
    uint32_t left = 0, top = 0, width = 0, height = 0;  // in stored-image coordinates
};

// The default crop inside the active area; false (with the message printed) when it
// has a zero denominator or reaches outside the active area.
bool findCrop(const DngRawIfd& raw, const std::string& sourceName, CropWindow& crop) {
    // All four denominators are tested before the first division below.
    const tiff::Rational* parts[] = {&raw.cropOriginH, &raw.cropOriginV, &raw.cropSizeH, &raw.cropSizeV};
    for (const tiff::Rational* part : parts) {
        if (part->denominator == 0) {
            printError("%s: the default crop has a zero denominator", sourceName.c_str());
            return false;
        }
    }
    // Rationals are divided as unsigned integers.
    const uint64_t originH = raw.cropOriginH.numerator / raw.cropOriginH.denominator;
    // The fraction is dropped: an origin of 17/2 becomes 8.
    const uint64_t originV = raw.cropOriginV.numerator / raw.cropOriginV.denominator;
    const uint64_t width = raw.cropSizeH.numerator / raw.cropSizeH.denominator;
    const uint64_t height = raw.cropSizeV.numerator / raw.cropSizeV.denominator;
    const uint64_t activeWidth = raw.activeRight - raw.activeLeft;
    const uint64_t activeHeight = raw.activeBottom - raw.activeTop;
    // An empty crop is refused along with one that reaches too far. A crop that ends exactly on
    // the active area's edge is accepted.
    if (width == 0 || height == 0 || originH + width > activeWidth || originV + height > activeHeight) {
        printError("%s: the default crop %llu x %llu at (%llu, %llu) lies outside the active area "
                   "%llu x %llu",
                   sourceName.c_str(), static_cast<unsigned long long>(width),
                   static_cast<unsigned long long>(height), static_cast<unsigned long long>(originH),
                   static_cast<unsigned long long>(originV), static_cast<unsigned long long>(activeWidth),
                   static_cast<unsigned long long>(activeHeight));
        return false;
    }
    // The crop origin counts from the active area, while the decoded samples include the margins:
    // an active left edge of 16 and an origin of 8 give column 24.
    crop.left = static_cast<uint32_t>(raw.activeLeft + originH);
    crop.top = static_cast<uint32_t>(raw.activeTop + originV);
    crop.width = static_cast<uint32_t>(width);
    crop.height = static_cast<uint32_t>(height);
    return true;
}

// Compares the stored digest (the new one when present) with the decoded samples.
bool digestMatches(const DngMetadata& metadata, const std::vector<uint16_t>& samples, const std::string& sourceName) {
    // The digests cover the whole stored image, so the width without any crop serves as both row
    // length and pitch.
    const DngStoredSamples stored{samples.data(), metadata.raw.width, metadata.raw.width, metadata.raw.height};
    const char* tagName = nullptr;
    // A file that carries neither digest passes.
    bool matches = true;
    // When both digests are present only the new one decides; the older one is not consulted, even
    // after a mismatch.
    if (metadata.newRawImageDigest) {
        tagName = "NewRawImageDigest";
        matches = newRawImageDigest(stored, newDigestUsesBytes(metadata.raw)) == *metadata.newRawImageDigest;
    } else if (metadata.rawImageDigest) {
        tagName = "RawImageDigest";
        matches = legacyRawImageDigest(stored) == *metadata.rawImageDigest;
    }
    if (!matches) {
        printError("%s: the raw image does not match its %s; the file is damaged", sourceName.c_str(), tagName);
    }
    return matches;
}

}  // namespace

// Returns 0 with the image filled, or -1 with it cleared and the reason in *problem when the
// caller passed one. gain and exposureTime are written only on success and only from usable tags,
// so the caller's own values serve as defaults.
int loadDngFromMemory(const uint8_t* data, size_t size, RawImage& image, float& gain, float& exposureTime,
                      const std::string& sourceName, std::string* problem) {
    if (problem) problem->clear();
    DngMetadata metadata;
    if (!readDngMetadata(data, size, metadata)) {
        std::printf("%s is not a DNG format file.\n", sourceName.c_str());
        return refuse(image, problem, "not a DNG file with a valid raw image");
    }
    const DngRawIfd& raw = metadata.raw;
    if (!isDecodable(raw)) {
        std::printf("Unsupported format!\n");
        return refuse(image, problem,
                      describeLayout(raw) + ": only unsigned samples of up to 16 bits, uncompressed or lossless JPEG");
    }
    if (raw.photometric != kDngPhotometricCfa) {
        std::printf("Only Support BGGR CFA Pattern Now\n");  // quirk: the text names one pattern; all four load
        return refuse(image, problem, "the raw image is not a colour filter mosaic");
    }
    const int32_t type = patternType(raw);
    if (type < 0) {
        std::printf("Unsupported format!\n");
        return refuse(image, problem, "the colour filter is not a 2x2 Bayer pattern (RGGB, BGGR, GRBG, GBRG)");
    }
    CropWindow crop;
    if (!findCrop(raw, sourceName, crop)) return refuse(image, problem, "the default crop lies outside the image");
    // It is the crop's size that must suit a frame, as the stored image with its margins is never
    // fed.
    const std::string frameProblem = rawFrameProblem(crop.width, crop.height, kDngFeedBits, type);
    if (!frameProblem.empty()) {
        printError("%s: %s", sourceName.c_str(), frameProblem.c_str());
        return refuse(image, problem, frameProblem);
    }
    if (!uncompressedLayoutReadable(raw)) {
        const std::string reason = "uncompressed raw data in tiles or in strips out of sequence is not supported";
        printError("%s: %s", sourceName.c_str(), reason.c_str());
        return refuse(image, problem, reason);
    }
    // Has to come before the JPEG check and the decoder, which both read at the offsets tested
    // here.
    if (!dataBlocksComplete(raw, size)) {
        printError("%s: the raw image data is truncated", sourceName.c_str());
        return refuse(image, problem, "the raw image data is truncated");
    }
    const std::string damaged = damagedLosslessJpegBlock(data, raw);
    if (!damaged.empty()) {
        const std::string reason = "the lossless JPEG raw data is damaged (" + damaged + ")";
        printError("%s: %s", sourceName.c_str(), reason.c_str());
        return refuse(image, problem, reason);
    }

    std::vector<uint16_t> stored;
    std::string decodeProblem;
    if (!decodeDngStoredSamples(data, size, raw, stored, decodeProblem)) {
        const std::string reason = "cannot decode the raw image (" + describeLayout(raw) + "): " + decodeProblem;
        printError("%s: %s", sourceName.c_str(), reason.c_str());
        return refuse(image, problem, reason);
    }
    // Compared before the output is allocated, so damaged samples never reach the caller's image.
    if (!digestMatches(metadata, stored, sourceName))
        return refuse(image, problem, "the raw image does not match its digest; the file is damaged");

    // The loop below writes two bytes for each cropped sample without a bounds test, so the buffer
    // must be sized for exactly this width and height.
    allocRawImage(image, static_cast<int32_t>(crop.width), static_cast<int32_t>(crop.height), kDngFeedBits, type);
    image.statedMaximum = raw.whiteLevel;
    uint8_t* out = image.buffer.data();
    for (uint32_t y = 0; y < crop.height; ++y) {
        // The row is widened to size_t before the multiplication, so a large image does not
        // overflow 32 bits. With a width of 4000, a crop at top 8 and left 24 starts at sample
        // 32024.
        const uint16_t* src = stored.data() + size_t{crop.top + y} * raw.width + crop.left;
        for (uint32_t x = 0; x < crop.width; ++x) {
            *out++ = static_cast<uint8_t>(src[x]);
            *out++ = static_cast<uint8_t>(src[x] >> 8);
        }
    }
    // A missing tag or a zero denominator leaves exposureTime as the caller set it.
    if (metadata.exposureTime && metadata.exposureTime->denominator != 0) {
        exposureTime = static_cast<float>(static_cast<double>(metadata.exposureTime->numerator) /
                                          static_cast<double>(metadata.exposureTime->denominator));
    }
    // ISO 100 counts as gain 1, so ISO 400 gives 4.0. An ISO of 0 is taken as not stated.
    if (metadata.isoSpeed && *metadata.isoSpeed != 0) gain = static_cast<float>(*metadata.isoSpeed) / 100.0f;
    return 0;
}

bool writeDngInputDump(const RawImage& image, const std::string& path, uint32_t& largest) {
    // Set before the file is opened, so the caller gets the largest sample even when the dump
    // cannot be written.
    largest = largestRawSample(image);
    OutputFile file;
    if (!file.open(path)) return false;
    // The record's 16-bit samples are already little-endian.
    file.write(image.buffer.data(), image.buffer.size());
    return file.close();
}

int loadDng(const std::string& name, RawImage& image, float& gain, float& exposureTime,
            const std::string& dumpDirectory, std::string* problem) {
    if (problem) problem->clear();
    std::printf("\nStart load a dng file: %s\n", name.c_str());
    std::vector<uint8_t> bytes;
    std::string readProblem;
    // Failures to read end here with the reader's own reason; only a complete file goes on to the
    // parser.
    switch (readInputFile(name, bytes, &readProblem)) {
        case InputReadStatus::kCannotOpen:
            std::printf("%s is not exist.\n", name.c_str());
            return refuse(image, problem, readProblem);
        case InputReadStatus::kTooLarge:
            reportTooLargeInput(name);
            return refuse(image, problem, readProblem);
        case InputReadStatus::kOk: break;
    }
    // The reason and the cleared image are already in place from the inner call, so the status is
    // simply passed on.
    if (loadDngFromMemory(bytes.data(), bytes.size(), image, gain, exposureTime, name, problem) != 0) return -1;

    // Without a directory the dump goes to the working directory; with "out" it becomes
    // out/dng_in.dat.
    const std::string path = dumpDirectory.empty() ? kDngInputDumpName : dumpDirectory + "/" + kDngInputDumpName;
    uint32_t largest = 0;
    writeDngInputDump(image, path, largest);  // a failure is reported and ends the run after the frame
    std::printf("\nFinish dng load. imax %d\n", static_cast<int>(largest));
    return 0;
}
