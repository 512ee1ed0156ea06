// Hexadecimal text dumps: one "%08x\n" line per value, or one "%08x %08x\n" line per
// (address, value) pair, formatted into large chunks handed to a sink, and the checked
// output file such lines are usually written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vpp_core/output/output_file.h"

class HexLines {
public:
    // `sink` receives the text in chunks, in order; an empty sink only counts the lines.
    using Sink = std::function<void(const char* text, size_t length)>;

    explicit HexLines(Sink sink);
    ~HexLines();  // flush()
    HexLines(const HexLines&) = delete;
    HexLines& operator=(const HexLines&) = delete;

    // "%08x\n"
    void put(uint32_t value) {
        char* out = reserve(kValueLineLength);
        hex8(out, value);
        out[8] = '\n';
    }
    // "%08x %08x\n"
    void put(uint32_t address, uint32_t value) {
        char* out = reserve(kPairLineLength);
        hex8(out, address);
        out[8] = ' ';
        hex8(out + 9, value);
        out[17] = '\n';
    }
    // Hands the text formatted so far to the sink.
    void flush();
    uint64_t lines() const { return lines_; }

    static constexpr size_t kValueLineLength = 9;
    static constexpr size_t kPairLineLength = 18;

private:
    char* reserve(size_t length) {
        if (used_ + length > buffer_.size()) flush();
        char* out = buffer_.data() + used_;
        used_ += length;
        ++lines_;
        return out;
    }
    static void hex8(char* out, uint32_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 0xF];
    }

    Sink sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    uint64_t lines_ = 0;
};

// A text dump file written through HexLines and OutputFile: created under its temporary
// name, reported and counted when it cannot be created or written completely.
class HexLineFile {
public:
    HexLineFile();
    ~HexLineFile();  // discards a file not closed: only close() names it
    HexLineFile(const HexLineFile&) = delete;
    HexLineFile& operator=(const HexLineFile&) = delete;

    // Creates (replacing) `path`; false, after the "error:" line, when it cannot be.
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }

    // The file's lines; while the file is not open they are counted and dropped.
    HexLines& lines() { return lines_; }

    // Writes what is buffered, closes the file and gives it its final name. False, after
    // the "error:" line, when a write, the close or the rename failed. Closing a file that
    // is not open does nothing.
    bool close();

private:
    OutputFile file_;
    HexLines lines_;
};
