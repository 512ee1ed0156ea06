// Memory-interface writer (MI_MP): the dump text, one "%08x %08x\n" line (byte address, byte value) per
// byte written, formatted into large chunks for a buffered file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace algmod::mi {

class DumpLines {
public:
    // `sink` receives the text in chunks, in order.
    using Sink = std::function<void(const char* text, size_t length)>;

    explicit DumpLines(Sink sink);
    ~DumpLines();
    DumpLines(const DumpLines&) = delete;
    DumpLines& operator=(const DumpLines&) = delete;

    void put(uint32_t address, uint32_t byte) {
        if (used_ + kLineLength > buffer_.size()) flush();
        format(buffer_.data() + used_, address, byte);
        used_ += kLineLength;
        ++lines_;
    }
    // Hands the text formatted so far to the sink.
    void flush();
    uint64_t lines() const { return lines_; }

    static constexpr size_t kLineLength = 18;  // "%08x %08x\n"

private:
    static void format(char* out, uint32_t address, uint32_t byte);

    Sink sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    uint64_t lines_ = 0;
};

}  // namespace algmod::mi
