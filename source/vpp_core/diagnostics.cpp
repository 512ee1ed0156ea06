// Diagnostics on standard error, in order with standard output and starting a line.
#include "vpp_core/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "vpp_core/logger.h"
#include "vpp_core/output_file.h"
#include "vpp_core/string_format.h"

namespace {

// Whether the last character standard output wrote was not a newline.
std::atomic<bool> consoleLineOpen{false};
// errno of the first write of standard output that failed, and whether it was reported.
std::atomic<int> consoleWriteError{0};
std::atomic<bool> consoleFailureReported{false};

// The write of the tracked standard output: everything reaches descriptor 1, and the
// last character written says whether a line is left open.
ssize_t writeConsole(void*, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(STDOUT_FILENO, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int none = 0;
            consoleWriteError.compare_exchange_strong(none, errno);
            break;  // fewer bytes than asked: the stream marks the error
        }
        written += static_cast<size_t>(n);
    }
    if (written > 0) consoleLineOpen = data[written - 1] != '\n';
    return static_cast<ssize_t>(written);
}

// Whether two descriptors reach one file, terminal or pipe (as after `>log 2>&1`).
bool sameFile(int a, int b) {
    struct stat first {}, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// std::cout's text, handed to the C stream at once, so that it keeps its place among
// printf's text and is tracked with it.
class CStdoutBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, stdout) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<size_t>(count), stdout));
    }
    int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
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
    std::fflush(stdout);
    static const cookie_io_functions_t kConsole = {nullptr, writeConsole, nullptr, nullptr};
    std::FILE* tracked = fopencookie(nullptr, "w", kConsole);
    if (tracked == nullptr) return;
    // Buffered as the C library buffers standard output: by line on a terminal.
    setvbuf(tracked, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = tracked;
    // Never destroyed: std::cout is flushed at exit, after static objects are gone.
    static auto* coutBuffer = new CStdoutBuffer;
    std::cout.rdbuf(coutBuffer);
    tracking = true;
}

void startDiagnosticLine() {
    std::cout.flush();
    std::fflush(stdout);
    // Standard output keeps its bytes: the line is ended where the two streams meet.
    if (consoleLineOpen && sameFile(STDOUT_FILENO, STDERR_FILENO)) {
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
