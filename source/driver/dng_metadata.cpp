// DNG metadata read from the file's own directories.
#include "driver/dng_metadata.h"

#include <algorithm>
#include <set>

#include "driver/raw_image.h"

namespace {

// Turns the bytes of a DNG file into a DngMetadata record by looking up tags in its TIFF
// directories. readDngMetadata takes the version, digests and exposure from IFD0, then the
// exposure from the EXIF directory, then walks the SubIFD tree and hands the main image's
// directory to readRawIfd. The order inside readRawIfd matters, because the block count and crop
// steps use sizes read before them. An absent optional tag gets its default, while an inconsistent
// image layout fails the whole read. After a failure the record may be partly filled.
enum Tag : uint16_t {
    kNewSubFileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kSampleFormat = 339,
    kCfaRepeatPatternDim = 33421,
    kCfaPattern = 33422,
    kExposureTime = 33434,
    kExifIfd = 34665,
    kIsoSpeedRatings = 34855,
    kDngVersion = 50706,
    kCfaPlaneColor = 50710,
    kCfaLayout = 50711,
    kLinearizationTable = 50712,
    kWhiteLevel = 50717,
    kDefaultCropOrigin = 50719,
    kDefaultCropSize = 50720,
    kActiveArea = 50829,
    kRawImageDigest = 50858,
    kNewRawImageDigest = 51111,
};

// IFD0 and its SubIFDs (breadth first) are searched for the main image; a file with
// more directories than this, or with a directory reached twice, is refused.
constexpr size_t kMaxIfds = 128;
// Largest colour filter repeat pattern a DNG may declare.
constexpr uint32_t kMaxCfaRepeat = 8;

using Entries = std::vector<tiff::Entry>;

// The first match wins when a tag is repeated. The pointer leads into `entries`, so it is valid
// only while that vector is unchanged and alive.
const tiff::Entry* findTag(const Entries& entries, uint16_t tag) {
    for (const tiff::Entry& entry : entries) {
        if (entry.tag == tag) return &entry;
    }
    return nullptr;
}

// First unsigned value of a tag, or `fallback` when the tag is absent or unreadable.
uint32_t firstValue(const tiff::Reader& reader, const Entries& entries, uint16_t tag, uint32_t fallback) {
    uint32_t value = fallback;
    const tiff::Entry* entry = findTag(entries, tag);
    if (entry == nullptr || !reader.unsignedAt(*entry, 0, value)) return fallback;
    return value;
}

// Sizes the array from the file's own count, so readDataBlocks checks that count against the image
// geometry before calling. After a failure `values` has its full length but is not completely
// filled.
bool readValues(const tiff::Reader& reader, const tiff::Entry& entry, std::vector<uint64_t>& values) {
    values.resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) {
        uint32_t value = 0;
        if (!reader.unsignedAt(entry, i, value)) return false;
        values[i] = value;
    }
    return true;
}

std::optional<DngDigest> readDigest(const tiff::Reader& reader, const Entries& entries, uint16_t tag) {
    const tiff::Entry* entry = findTag(entries, tag);
    // A digest of the wrong length or type counts as missing and does not fail the file. Sixteen
    // one-byte values are exactly what the copy below takes.
    if (entry == nullptr || entry->count != 16 || (entry->type != tiff::kByte && entry->type != tiff::kUndefined)) {
        return std::nullopt;
    }
    DngDigest digest;
    std::copy(reader.valueBytes(*entry), reader.valueBytes(*entry) + 16, digest.begin());
    // An all-zero digest is no digest.
    if (std::all_of(digest.begin(), digest.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
    return digest;
}

// ExposureTime and ISOSpeedRatings may sit in IFD0 (TIFF/EP) or in the EXIF IFD,
// which is read later and so takes precedence.
void readExposure(const tiff::Reader& reader, const Entries& entries, DngMetadata& metadata) {
    tiff::Rational exposure;
    const tiff::Entry* time = findTag(entries, kExposureTime);
    // A value is stored only after a successful read, so a later directory without it keeps the
    // earlier one: ISO 400 in IFD0 survives an EXIF IFD that has only an exposure time.
    if (time != nullptr && time->type == tiff::kRational && reader.rationalAt(*time, 0, exposure)) {
        metadata.exposureTime = exposure;
    }
    uint32_t iso = 0;
    const tiff::Entry* speed = findTag(entries, kIsoSpeedRatings);
    if (speed != nullptr && reader.unsignedAt(*speed, 0, iso)) metadata.isoSpeed = iso;
}

bool readPair(const tiff::Reader& reader, const Entries& entries, uint16_t tag, tiff::Rational& first,
              tiff::Rational& second) {
    const tiff::Entry* entry = findTag(entries, tag);
    if (entry == nullptr) return true;  // keep the defaults
    // A tag that is present must hold exactly two readable rationals, horizontal first. A
    // malformed one fails the read, unlike an absent one.
    return entry->count == 2 && reader.rationalAt(*entry, 0, first) && reader.rationalAt(*entry, 1, second);
}

// Rounds up so that a partial last block counts: 3000 rows in tiles of 256 give (3000 + 255) / 256
// = 12. `b` must not be zero, and the 64-bit operands keep the sum of two 32-bit sizes from
// wrapping.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Image data layout: strips or tiles, their count matching the image size.
bool readDataBlocks(const tiff::Reader& reader, const Entries& entries, DngRawIfd& raw) {
    const tiff::Entry* offsets = findTag(entries, kTileOffsets);
    const tiff::Entry* counts = findTag(entries, kTileByteCounts);
    uint64_t expected = 0;
    // TileOffsets alone decides the layout; when it is present the strip tags are ignored.
    if (offsets != nullptr) {
        raw.tiled = true;
        raw.tileWidth = firstValue(reader, entries, kTileWidth, 0);
        raw.tileLength = firstValue(reader, entries, kTileLength, 0);
        if (raw.tileWidth == 0 || raw.tileLength == 0) return false;
        // Partial tiles at the right and bottom edges count: 4000x3000 in 256x256 tiles gives 16 *
        // 12 = 192 blocks.
        expected = ceilDiv(raw.width, raw.tileWidth) * ceilDiv(raw.height, raw.tileLength);
    } else {
        offsets = findTag(entries, kStripOffsets);
        counts = findTag(entries, kStripByteCounts);
        // Without RowsPerStrip the whole image is one strip. The clamp gives the same result for a
        // value above the height, such as 0xFFFFFFFF.
        raw.rowsPerStrip = std::min(firstValue(reader, entries, kRowsPerStrip, raw.height), raw.height);
        if (raw.rowsPerStrip == 0) return false;
        expected = ceilDiv(raw.height, raw.rowsPerStrip);
    }
    // Planar configuration 2 stores the sample planes in separate blocks, so three samples per
    // pixel need three times as many.
    if (firstValue(reader, entries, kPlanarConfiguration, 1) == 2) expected *= raw.samplesPerPixel;
    // Tested before the arrays are read, so a count that disagrees with the geometry allocates
    // nothing, and both lists end up the same length and can be indexed together.
    if (offsets == nullptr || counts == nullptr || offsets->count != expected || counts->count != expected) {
        return false;
    }
    return readValues(reader, *offsets, raw.blockOffsets) && readValues(reader, *counts, raw.blockByteCounts);
}

bool readColourFilter(const tiff::Reader& reader, const Entries& entries, DngRawIfd& raw) {
    const tiff::Entry* dims = findTag(entries, kCfaRepeatPatternDim);
    const tiff::Entry* pattern = findTag(entries, kCfaPattern);
    if (dims == nullptr || pattern == nullptr || dims->count != 2 || !reader.unsignedAt(*dims, 0, raw.cfaRepeatRows) ||
        !reader.unsignedAt(*dims, 1, raw.cfaRepeatCols)) {
        return false;
    }
    // The repeat sizes are limited before they are multiplied, which keeps the product at 64 or
    // less. A 2x2 pattern must come with exactly 4 bytes.
    if (raw.cfaRepeatRows < 1 || raw.cfaRepeatCols < 1 || raw.cfaRepeatRows > kMaxCfaRepeat ||
        raw.cfaRepeatCols > kMaxCfaRepeat || pattern->count != raw.cfaRepeatRows * raw.cfaRepeatCols ||
        (pattern->type != tiff::kByte && pattern->type != tiff::kUndefined)) {
        return false;
    }
    raw.cfaPattern.assign(reader.valueBytes(*pattern), reader.valueBytes(*pattern) + pattern->count);
    // Without this tag the default planes 0, 1, 2 stay in place, so a pattern byte of 3 passes the
    // final check only when the tag declares four planes.
    if (const tiff::Entry* planes = findTag(entries, kCfaPlaneColor)) {
        if (planes->count < 1 || planes->count > 4 ||
            (planes->type != tiff::kByte && planes->type != tiff::kUndefined)) {
            return false;
        }
        raw.cfaPlaneColor.assign(reader.valueBytes(*planes), reader.valueBytes(*planes) + planes->count);
    }
    raw.cfaLayout = firstValue(reader, entries, kCfaLayout, 1);
    // Every position names one of the declared colour planes.
    return std::all_of(raw.cfaPattern.begin(), raw.cfaPattern.end(),
                       [&](uint8_t plane) { return plane < raw.cfaPlaneColor.size(); });
}

bool readRawIfd(const tiff::Reader& reader, const Entries& entries, DngRawIfd& raw) {
    raw.width = firstValue(reader, entries, kImageWidth, 0);
    raw.height = firstValue(reader, entries, kImageLength, 0);
    raw.bitsPerSample = firstValue(reader, entries, kBitsPerSample, 1);
    raw.compression = firstValue(reader, entries, kCompression, 1);
    raw.photometric = firstValue(reader, entries, kPhotometric, 0);
    raw.samplesPerPixel = firstValue(reader, entries, kSamplesPerPixel, 1);
    raw.sampleFormat = firstValue(reader, entries, kSampleFormat, 1);
    // Missing size tags read as 0 and are refused here. The depth limit also keeps the later
    // conversion to int32_t in range.
    if (raw.width == 0 || raw.height == 0 || raw.bitsPerSample == 0 || raw.bitsPerSample > 32 ||
        raw.samplesPerPixel == 0) {
        return false;
    }
    if (raw.photometric != kDngPhotometricCfa && raw.photometric != kDngPhotometricLinearRaw) return false;
    if (!readDataBlocks(reader, entries, raw)) return false;
    if (raw.photometric == kDngPhotometricCfa &&
        (raw.samplesPerPixel != 1 || !readColourFilter(reader, entries, raw))) {
        return false;
    }
    // Without the tag the samples reach the largest value of their width.
    raw.whiteLevel =
        firstValue(reader, entries, kWhiteLevel, largestValueOfDepth(static_cast<int32_t>(raw.bitsPerSample)));
    // The number of entries is recorded, not the table's values.
    if (const tiff::Entry* table = findTag(entries, kLinearizationTable)) {
        if (table->type != tiff::kShort || table->count == 0) return false;
        raw.linearizationEntries = table->count;
    }

    // The full image is the default, set first so that a file without ActiveArea passes the bounds
    // check below. The tag's order is top, left, bottom, right.
    raw.activeBottom = raw.height;
    raw.activeRight = raw.width;
    if (const tiff::Entry* area = findTag(entries, kActiveArea)) {
        if (area->count != 4 || !reader.unsignedAt(*area, 0, raw.activeTop) ||
            !reader.unsignedAt(*area, 1, raw.activeLeft) || !reader.unsignedAt(*area, 2, raw.activeBottom) ||
            !reader.unsignedAt(*area, 3, raw.activeRight)) {
            return false;
        }
    }
    if (raw.activeTop >= raw.activeBottom || raw.activeBottom > raw.height || raw.activeLeft >= raw.activeRight ||
        raw.activeRight > raw.width) {
        return false;
    }
    // The check above makes both differences positive, so the unsigned subtraction cannot wrap. An
    // area of top 16, left 32, bottom 3016, right 4032 gives a default crop of 4000x3000. A crop
    // read from the tags is not compared with the active area here.
    raw.cropSizeH = {raw.activeRight - raw.activeLeft, 1};
    raw.cropSizeV = {raw.activeBottom - raw.activeTop, 1};
    return readPair(reader, entries, kDefaultCropOrigin, raw.cropOriginH, raw.cropOriginV) &&
           readPair(reader, entries, kDefaultCropSize, raw.cropSizeH, raw.cropSizeV);
}

// Offsets of the directories a SubIFDs or EXIF IFD tag points at.
void collectOffsets(const tiff::Reader& reader, const Entries& entries, uint16_t tag, std::vector<uint64_t>& out) {
    const tiff::Entry* entry = findTag(entries, tag);
    if (entry == nullptr) return;
    // Stops at 129 offsets, one more than kMaxIfds, which is still enough for the caller to refuse
    // an overlong list instead of quietly shortening it.
    for (uint32_t i = 0; i < entry->count && out.size() <= kMaxIfds; ++i) {
        uint32_t offset = 0;
        if (reader.unsignedAt(*entry, i, offset)) out.push_back(offset);
    }
}

}  // namespace

bool readDngMetadata(const uint8_t* data, size_t size, DngMetadata& metadata) {
    metadata = DngMetadata();
    tiff::Reader reader(data, size);
    uint32_t ifd0 = 0;
    if (!reader.readHeader(ifd0)) return false;

    Entries shared;
    uint32_t next = 0;
    if (!reader.readIfd(ifd0, shared, next)) return false;

    const tiff::Entry* version = findTag(shared, kDngVersion);
    uint32_t major = 0;
    // DNGVersion has four parts and the first must be at least 1; a plain TIFF file without the
    // tag stops here.
    if (version == nullptr || version->count != 4 || !reader.unsignedAt(*version, 0, major) || major < 1) {
        return false;
    }
    metadata.rawImageDigest = readDigest(reader, shared, kRawImageDigest);
    metadata.newRawImageDigest = readDigest(reader, shared, kNewRawImageDigest);
    readExposure(reader, shared, metadata);

    std::vector<uint64_t> exif;
    collectOffsets(reader, shared, kExifIfd, exif);
    if (!exif.empty()) {
        Entries exifEntries;
        // The first EXIF offset is used and the rest are ignored. A directory that cannot be read
        // fails the file, although the exposure values themselves are optional.
        if (!reader.readIfd(exif[0], exifEntries, next)) return false;
        readExposure(reader, exifEntries, metadata);
    }

    // IFD0 and its SubIFDs, breadth first, each directory once.
    std::vector<Entries> ifds{shared};
    std::set<uint64_t> seen{ifd0};
    // Indexed because the body appends to `ifds`, which may move its elements and would invalidate
    // iterators. Appending at the end is also what makes the walk breadth first.
    for (size_t index = 0; index < ifds.size(); ++index) {
        std::vector<uint64_t> subIfds;
        collectOffsets(reader, ifds[index], kSubIfds, subIfds);
        for (uint64_t offset : subIfds) {
            // A repeated offset fails the file, so directories that point back at each other
            // cannot loop. IFD0 counts towards the limit, leaving room for 127 SubIFDs.
            if (!seen.insert(offset).second || ifds.size() >= kMaxIfds) return false;
            Entries entries;
            if (!reader.readIfd(offset, entries, next)) return false;
            ifds.push_back(std::move(entries));
        }
    }

    for (const Entries& entries : ifds) {
        // A missing NewSubFileType counts as 0. The first such directory decides the result: if
        // readRawIfd rejects it, later ones are not tried.
        if (firstValue(reader, entries, kNewSubFileType, 0) == 0) return readRawIfd(reader, entries, metadata.raw);
    }
    return false;
}
