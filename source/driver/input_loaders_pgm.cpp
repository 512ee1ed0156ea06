// PGM loader: Netpbm grey maps P2 (decimal text) and P5 (binary) into a RawImage of
// type 4 whose depth follows from the maximum value.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "driver/input_loaders.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr int64_t kMaxPgmValue = 65535;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isSpace(uint8_t c) { return c == '\n' || isBlank(static_cast<char>(c)); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The line up to a '#' that starts a field: a comment behind the header values.
std::string_view withoutComment(std::string_view line) {
    for (size_t pos = 1; pos < line.size(); ++pos) {
        if (line[pos] == '#' && isBlank(line[pos - 1])) return line.substr(0, pos);
    }
    return line;
}

// Header lines, one at a time; the samples start behind the last header line.
class HeaderLines {
public:
    HeaderLines(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool next(std::string_view& line) {
        if (pos_ >= size_) return false;
        size_t end = pos_;
        while (end < size_ && data_[end] != '\n') ++end;
        line = std::string_view(reinterpret_cast<const char*>(data_) + pos_, end - pos_);
        pos_ = end < size_ ? end + 1 : end;
        return true;
    }

    // Next line that is neither empty (white space only) nor a comment.
    bool nextHeader(std::string_view& line) {
        while (next(line)) {
            size_t first = 0;
            while (first < line.size() && isBlank(line[first])) ++first;
            if (first < line.size() && line[first] != '#') {
                line = withoutComment(line);
                return true;
            }
        }
        return false;
    }

    size_t position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Splits at runs of blanks into at most `maxFields` fields; the last one runs to the
// end of the line.
std::vector<std::string_view> splitFields(std::string_view line, size_t maxFields) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (fields.size() < maxFields) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos >= line.size()) break;
        size_t end = pos;
        if (fields.size() + 1 == maxFields) {
            end = line.size();
        } else {
            while (end < line.size() && !isBlank(line[end])) ++end;
        }
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// A decimal number, blanks around it allowed. Values beyond
// the 64-bit range saturate (they are refused by the range checks anyway).
bool parseNumber(std::string_view text, int64_t& value) {
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const size_t digitsStart = pos;
    int64_t magnitude = 0;
    while (pos < text.size() && isDigit(static_cast<uint8_t>(text[pos]))) {
        magnitude = magnitude > INT64_MAX / 100 ? INT64_MAX / 100 : magnitude * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == digitsStart) return false;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos < text.size()) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// Depth of a maximum value: the smallest of 8..16 bits that holds it.
int32_t bitsForMaximum(int64_t maximum) {
    static constexpr struct { int64_t limit; int32_t bits; } kTable[] = {
        {255, 8}, {511, 9}, {1023, 10}, {2047, 11}, {4095, 12}, {8191, 13}, {16383, 14}, {32767, 15},
    };
    for (const auto& row : kTable) {
        if (maximum <= row.limit) return row.bits;
    }
    return 16;
}

struct PgmHeader {
    bool ascii = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t maximum = -1;
};

enum class HeaderStatus { kOk, kBadMagic, kBadSizes };

// Magic, size and maximum value: all on the first line, the maximum on the next
// header line, or the size and then the maximum on the two lines after the magic.
HeaderStatus parseHeader(HeaderLines& lines, PgmHeader& header) {
    std::string_view line;
    if (!lines.nextHeader(line)) return HeaderStatus::kBadMagic;
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.size() < 2 || (line[0] != 'P' && line[0] != 'p') || (line[1] != '2' && line[1] != '5')) {
        return HeaderStatus::kBadMagic;
    }
    header.ascii = line[1] == '2';

    const std::vector<std::string_view> fields = splitFields(line, 4);
    bool maximumRead = false;
    if (fields.size() >= 3) {
        if (!parseNumber(fields[1], header.width) || !parseNumber(fields[2], header.height)) {
            return HeaderStatus::kBadSizes;
        }
        if (fields.size() == 4) {
            if (!parseNumber(fields[3], header.maximum)) return HeaderStatus::kBadSizes;
            maximumRead = true;
        }
    } else if (fields.size() == 1) {
        // The size line; a third number on it is the maximum value (the usual Netpbm
        // layout "P5\nW H MAX\n"), otherwise the maximum follows on its own line.
        if (!lines.nextHeader(line)) return HeaderStatus::kBadSizes;
        const std::vector<std::string_view> size = splitFields(line, 3);
        if (size.size() < 2 || !parseNumber(size[0], header.width) || !parseNumber(size[1], header.height)) {
            return HeaderStatus::kBadSizes;
        }
        if (size.size() == 3) {
            if (!parseNumber(size[2], header.maximum)) return HeaderStatus::kBadSizes;
            maximumRead = true;
        }
    } else {
        return HeaderStatus::kBadSizes;  // magic and one more field: no height
    }
    if (!maximumRead) {
        if (!lines.nextHeader(line) || !parseNumber(line, header.maximum)) return HeaderStatus::kBadSizes;
    }
    if (header.width < 1 || header.height < 1 || header.maximum < 0 || header.maximum > kMaxPgmValue) {
        return HeaderStatus::kBadSizes;
    }
    return HeaderStatus::kOk;
}

void storeSample(RawImage& image, size_t k, uint32_t value) {
    if (image.bits <= 8) {
        image.buffer[k] = static_cast<uint8_t>(value);
    } else {
        image.buffer[2 * k] = static_cast<uint8_t>(value);
        image.buffer[2 * k + 1] = static_cast<uint8_t>(value >> 8);
    }
}

// Binary samples: bytes, or big-endian 16-bit pairs. Returns the samples read.
size_t readBinarySamples(const uint8_t* data, size_t size, RawImage& image, size_t wanted) {
    if (image.bits <= 8) {
        const size_t count = size < wanted ? size : wanted;
        std::copy(data, data + count, image.buffer.begin());
        return count;
    }
    const size_t pairs = size / 2;
    const size_t count = pairs < wanted ? pairs : wanted;
    for (size_t k = 0; k < count; ++k) {
        image.buffer[2 * k] = data[2 * k + 1];
        image.buffer[2 * k + 1] = data[2 * k];
    }
    return count;
}

// Decimal samples separated by white space; reading stops at the first text that is
// not a number. Returns false (and the offending sample) for a value the sample
// width cannot hold.
bool readTextSamples(const uint8_t* data, size_t size, RawImage& image, size_t wanted, size_t& count,
                     int64_t& badValue) {
    const int64_t storeMax = image.bits <= 8 ? 0xFF : 0xFFFF;
    size_t pos = 0;
    count = 0;
    while (count < wanted) {
        while (pos < size && isSpace(data[pos])) ++pos;
        bool negative = false;
        if (pos < size && (data[pos] == '+' || data[pos] == '-')) negative = data[pos++] == '-';
        if (pos >= size || !isDigit(data[pos])) break;
        int64_t value = 0;
        while (pos < size && isDigit(data[pos])) {
            if (value <= storeMax) value = value * 10 + (data[pos] - '0');
            ++pos;
        }
        if (negative && value != 0) value = -value;
        if (value < 0 || value > storeMax) {
            badValue = value;
            return false;
        }
        storeSample(image, count++, static_cast<uint32_t>(value));
    }
    return true;
}

}  // namespace

int loadPgmFromMemory(const uint8_t* data, size_t size, RawImage& image, const std::string& sourceName) {
    HeaderLines lines(data, size);
    PgmHeader header;
    switch (parseHeader(lines, header)) {
        case HeaderStatus::kBadMagic:
            std::printf("error: incorrect file format\n\n");
            clearRawImage(image);
            return 0;
        case HeaderStatus::kBadSizes:
            std::printf("error: invalid file specifications (cols/rows/max value)\n\n");
            clearRawImage(image);
            return 0;
        case HeaderStatus::kOk: break;
    }
    const int32_t bits = bitsForMaximum(header.maximum);
    const std::string problem = rawFrameProblem(header.width, header.height, bits, kRawPlane);
    if (!problem.empty()) {
        printError("%s: %s", sourceName.c_str(), problem.c_str());
        clearRawImage(image);
        return 0;
    }
    const uint8_t* samples = data + lines.position();
    const size_t available = size - lines.position();
    const uint64_t announced = rawSampleCount(header.width, header.height, kRawPlane);
    // Before the frame is allocated: binary samples take 1 or 2 bytes each, decimal ones
    // at least a digit and a separator (the last one no separator).
    const uint64_t room = header.ascii ? (uint64_t{available} + 1) / 2 : available / rawSampleBytes(bits);
    if (refuseShortInput(sourceName, room, announced)) {
        clearRawImage(image);
        return 0;
    }
    allocRawImage(image, static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), bits, kRawPlane);
    image.statedMaximum = static_cast<uint32_t>(header.maximum);

    const size_t wanted = rawImageSampleCount(image);
    size_t count = 0;
    if (header.ascii) {
        int64_t badValue = 0;
        if (!readTextSamples(samples, available, image, wanted, count, badValue)) {
            printError("%s: sample %zu holds %" PRId64 ", outside 0..%d", sourceName.c_str(), count,
                       badValue, image.bits <= 8 ? 0xFF : 0xFFFF);
            clearRawImage(image);
            return 0;
        }
    } else {
        count = readBinarySamples(samples, available, image, wanted);
    }
    if (count < wanted) {
        std::printf("error: fewer pixels than rows*cols indicates\n\n");
        refuseShortInput(sourceName, count, wanted);
        clearRawImage(image);
        return 0;
    }
    return 1;
}

int loadPgm(const std::string& name, RawImage& image, std::string* problem) {
    std::vector<uint8_t> bytes;
    if (!readLoaderInput(name, bytes, problem, image, "error: cannot open file\n\n")) return 0;
    return loadPgmFromMemory(bytes.data(), bytes.size(), image, name);
}
