// TIFF structure reader.
#include "driver/tiff_reader.h"

namespace tiff {

// Decodes TIFF structure from a byte buffer. readHeader comes first, because it sets the byte
// order get16 and get32 use; readIfd then lists one directory's entries and gives the next
// directory's offset. Entries hold the position of their values, which unsignedAt and rationalAt
// fetch later, relying on the range readIfd checked.
size_t fieldTypeSize(uint16_t type) {
    static constexpr size_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
}

// Neither this nor get32 checks the range; the caller must have done so with fits.
uint16_t Reader::get16(uint64_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t Reader::get32(uint64_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                      : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

bool Reader::readHeader(uint32_t& firstIfdOffset) {
    if (!fits(0, 8)) return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
        bigEndian_ = false;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
        bigEndian_ = true;
    } else {
        return false;
    }
    if (get16(2) != 42) return false;
    firstIfdOffset = get32(4);
    return true;
}

bool Reader::readIfd(uint64_t offset, std::vector<Entry>& entries, uint32_t& nextIfdOffset) const {
    entries.clear();
    nextIfdOffset = 0;
    if (!fits(offset, 2)) return false;
    const uint32_t count = get16(offset);
    const uint64_t first = offset + 2;
    if (!fits(first, uint64_t{12} * count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = first + uint64_t{12} * i;
        Entry entry;
        entry.tag = get16(at);
        entry.type = get16(at + 2);
        entry.count = get32(at + 4);
        const size_t typeSize = fieldTypeSize(entry.type);
        // Without a size the value's range cannot be checked, so the entry is left out and the
        // rest of the directory is still read.
        if (typeSize == 0) continue;
        // The product needs 64 bits: count 0x20000000 of an 8-byte type would wrap to 0 in 32 bits
        // and pass as an inline value.
        const uint64_t bytes = uint64_t{entry.count} * typeSize;
        // Up to four bytes sit in the entry itself: two shorts lie at at + 8, while three take 6
        // bytes and lie at the offset stored there.
        entry.valueOffset = bytes <= 4 ? at + 8 : get32(at + 8);
        if (!fits(entry.valueOffset, bytes)) return false;
        entries.push_back(entry);
    }
    const uint64_t next = first + uint64_t{12} * count;
    // A directory that ends the data without this link still succeeds, with nextIfdOffset left 0.
    if (fits(next, 4)) nextIfdOffset = get32(next);
    return true;
}

bool Reader::unsignedAt(const Entry& entry, uint32_t index, uint32_t& value) const {
    if (index >= entry.count) return false;
    switch (entry.type) {
        case kByte:
        case kUndefined: value = data_[entry.valueOffset + index]; return true;
        case kShort: value = get16(entry.valueOffset + uint64_t{2} * index); return true;
        case kLong:
        case kIfd: value = get32(entry.valueOffset + uint64_t{4} * index); return true;
        default: return false;
    }
}

bool Reader::rationalAt(const Entry& entry, uint32_t index, Rational& value) const {
    if (entry.type == kRational) {
        if (index >= entry.count) return false;
        value.numerator = get32(entry.valueOffset + uint64_t{8} * index);
        value.denominator = get32(entry.valueOffset + uint64_t{8} * index + 4);
        return true;
    }
    if (entry.type != kShort && entry.type != kLong) return false;
    // A whole number n becomes n/1; the denominator is already set when a bad index makes the call
    // return false.
    value.denominator = 1;
    return unsignedAt(entry, index, value.numerator);
}

}  // namespace tiff
