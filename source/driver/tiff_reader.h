// TIFF structure reader: byte order, image file directories and typed tag values,
// every read checked against the bounds of the bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tiff {

enum FieldType : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
    kIfd = 13,
};

// Bytes of one value of a field type; 0 for a type this reader does not know.
size_t fieldTypeSize(uint16_t type);

// One directory entry whose values are known to lie inside the data.
struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t valueOffset = 0;  // inside the entry when the values fit 4 bytes
};

struct Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // "II" or "MM", then 42; gives the offset of the first directory.
    bool readHeader(uint32_t& firstIfdOffset);

    // The entries of the directory at `offset` (entries of unknown type are skipped)
    // and the offset of the next one (0 when none). False when the directory or the
    // values of any entry reach outside the data.
    bool readIfd(uint64_t offset, std::vector<Entry>& entries, uint32_t& nextIfdOffset) const;

    // Value `index` of a BYTE, SHORT, LONG or IFD entry (unsigned); false for other
    // types or an index beyond the count.
    bool unsignedAt(const Entry& entry, uint32_t index, uint32_t& value) const;

    // Value `index` of a RATIONAL entry; SHORT and LONG values read as value/1.
    bool rationalAt(const Entry& entry, uint32_t index, Rational& value) const;

    // Start of the entry's value bytes (count * type size of them).
    const uint8_t* valueBytes(const Entry& entry) const { return data_ + entry.valueOffset; }

    bool bigEndian() const { return bigEndian_; }

private:
    uint16_t get16(uint64_t offset) const;
    uint32_t get32(uint64_t offset) const;
    bool fits(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }

    const uint8_t* data_;
    size_t size_;
    bool bigEndian_ = false;
};

}  // namespace tiff
