// DNG loader: the check of a lossless-JPEG data block. Only the Huffman codes and their
// extra bits are followed: the prediction does not change how many bits a sample takes.
#include "driver/dng_ljpeg_check.h"

#include <array>
#include <vector>

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerSof3 = 0xC3;  // lossless, Huffman coded
constexpr uint8_t kMarkerDht = 0xC4;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr int kMaxComponents = 4;
// Bytes a writer may leave after the last sample's bits (fill up to the marker).
constexpr size_t kMaxTrailingBytes = 4;

// A canonical Huffman table: for each code length, the largest code and where its
// symbols start.
struct HuffmanTable {
    bool defined = false;
    std::array<int32_t, 17> maxCode{};
    std::array<int32_t, 17> offset{};
    std::vector<uint8_t> symbols;
};

// A table definition: class and id byte, 16 code counts, the symbols.
bool readTable(const uint8_t* p, size_t length, size_t& used, HuffmanTable& table) {
    if (length < 17) return false;
    size_t total = 0;
    for (int l = 1; l <= 16; ++l) total += p[l];
    if (17 + total > length) return false;
    table.defined = true;
    table.symbols.assign(p + 17, p + 17 + total);
    int32_t code = 0;
    int32_t index = 0;
    for (int l = 1; l <= 16; ++l) {
        table.offset[l] = index - code;
        code += p[l];
        index += p[l];
        table.maxCode[l] = p[l] != 0 ? code - 1 : -1;
        code <<= 1;
    }
    used = 17 + total;
    return true;
}

// The coded bits of a scan: stuffed 0xFF 0x00 pairs give 0xFF, a restart marker is
// skipped at a byte boundary, any other marker ends the data.
class ScanBits {
public:
    ScanBits(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}

    bool bit(int& value) {
        if (bitsLeft_ == 0 && !nextByte()) return false;
        --bitsLeft_;
        value = (byte_ >> bitsLeft_) & 1;
        return true;
    }

    // Whole bytes of coded data left after the current byte, up to the ending marker.
    size_t bytesLeft() const {
        size_t count = 0;
        for (size_t k = at_; k < size_; ++k) {
            if (data_[k] == 0xFF && k + 1 < size_ && data_[k + 1] != 0x00 && (data_[k + 1] & 0xF8) != 0xD0) break;
            ++count;
        }
        return count;
    }

private:
    bool nextByte() {
        while (at_ < size_) {
            const uint8_t b = data_[at_];
            if (b != 0xFF) {
                ++at_;
                return take(b);
            }
            if (at_ + 1 >= size_) return false;
            const uint8_t next = data_[at_ + 1];
            if (next == 0x00) {
                at_ += 2;
                return take(0xFF);
            }
            if ((next & 0xF8) != 0xD0) return false;  // a marker: the data end
            at_ += 2;                                  // restart marker
        }
        return false;
    }
    bool take(uint8_t b) {
        byte_ = b;
        bitsLeft_ = 8;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_;
    uint8_t byte_ = 0;
    int bitsLeft_ = 0;
};

// Decodes one difference; false for a code no table entry has, or data that end.
bool skipSample(ScanBits& bits, const HuffmanTable& table) {
    int32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        int b;
        if (!bits.bit(b)) return false;
        code = (code << 1) | b;
        if (code <= table.maxCode[l]) {
            const size_t index = static_cast<size_t>(table.offset[l] + code);
            if (index >= table.symbols.size()) return false;
            const int extra = table.symbols[index];
            if (extra > 16) return false;
            // Category 16 (a difference of 32768) carries no extra bits.
            for (int k = 0; k < (extra == 16 ? 0 : extra); ++k) {
                if (!bits.bit(b)) return false;
            }
            return true;
        }
    }
    return false;
}

struct Frame {
    uint32_t width = 0, height = 0;
    int components = 0;
    std::array<int, kMaxComponents> table{};  // Huffman table of each component in the scan
};

std::string decodeScan(const uint8_t* data, size_t size, size_t at, const Frame& frame,
                       const std::array<HuffmanTable, 4>& tables) {
    ScanBits bits(data, size, at);
    const uint64_t coded = uint64_t{frame.width} * frame.height * static_cast<uint64_t>(frame.components);
    for (uint64_t k = 0; k < coded; ++k) {
        if (!skipSample(bits, tables[frame.table[k % static_cast<uint64_t>(frame.components)]])) {
            return "the coded data end or break after " + std::to_string(k) + " of " + std::to_string(coded) +
                   " samples";
        }
    }
    const size_t left = bits.bytesLeft();
    if (left > kMaxTrailingBytes)
        return std::to_string(left) + " bytes of coded data follow the last of the " + std::to_string(coded) +
               " samples";
    return "";
}

}  // namespace

std::string losslessJpegBlockProblem(const uint8_t* data, size_t size, uint64_t samples) {
    if (size < 4 || data[0] != 0xFF || data[1] != kMarkerSoi) return "no start-of-image marker";
    Frame frame;
    std::array<HuffmanTable, 4> tables;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return "no marker where a segment should start";
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == kMarkerEoi) break;
        const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
        const uint8_t* body = data + at + 4;
        if (length < 2 || at + 2 + length > size) return "a segment runs past the end of the block";
        const size_t bodyLength = length - 2;
        if (marker == kMarkerSof3) {
            if (bodyLength < 6) return "a short frame header";
            frame.height = uint32_t{body[1]} << 8 | body[2];
            frame.width = uint32_t{body[3]} << 8 | body[4];
            frame.components = body[5];
            if (body[0] < 2 || body[0] > 16 || frame.components < 1 || frame.components > kMaxComponents)
                return "an unsupported lossless frame header";
            if (uint64_t{frame.width} * frame.height * static_cast<uint64_t>(frame.components) < samples)
                return "the frame header announces fewer samples than the block holds";
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != kMarkerDht && marker != 0xC8 && marker != 0xCC) {
            return "a frame header that is not lossless";
        } else if (marker == kMarkerDht) {
            for (size_t used = 0, p = 0; p < bodyLength; p += used) {
                const int id = body[p] & 0x0F;
                if (id > 3 || !readTable(body + p, bodyLength - p, used, tables[id])) return "a damaged Huffman table";
            }
        } else if (marker == kMarkerSos) {
            if (frame.components == 0) return "a scan before the lossless frame header";
            if (bodyLength < 1 || body[0] != frame.components || bodyLength < 1 + 2 * size_t{body[0]} + 3)
                return "a scan that does not hold every component";
            for (int c = 0; c < frame.components; ++c) {
                frame.table[c] = body[2 + 2 * c] >> 4;
                if (frame.table[c] > 3 || !tables[frame.table[c]].defined) return "a scan without its Huffman table";
            }
            return decodeScan(data, size, at + 2 + length, frame, tables);
        }
        at += 2 + length;
    }
    return frame.components == 0 ? "no lossless frame header" : "no scan";
}
