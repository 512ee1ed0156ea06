// Hexadecimal text dumps: chunked line buffer and its checked file.
#include "vpp_core/hex_lines.h"

#include <utility>

namespace {

// Gathers formatted lines in a 256 KiB buffer that is passed on when full or flushed;
// HexLineFile's sink writes it to its file.
constexpr size_t kChunkBytes = size_t{1} << 18;

}  // namespace

HexLines::HexLines(Sink sink) : sink_(std::move(sink)), buffer_(kChunkBytes) {}

HexLines::~HexLines() { flush(); }

void HexLines::flush() {
    if (used_ > 0 && sink_) sink_(buffer_.data(), used_);
    used_ = 0;
}

HexLineFile::HexLineFile() : lines_([this](const char* text, size_t length) { file_.write(text, length); }) {}

HexLineFile::~HexLineFile() { file_.discard(); }

bool HexLineFile::open(const std::string& path) {
    // Lines still buffered belong to the previous file, so it is closed first.
    close();
    return file_.open(path);
}

bool HexLineFile::close() {
    lines_.flush();
    return file_.close();
}
