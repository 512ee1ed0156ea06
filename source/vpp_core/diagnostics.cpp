// Diagnostics on standard error, in order with standard output and starting a line.
#include "vpp_core/diagnostics.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "vpp_core/output/file_place.h"
#include "vpp_core/logger.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/string_format.h"

namespace {

// Whether the last character standard output wrote was not a newline.
std::atomic<bool> consoleLineOpen{false};
// errno of the first write of standard output that failed, and whether it was reported.
std::atomic<int> consoleWriteError{0};
std::atomic<bool> consoleFailureReported{false};

// The console's text while it is held (holdConsole): each write of either stream, in the
// order written, so that the release writes what a console written at once would hold.
struct HeldConsole {
    bool held = false;
    std::vector<std::pair<int, std::string>> writes;  // the stream's descriptor, its bytes
    // Where each stream's text goes once released: its own descriptor, the other stream's
    // when its own reaches an input, or nowhere (-1) when both do.
    int outputTo = STDOUT_FILENO;
    int errorTo = STDERR_FILENO;
};
HeldConsole& heldConsole() {
    static auto* console = new HeldConsole;  // never destroyed: written to until the exit
    return *console;
}

// Writes all of `data` to `fd`. A write that would block (a non-blocking pipe or terminal
// whose reader is slow) waits until the reader has made room: only a real failure (EPIPE,
// ENOSPC, EIO) writes fewer bytes, with errno saying why.
size_t writeWaitingForReader(int fd, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n >= 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        struct pollfd room = {fd, POLLOUT, 0};
        if (poll(&room, 1, -1) < 0 && errno != EINTR) break;
    }
    return written;
}

// Writes `size` bytes of the stream `stream` where its text goes: held, written to its
// descriptor (or the other stream's), or dropped. The number of bytes taken.
size_t writeStream(int stream, const char* data, size_t size) {
    HeldConsole& console = heldConsole();
    if (console.held) {
        console.writes.emplace_back(stream, std::string(data, size));
        return size;
    }
    const int to = stream == STDOUT_FILENO ? console.outputTo : console.errorTo;
    return to < 0 ? size : writeWaitingForReader(to, data, size);
}

// The write of the tracked standard output: everything reaches descriptor 1, and the
// last character written says whether a line is left open.
ssize_t writeConsole(void*, const char* data, size_t size) {
    const size_t written = writeStream(STDOUT_FILENO, data, size);
    if (written < size) {
        int none = 0;
        consoleWriteError.compare_exchange_strong(none, errno);
        // fewer bytes than asked: the stream marks the error
    }
    if (written > 0) consoleLineOpen = data[written - 1] != '\n';
    return static_cast<ssize_t>(written);
}

// The write of standard error: no failure of it can be reported anywhere.
ssize_t writeErrors(void*, const char* data, size_t size) {
    return static_cast<ssize_t>(writeStream(STDERR_FILENO, data, size));
}

// Whether standard output and error reach one file, terminal or pipe (as after `>log 2>&1`).
bool consoleStreamsMeet() { return samePlace(placeOfDescriptor(STDOUT_FILENO), placeOfDescriptor(STDERR_FILENO)); }

// A C++ stream's text, handed to a C stream (`stream`, stdout or stderr as they are when
// written) at once, so that it keeps its place among printf's text and is tracked with it.
class CStreamBuffer : public std::streambuf {
public:
    explicit CStreamBuffer(std::FILE*& stream) : stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, stream_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<size_t>(count), stream_));
    }
    int sync() override { return std::fflush(stream_) == 0 ? 0 : -1; }

private:
    std::FILE*& stream_;
};

void printDiagnostic(int level, const char* prefix, const char* format, va_list args) {
    std::string line = prefix;
    appendFormatV(line, format, args);
    if (line.empty() || line.back() != '\n') line += '\n';
    startDiagnosticLine();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    countPrintedLine(level, line);
}

}  // namespace

void printError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printDiagnostic(LOG_ERROR, "error: ", format, args);
    va_end(args);
}

void printWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printDiagnostic(LOG_WARNING, "warning: ", format, args);
    va_end(args);
}

void trackConsoleLines() {
    static bool tracking = false;
    if (tracking) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    static const cookie_io_functions_t kConsole = {nullptr, writeConsole, nullptr, nullptr};
    static const cookie_io_functions_t kErrors = {nullptr, writeErrors, nullptr, nullptr};
    std::FILE* tracked = fopencookie(nullptr, "w", kConsole);
    std::FILE* errors = fopencookie(nullptr, "w", kErrors);
    if (tracked == nullptr || errors == nullptr) {
        if (tracked != nullptr) std::fclose(tracked);
        if (errors != nullptr) std::fclose(errors);
        return;
    }
    // Buffered as the C library buffers standard output: by line on a terminal; standard
    // error unbuffered, as the C library leaves it.
    setvbuf(tracked, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    setvbuf(errors, nullptr, _IONBF, 0);
    stdout = tracked;
    stderr = errors;
    // Never destroyed: std::cout and std::cerr are flushed at exit, after static objects
    // are gone.
    static auto* coutBuffer = new CStreamBuffer(stdout);
    static auto* cerrBuffer = new CStreamBuffer(stderr);
    std::cout.rdbuf(coutBuffer);
    std::cerr.rdbuf(cerrBuffer);
    tracking = true;
}

void startDiagnosticLine() {
    std::cout.flush();
    std::fflush(stdout);
    // Standard output keeps its bytes: the line is ended where the two streams meet.
    if (consoleLineOpen && consoleStreamsMeet()) {
        std::fputc('\n', stderr);
        consoleLineOpen = false;
    }
}

void flushConsole() {
    std::cout.flush();
    std::fflush(stdout);
    const int reason = consoleWriteError.load();
    if (reason == 0 || consoleFailureReported.exchange(true)) return;
    reportOutputFailure("standard output", std::strerror(reason));
}

void holdConsole() {
    std::cout.flush();
    std::fflush(stdout);
    heldConsole().held = true;
}

void releaseConsole(bool outputOnInput, bool errorOnInput) {
    std::cout.flush();
    std::fflush(stdout);
    HeldConsole& console = heldConsole();
    if (!console.held) return;
    console.outputTo = outputOnInput ? (errorOnInput ? -1 : STDERR_FILENO) : STDOUT_FILENO;
    console.errorTo = errorOnInput ? (outputOnInput ? -1 : STDOUT_FILENO) : STDERR_FILENO;
    console.held = false;
    std::vector<std::pair<int, std::string>> writes;
    writes.swap(console.writes);
    for (const auto& [stream, bytes] : writes) {
        const size_t written = writeStream(stream, bytes.data(), bytes.size());
        int none = 0;
        if (stream == STDOUT_FILENO && written < bytes.size()) consoleWriteError.compare_exchange_strong(none, errno);
    }
}
