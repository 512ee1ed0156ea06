// Memory-interface writer (MI_MP): dump line formatting.
#include "isp_core/mi_wr/src/default/mi_dump_lines.h"

#include <utility>

namespace algmod::mi {
namespace {

// Holds 14563 whole 18-byte lines; the last 10 bytes stay unused, so no chunk splits a line.
constexpr size_t kChunkBytes = size_t{1} << 18;
constexpr char kHexDigits[] = "0123456789abcdef";

// Fills from the last digit backwards, so leading zeros appear; no terminator is written.
void hex8(char* out, uint32_t value) {
    for (int i = 7; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

}  // namespace

DumpLines::DumpLines(Sink sink) : sink_(std::move(sink)), buffer_(kChunkBytes) {}

DumpLines::~DumpLines() { flush(); }

void DumpLines::format(char* out, uint32_t address, uint32_t byte) {
    hex8(out, address);
    out[8] = ' ';
    hex8(out + 9, byte);
    out[17] = '\n';
}

void DumpLines::flush() {
    // Without a sink the text is dropped, yet the buffer still empties.
    if (used_ > 0 && sink_) sink_(buffer_.data(), used_);
    used_ = 0;
}

}  // namespace algmod::mi
