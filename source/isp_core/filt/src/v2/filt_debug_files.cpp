// Demosaic filter v2.2: the three debug text files, written through in-memory buffers.
#include "isp_core/filt/src/v2/filt_debug_files.h"

#include <algorithm>
#include <charconv>

namespace dmsc {

// Writes the debug values of one demosaiced frame to three text files, one number per line. open
// makes the object pending, begin puts width and height at the top of each file, pixel adds one
// line to each, and end closes them and clears pending, so later calls write nothing until the
// next open.
const char* const kDebugFileNames[3] = {"debugFile_1.txt", "debugFile_2.txt", "debugFile_3.txt"};

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

// Without files until a run creates them.
FiltDebugFiles processWideFiles;

}  // namespace

void FiltDebugFiles::BufferedFile::line(int32_t value) {
    if (!file.isOpen()) return;
    char text[16];
    // The longest value, -2147483648, takes 11 characters, so the conversion always fits and the
    // spare last byte leaves room for the newline.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
    *r.ptr = '\n';
    buffer.append(text, r.ptr + 1);
    if (buffer.size() >= kFlushSize) flush();
}

void FiltDebugFiles::BufferedFile::flush() {
    if (!buffer.empty()) file.write(buffer.data(), buffer.size());
    buffer.clear();
}

void FiltDebugFiles::BufferedFile::close() {
    flush();
    file.close();
}

void FiltDebugFiles::BufferedFile::discard() {
    buffer.clear();
    file.discard();
}

FiltDebugFiles::FiltDebugFiles(const std::string& directory) { open(directory); }

void FiltDebugFiles::open(const std::string& directory) {
    for (BufferedFile& f : files_) f.close();
    // Set even if a file fails to open; line then skips that file alone.
    pending_ = true;
    for (int k = 0; k < 3; ++k) {
        const std::string path = directory.empty() ? std::string(kDebugFileNames[k]) : directory + "/" + kDebugFileNames[k];
        // A line is at most 12 bytes and a flush follows once kFlushSize is reached, so the extra
        // 16 bytes avoid regrowth.
        if (files_[k].file.open(path)) files_[k].buffer.reserve(kFlushSize + 16);
    }
}

// Lines still buffered here are dropped, not flushed; only close writes them out.
FiltDebugFiles::~FiltDebugFiles() { discard(); }

void FiltDebugFiles::close() {
    for (BufferedFile& f : files_) f.close();
    pending_ = false;
}

void FiltDebugFiles::discard() {
    for (BufferedFile& f : files_) f.discard();
    pending_ = false;
}

void FiltDebugFiles::begin(int width, int height) {
    if (!pending_) return;
    for (BufferedFile& f : files_) {
        f.line(width);
        f.line(height);
    }
}

void FiltDebugFiles::pixel(int32_t demoireMeasure, int32_t eastGradient) {
    if (!pending_) return;
    files_[0].line(demoireMeasure);
    files_[1].line(0);
    // Scales 12-bit codes to 8 bits with a cap: 800 gives 50, 5000 gives 312 and is written as
    // 255.
    files_[2].line(std::min(eastGradient >> 4, 255));
}

void FiltDebugFiles::end() {
    if (pending_) close();
}

FiltDebugFiles& FiltDebugFiles::processWide() { return processWideFiles; }

void FiltDebugFiles::createProcessWide() { processWideFiles.open(""); }

void FiltDebugFiles::finishProcessWide() { processWideFiles.close(); }

void FiltDebugFiles::discardProcessWide() { processWideFiles.discard(); }

}  // namespace dmsc
