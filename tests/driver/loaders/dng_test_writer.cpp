// A minimal DNG writer for the loader tests.
#include "dng_test_writer.h"

#include <nettle/md5.h>

#include <algorithm>

namespace loader_test {

namespace {

// Builds a complete TIFF/DNG byte stream in memory from a TestDng description, together with the
// reference MD5 digests that a reader can be checked against. writeTestDng packs the samples into
// strips or tiles, describes them as tagged fields in directories, and hands both to serialize,
// which lays out header, directories and data blocks. Offsets are known only once everything is
// laid out, so the directories are built twice and Layout carries the positions from the first
// pass into the second. Encoder holds the chosen byte order, and every multi-byte value in the
// file goes through it.
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSRational = 10 };

// One directory entry before layout. count is the number of values of the given type, not bytes:
// two rationals have count 2 but occupy 16 bytes.
struct Field {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> bytes;  // already in the file's byte order
};

class Encoder {
public:
    explicit Encoder(bool bigEndian) : big_(bigEndian) {}

    // Takes a wider integer for the callers' convenience and stores just its low 16 bits. 0x1234
    // becomes 12 34 in big-endian order and 34 12 in little-endian.
    void put16(std::vector<uint8_t>& out, uint32_t v) const {
        if (big_) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        } else {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    // Splits the value into halves and lets put16 order the bytes within each, so the order of the
    // two halves has to follow big_ as well.
    void put32(std::vector<uint8_t>& out, uint32_t v) const {
        if (big_) {
            put16(out, v >> 16);
            put16(out, v & 0xFFFF);
        } else {
            put16(out, v & 0xFFFF);
            put16(out, v >> 16);
        }
    }
    Field shorts(uint16_t tag, const std::vector<uint32_t>& values) const {
        Field f{tag, kShort, static_cast<uint32_t>(values.size()), {}};
        for (uint32_t v : values) put16(f.bytes, v);
        return f;
    }
    Field longs(uint16_t tag, const std::vector<uint32_t>& values) const {
        Field f{tag, kLong, static_cast<uint32_t>(values.size()), {}};
        for (uint32_t v : values) put32(f.bytes, v);
        return f;
    }
    // The type parameter changes only the label in the entry; signed and unsigned rationals share
    // the same numerator-then-denominator layout of 8 bytes.
    Field rationals(uint16_t tag, const std::vector<TestRational>& values, uint16_t type = kRational) const {
        Field f{tag, type, static_cast<uint32_t>(values.size()), {}};
        for (const TestRational& v : values) {
            put32(f.bytes, v.numerator);
            put32(f.bytes, v.denominator);
        }
        return f;
    }
    static Field bytes(uint16_t tag, uint16_t type, const std::vector<uint8_t>& values) {
        return Field{tag, type, static_cast<uint32_t>(values.size()), values};
    }
    // TIFF counts the terminating NUL as part of the string, so "Test" gives count 5 and no longer
    // fits in the entry's four value bytes.
    static Field ascii(uint16_t tag, const std::string& text) {
        std::vector<uint8_t> v(text.begin(), text.end());
        v.push_back(0);
        return bytes(tag, kAscii, v);
    }

private:
    bool big_;
};

// Rows [first, last) of the samples, packed as the file stores them.
std::vector<uint8_t> packRows(const Encoder& enc, const std::vector<uint16_t>& samples, uint32_t rowLength,
                              uint32_t first, uint32_t last, uint32_t bits) {
    std::vector<uint8_t> out;
    for (uint32_t y = first; y < last; ++y) {
        // The index is widened before multiplying so that large images do not wrap at 32 bits.
        // rowLength counts samples, so callers multiply the width by the planes.
        const uint16_t* row = samples.data() + size_t{y} * rowLength;
        if (bits == 16) {
            for (uint32_t x = 0; x < rowLength; ++x) enc.put16(out, row[x]);
        } else if (bits == 8) {
            for (uint32_t x = 0; x < rowLength; ++x) out.push_back(static_cast<uint8_t>(row[x]));
        } else {
            // Most significant bit first; each row starts on a byte.
            uint32_t acc = 0, held = 0;
            for (uint32_t x = 0; x < rowLength; ++x) {
                // A sample must be below 2^bits, or its upper bits would mix with the leftover
                // bits of the previous one. With 12 bits, 0xABC then 0xDEF gives AB with 0xC left
                // over, then 0xCDEF gives CD EF.
                acc = (acc << bits) | row[x];
                held += bits;
                while (held >= 8) {
                    out.push_back(static_cast<uint8_t>(acc >> (held - 8)));
                    held -= 8;
                }
                // Clears the bits already written, leaving fewer than 8 in the accumulator, so the
                // next shift has room.
                acc &= (1u << held) - 1;
            }
            // Leftover bits move to the top of a final byte with zeros below: a row of one 12-bit
            // sample 0xABC ends as AB C0.
            if (held > 0) out.push_back(static_cast<uint8_t>(acc << (8 - held)));
        }
    }
    return out;
}

std::array<uint8_t, 16> md5Of(const std::vector<uint8_t>& bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), bytes.data());
    std::array<uint8_t, 16> digest;
    md5_digest(&ctx, 16, digest.data());
    return digest;
}

// File positions that directory entries need but that exist only after serialize has run. They
// start at zero and are filled at the end of each pass; strips also serves for tile offsets and is
// in image order, not file order.
struct Layout {
    uint32_t rawIfd = 0, exifIfd = 0, thumbnail = 0;
    std::vector<uint32_t> strips;
};

// Writes the directories in order, each followed by its out-of-line values, then the
// data blocks; records where each directory and block landed.
std::vector<uint8_t> serialize(const Encoder& enc, bool bigEndian, std::vector<std::vector<Field>> ifds,
                               const std::vector<std::vector<uint8_t>>& blocks, std::vector<uint32_t>& ifdOffsets,
                               std::vector<uint32_t>& blockOffsets) {
    std::vector<uint8_t> out;
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    enc.put16(out, 42);
    // The first directory starts right after the 8-byte header: two order marks, the number 42 and
    // this offset.
    enc.put32(out, 8);
    ifdOffsets.clear();
    for (auto& fields : ifds) {
        // TIFF requires ascending tags within a directory. Sorting here lets callers append fields
        // in any order, and the ifds parameter is a by-value copy for that reason.
        std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
        ifdOffsets.push_back(static_cast<uint32_t>(out.size()));
        // Where this directory's out-of-line values begin: after the 2-byte entry count, 12 bytes
        // per entry and the 4-byte next-directory link. Ten entries at offset 8 give 8 + 2 + 120 +
        // 4 = 134.
        uint32_t external = static_cast<uint32_t>(out.size() + 2 + 12 * fields.size() + 4);
        enc.put16(out, static_cast<uint32_t>(fields.size()));
        std::vector<uint8_t> tail;
        for (const Field& f : fields) {
            enc.put16(out, f.tag);
            enc.put16(out, f.type);
            enc.put32(out, f.count);
            // Values of up to four bytes sit in the entry itself, left-justified: a big-endian
            // short 1 is stored as 00 01 00 00. Larger ones go to the tail, and the entry holds
            // their offset.
            if (f.bytes.size() <= 4) {
                std::vector<uint8_t> inline4 = f.bytes;
                inline4.resize(4, 0);
                out.insert(out.end(), inline4.begin(), inline4.end());
            } else {
                enc.put32(out, external + static_cast<uint32_t>(tail.size()));
                tail.insert(tail.end(), f.bytes.begin(), f.bytes.end());
                if (tail.size() % 2) tail.push_back(0);  // word alignment
            }
        }
        // A zero link ends the chain after each directory, so the others are reached through
        // offset tags: 330 for the raw image and 34665 for the Exif data.
        enc.put32(out, 0);
        out.insert(out.end(), tail.begin(), tail.end());
    }
    blockOffsets.clear();
    for (const auto& block : blocks) {
        blockOffsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace

// Gives a repeatable value that varies with both coordinates and fits the bit depth. For x = 3, y
// = 2 the sum is 262 + 21 + 1 = 284, which stays 284 at 12 bits and becomes 28 at 8 bits.
uint16_t rampSample(uint32_t x, uint32_t y, uint32_t bits) {
    const uint32_t mask = bits >= 16 ? 0xFFFF : (1u << bits) - 1;
    return static_cast<uint16_t>((y * 131 + x * 7 + (x * y) % 5) & mask);
}

// Samples supplied by the test are returned as they are, without masking to the bit depth.
// Otherwise a ramp is generated, with x running over interleaved samples so that the three planes
// of photometric 34892 differ.
std::vector<uint16_t> storedSamples(const TestDng& dng) {
    if (!dng.samples.empty()) return dng.samples;
    const uint32_t planes = dng.photometric == 34892 ? 3 : 1;
    std::vector<uint16_t> samples(size_t{dng.width} * dng.height * planes);
    for (uint32_t y = 0; y < dng.height; ++y) {
        for (uint32_t x = 0; x < dng.width * planes; ++x) {
            samples[size_t{y} * dng.width * planes + x] = rampSample(x, y, dng.bits);
        }
    }
    return samples;
}

// Hashes all samples in one run as 16-bit values, low byte first, whatever the file's own byte
// order or bit depth.
std::array<uint8_t, 16> referenceLegacyDigest(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>(s >> 8));
    }
    return md5Of(bytes);
}

// Hashes each 256 by 256 tile on its own, then hashes the joined digests in row-major order. An
// image of 300 by 200 has tiles 256 and 44 columns wide, so the final hash covers 32 bytes. Edge
// tiles are cut short rather than padded, and asBytes feeds just the low byte of each sample.
std::array<uint8_t, 16> referenceNewDigest(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height,
                                           bool asBytes) {
    std::vector<uint8_t> tileDigests;
    for (uint32_t top = 0; top < height; top += 256) {
        for (uint32_t left = 0; left < width; left += 256) {
            std::vector<uint8_t> tile;
            for (uint32_t y = top; y < height && y < top + 256; ++y) {
                for (uint32_t x = left; x < width && x < left + 256; ++x) {
                    const uint16_t s = samples[size_t{y} * width + x];
                    tile.push_back(static_cast<uint8_t>(s & 0xFF));
                    if (!asBytes) tile.push_back(static_cast<uint8_t>(s >> 8));
                }
            }
            const auto digest = md5Of(tile);
            tileDigests.insert(tileDigests.end(), digest.begin(), digest.end());
        }
    }
    return md5Of(tileDigests);
}

std::vector<uint8_t> writeTestDng(const TestDng& dng) {
    const Encoder enc(dng.bigEndian);
    const std::vector<uint16_t> samples = storedSamples(dng);
    std::vector<uint16_t> written = samples;
    // Changes the lowest bit of one sample in the stored copy alone. The digests are computed from
    // the untouched samples, so the file's data then disagrees with them. An index outside the
    // samples throws.
    if (dng.flipSample) written.at(*dng.flipSample) ^= 1;
    const uint32_t planes = dng.photometric == 34892 ? 3 : 1;
    const uint32_t rowsPerStrip = dng.rowsPerStrip == 0 ? dng.height : dng.rowsPerStrip;

    // Data blocks: the strips (in order, or last first, with gaps if asked), then the
    // thumbnail's pixels.
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> stripBytes;
    // Rounds up so that a short last strip is counted: 10 rows at 4 per strip give 3 strips, the
    // last with 2 rows.
    const uint32_t strips = (dng.height + rowsPerStrip - 1) / rowsPerStrip;
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t first = s * rowsPerStrip;
        const uint32_t last = std::min(dng.height, first + rowsPerStrip);
        stripBytes.push_back(
            static_cast<uint32_t>(packRows(enc, written, dng.width * planes, first, last, dng.bits).size()));
    }
    // Sizes were recorded above in image order, while this loop appends blocks in file order. With
    // a gap, a filler block comes before each strip but the first, which puts the k-th written
    // strip at block index 2k.
    for (uint32_t k = 0; k < strips; ++k) {
        const uint32_t s = dng.reverseStrips ? strips - 1 - k : k;
        const uint32_t first = s * rowsPerStrip;
        if (k > 0 && dng.stripGap > 0) blocks.emplace_back(dng.stripGap, 0xA5);
        blocks.push_back(packRows(enc, written, dng.width * planes, first, std::min(dng.height, first + rowsPerStrip),
                                  dng.bits));
    }
    // Tiles replace the strip blocks built above, so strip reversal and gaps have no effect here.
    // stripBytes is reused for the tile sizes. tileLength must be nonzero too, because it is the
    // loop step.
    if (dng.tileWidth != 0) {
        // Tiles in row-major order, edge tiles padded with zeros to the full tile.
        blocks.clear();
        stripBytes.clear();
        for (uint32_t top = 0; top < dng.height; top += dng.tileLength) {
            for (uint32_t left = 0; left < dng.width; left += dng.tileWidth) {
                std::vector<uint16_t> tile(size_t{dng.tileWidth} * dng.tileLength * planes, 0);
                for (uint32_t y = top; y < std::min(dng.height, top + dng.tileLength); ++y) {
                    for (uint32_t x = left * planes; x < std::min(dng.width, left + dng.tileWidth) * planes; ++x) {
                        // x counts interleaved samples from the image's left edge, so the tile's
                        // own start is subtracted. With width 100 and tile width 64, the second
                        // tile gets 36 columns and keeps 28 columns of zeros.
                        tile[size_t{y - top} * dng.tileWidth * planes + x - left * planes] =
                            written[size_t{y} * dng.width * planes + x];
                    }
                }
                blocks.push_back(packRows(enc, tile, dng.tileWidth * planes, 0, dng.tileLength, dng.bits));
                stripBytes.push_back(static_cast<uint32_t>(blocks.back().size()));
            }
        }
    }
    // Counted before the thumbnail is added, so it covers image strips or tiles and leaves out
    // gaps and the thumbnail.
    const uint32_t dataBlocks = static_cast<uint32_t>(stripBytes.size());
    if (dng.rawInSubIfd) blocks.push_back(std::vector<uint8_t>(8 * 8 * 3, 0x80));

    Layout layout;
    // Must have its final length before the first pass: the offsets field's size depends on it,
    // and a different size in the second pass would move everything behind it.
    layout.strips.assign(dataBlocks, 0);
    std::vector<uint8_t> file;
    // The first pass writes zeros for unknown offsets, just to learn where things land; the second
    // writes the real ones. This works because field counts and block sizes are the same in both
    // passes, so nothing moves.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Field> raw = {
            enc.longs(254, {0}),
            enc.longs(256, {dng.width}),
            enc.longs(257, {dng.height}),
            enc.shorts(258, std::vector<uint32_t>(planes, dng.bits)),
            enc.shorts(259, {dng.compression}),
            enc.shorts(262, {dng.photometric}),
            enc.shorts(277, {planes}),
            enc.shorts(284, {1}),
        };
        if (dng.tileWidth != 0) {
            raw.push_back(enc.longs(322, {dng.tileWidth}));
            raw.push_back(enc.longs(323, {dng.tileLength}));
            raw.push_back(enc.longs(324, layout.strips));
            raw.push_back(enc.longs(325, stripBytes));
        } else {
            raw.push_back(enc.longs(273, layout.strips));
            raw.push_back(enc.longs(278, {rowsPerStrip}));
            raw.push_back(enc.longs(279, stripBytes));
        }
        if (dng.sampleFormat != 1) raw.push_back(enc.shorts(339, std::vector<uint32_t>(planes, dng.sampleFormat)));
        if (dng.photometric == 32803) {
            raw.push_back(enc.shorts(33421, {dng.cfaRows, dng.cfaCols}));
            raw.push_back(Encoder::bytes(33422, kByte, dng.cfaPattern));
        }
        if (!dng.linearizationTable.empty()) {
            raw.push_back(enc.shorts(50712, std::vector<uint32_t>(dng.linearizationTable.begin(),
                                                                   dng.linearizationTable.end())));
        }
        if (dng.whiteLevel) raw.push_back(enc.longs(50717, {*dng.whiteLevel}));
        if (dng.cropOrigin) raw.push_back(enc.rationals(50719, {(*dng.cropOrigin)[0], (*dng.cropOrigin)[1]}));
        if (dng.cropSize) raw.push_back(enc.rationals(50720, {(*dng.cropSize)[0], (*dng.cropSize)[1]}));
        if (dng.activeArea) {
            raw.push_back(enc.longs(50829, {(*dng.activeArea)[0], (*dng.activeArea)[1], (*dng.activeArea)[2],
                                            (*dng.activeArea)[3]}));
        }

        std::vector<Field> shared = {
            Encoder::ascii(271, "Test"),
            Encoder::ascii(272, "Loader"),
            Encoder::ascii(50708, "Test Loader"),
            enc.rationals(50721, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}},
                          kSRational),
            enc.shorts(50778, {21}),
            enc.longs(34665, {layout.exifIfd}),
        };
        if (dng.dngVersion) {
            shared.push_back(Encoder::bytes(50706, kByte, {1, 4, 0, 0}));
            shared.push_back(Encoder::bytes(50707, kByte, {1, 1, 0, 0}));
        }
        if (dng.isoInIfd0) shared.push_back(enc.shorts(34855, {*dng.isoInIfd0}));
        const bool legacy = dng.digest == TestDigest::kLegacy || dng.digest == TestDigest::kBoth;
        const bool fresh = dng.digest == TestDigest::kNew || dng.digest == TestDigest::kBoth;
        if (legacy) {
            auto d = referenceLegacyDigest(samples);
            // Flipping one bit makes the stored digest differ from the true one while the image
            // data stays intact.
            if (dng.corruptLegacyDigest) d[0] ^= 0x80;
            shared.push_back(Encoder::bytes(50858, kByte, std::vector<uint8_t>(d.begin(), d.end())));
        }
        if (fresh) {
            const auto d = referenceNewDigest(samples, dng.width, dng.height, dng.newDigestAsBytes);
            shared.push_back(Encoder::bytes(51111, kByte, std::vector<uint8_t>(d.begin(), d.end())));
        }

        // The version field is added unconditionally, so this directory has an entry even when
        // exposure time and ISO are both absent. ISO uses the same tag here as in the main
        // directory, so a test can set either, both or neither.
        std::vector<Field> exif;
        if (dng.exposureTime) exif.push_back(enc.rationals(33434, {*dng.exposureTime}));
        if (dng.iso) exif.push_back(enc.shorts(34855, {*dng.iso}));
        exif.push_back(Encoder::bytes(36864, kUndefined, {'0', '2', '3', '0'}));  // ExifVersion

        std::vector<std::vector<Field>> ifds;
        if (dng.rawInSubIfd) {
            std::vector<Field> ifd0 = shared;
            // Describes an uncompressed 8 by 8 RGB preview. The main directory then shows this
            // small image, and tag 330 leads to the raw one.
            const std::vector<Field> thumb = {
                enc.longs(254, {1}),       enc.longs(256, {8}),          enc.longs(257, {8}),
                enc.shorts(258, {8, 8, 8}), enc.shorts(259, {1}),         enc.shorts(262, {2}),
                enc.longs(273, {layout.thumbnail}), enc.shorts(277, {3}), enc.longs(278, {8}),
                enc.longs(279, {8 * 8 * 3}), enc.longs(330, {layout.rawIfd}),
            };
            ifd0.insert(ifd0.end(), thumb.begin(), thumb.end());
            // The order matters: the offsets are read back below with the raw directory at index 1
            // and Exif last.
            ifds = {ifd0, raw, exif};
        } else {
            std::vector<Field> ifd0 = shared;
            ifd0.insert(ifd0.end(), raw.begin(), raw.end());
            ifds = {ifd0, exif};
        }
        std::vector<uint32_t> ifdOffsets, blockOffsets;
        file = serialize(enc, dng.bigEndian, ifds, blocks, ifdOffsets, blockOffsets);
        layout.exifIfd = ifdOffsets.back();
        if (dng.rawInSubIfd) {
            layout.rawIfd = ifdOffsets[1];
            // The thumbnail was appended after all image blocks, so its offset is the last one.
            layout.thumbnail = blockOffsets.back();
        }
        if (dng.tileWidth != 0) {
            std::copy(blockOffsets.begin(), blockOffsets.begin() + dataBlocks, layout.strips.begin());
        } else {
            for (uint32_t k = 0; k < strips; ++k) {
                const uint32_t s = dng.reverseStrips ? strips - 1 - k : k;
                // Maps file order back to image order. With three strips, reversed and with gaps,
                // strip 2 is at block 0, strip 1 at block 2 and strip 0 at block 4.
                layout.strips[s] = blockOffsets[dng.stripGap > 0 ? 2 * k : k];
            }
        }
    }
    // Cuts from the end of the file, so a thumbnail, if present, is lost before any image data.
    // The limit keeps the subtraction from wrapping: asking for more than the file holds leaves it
    // empty.
    file.resize(file.size() - std::min<size_t>(file.size(), dng.truncateDataBy));
    return file;
}

}  // namespace loader_test
