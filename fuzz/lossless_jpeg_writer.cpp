// Lossless JPEG writer for the DNG seeds.
#include "lossless_jpeg_writer.h"

#include <algorithm>

#include "driver/tiff_reader.h"

namespace fuzz_seeds {

namespace {

// Difference categories 0..16, each coded as its own number in 5 bits (canonical
// Huffman table with 17 codes of length 5).
constexpr uint32_t kCodeLength = 5;
constexpr uint8_t kCategories = 17;

// Packs codes into bytes, highest bit first, and appends them to the caller's vector. Nothing else
// may append to that vector until finish() has written the last partial byte.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Writes the lowest `count` bits of `value`; a count of 0 writes nothing, which category 0
    // relies on.
    void put(uint32_t value, uint32_t count) {
        for (uint32_t k = count; k-- > 0;) {
            byte_ = static_cast<uint8_t>(byte_ << 1 | ((value >> k) & 1));
            if (++held_ == 8) flushByte();
        }
    }

    // Pads the last byte with one bits, as the format asks.
    void finish() {
        while (held_ != 0) put(1, 1);
    }

private:
    void flushByte() {
        out_.push_back(byte_);
        // A decoder would otherwise take 0xFF and the byte after it for a marker.
        if (byte_ == 0xFF) out_.push_back(0x00);  // byte stuffing
        byte_ = 0;
        held_ = 0;
    }

    std::vector<uint8_t>& out_;
    uint8_t byte_ = 0;
    uint32_t held_ = 0;
};

void putMarker(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
    // The length field counts its own two bytes but not the marker: the 34-byte Huffman table
    // gives 36.
    const size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// Overwrites four bytes in place, so `at` + 4 must not pass the end of the file.
void put32(std::vector<uint8_t>& file, uint64_t at, uint32_t value, bool bigEndian) {
    for (int k = 0; k < 4; ++k) {
        const int shift = bigEndian ? 24 - 8 * k : 8 * k;
        file[at + k] = static_cast<uint8_t>(value >> shift);
    }
}

}  // namespace

// Encodes one block as a complete single-component stream. Width and height must fit in 16 bits,
// as the frame header has no room for more.
std::vector<uint8_t> losslessJpeg(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height,
                                  uint32_t bits) {
    std::vector<uint8_t> out{0xFF, 0xD8};
    std::vector<uint8_t> table{0x00};  // DC table 0
    // The table lists how many codes each length from 1 to 16 has: 17 at length 5 and none
    // elsewhere.
    for (uint32_t length = 1; length <= 16; ++length) table.push_back(length == kCodeLength ? kCategories : 0);
    for (uint8_t category = 0; category < kCategories; ++category) table.push_back(category);
    putMarker(out, 0xC4, table);
    putMarker(out, 0xC3,
              {static_cast<uint8_t>(bits), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
               static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    putMarker(out, 0xDA, {1, 1, 0x00, /*predictor*/ 1, 0, 0});

    BitWriter writer(out);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t{y} * width + x;
            // The decoder repeats this prediction, so it has to follow the format: the left
            // neighbour, in the first column the sample above, and for the very first sample half
            // the range, such as 8192 at 14 bits.
            int32_t prediction = 0;
            if (x > 0) {
                prediction = samples[at - 1];
            } else {
                prediction = y > 0 ? samples[at - width] : 1 << (bits - 1);
            }
            const int32_t difference = int32_t{samples[at]} - prediction;
            const uint32_t magnitude = static_cast<uint32_t>(difference < 0 ? -difference : difference);
            // The category is the bit length of the magnitude: 0 for no difference, 3 for 5 or -5.
            // Samples of up to 15 bits stay within category 15.
            uint32_t category = 0;
            while ((magnitude >> category) != 0) ++category;
            writer.put(category, kCodeLength);
            // Negative differences are sent as difference - 1 in `category` bits.
            const uint32_t extra = static_cast<uint32_t>(difference < 0 ? difference - 1 : difference);
            // In category 3, a difference of 5 is sent as 101 and -5 as 010 (the low bits of -6),
            // so a leading zero marks a negative value.
            writer.put(extra & ((1u << category) - 1), category);
        }
    }
    // The end marker has to start on a byte boundary.
    writer.finish();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Replaces the data blocks of the first IFD with `streams`, one for each offset, and updates
// offsets and byte counts. A false return leaves the file unchanged.
bool replaceDataBlocks(std::vector<uint8_t>& file, const std::vector<std::vector<uint8_t>>& streams) {
    tiff::Reader reader(file.data(), file.size());
    uint32_t ifd0 = 0, next = 0;
    std::vector<tiff::Entry> entries;
    if (!reader.readHeader(ifd0) || !reader.readIfd(ifd0, entries, next)) return false;
    auto find = [&](uint16_t tag) -> const tiff::Entry* {
        for (const tiff::Entry& entry : entries) {
            // The values are patched as 32-bit numbers, one per stream, so another type or count
            // is no match.
            if (entry.tag == tag && entry.type == tiff::kLong && entry.count == streams.size()) return &entry;
        }
        return nullptr;
    };
    // 324 and 325 are the tile offsets and byte counts; 273 and 279 below are those for strips.
    const tiff::Entry* offsets = find(324);
    const tiff::Entry* counts = find(325);
    if (offsets == nullptr) {
        offsets = find(273);
        counts = find(279);
    }
    if (offsets == nullptr || counts == nullptr) return false;

    uint64_t start = file.size();
    for (uint32_t k = 0; k < offsets->count; ++k) {
        uint32_t offset = 0;
        reader.unsignedAt(*offsets, k, offset);
        // Finds the earliest data block; everything from there on is cut off.
        start = std::min<uint64_t>(start, offset);
    }
    const uint64_t offsetsAt = offsets->valueOffset;
    const uint64_t countsAt = counts->valueOffset;
    // Both arrays must lie wholly before the cut, or resizing would remove the very values to be
    // patched.
    if (offsetsAt + 4 * streams.size() > start || countsAt + 4 * streams.size() > start) return false;
    // Asked before the resize, since the reader was given the file's current memory.
    const bool bigEndian = reader.bigEndian();
    file.resize(start);
    for (size_t k = 0; k < streams.size(); ++k) {
        // The current end of the file is where this stream will begin, so the offset is written
        // before the insert.
        put32(file, offsetsAt + 4 * k, static_cast<uint32_t>(file.size()), bigEndian);
        put32(file, countsAt + 4 * k, static_cast<uint32_t>(streams[k].size()), bigEndian);
        file.insert(file.end(), streams[k].begin(), streams[k].end());
        // The padding byte is not part of the stream's count; it only keeps the next offset even.
        if (file.size() % 2 != 0) file.push_back(0);  // word alignment
    }
    return true;
}

}  // namespace fuzz_seeds
