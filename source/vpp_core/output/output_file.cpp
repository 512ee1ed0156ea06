// Checked output files: where the bytes go, checked writes and close, the rename into
// place, and the discarding of what is unfinished.
#include "vpp_core/output/output_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "vpp_core/diagnostics.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/output/file_place.h"
#include "vpp_core/output/held_outputs.h"
#include "vpp_core/output/output_open_failure.h"
#include "vpp_core/output/output_rule.h"
#include "vpp_core/output/output_target.h"
#include "vpp_core/output/run_files.h"
#include "vpp_core/output/temporary_files.h"

namespace {

std::atomic<int> failureCount{0};

constexpr const char* kInputRefusal = "it is an input of this run";

// Closes `fd` keeping errno; returns -1.
int closeKeepingReason(int fd) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

// A device or FIFO is written as it is. Opened without waiting, so a FIFO nobody reads
// fails at once instead of blocking the run; -1 (errno set) on failure, or when `path`
// has become a regular file since it was looked at (`regular` then true).
int openExisting(const std::string& path, bool& regular) {
    regular = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) {
        regular = true;
        return closeKeepingReason(fd);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A regular file (or none yet) written under its final name: opened without following a
// link, and asked of the rule on the descriptor itself before it is truncated, so a file
// swapped in after the name was resolved (an input, another output's file) is never cut.
// -1, errno set, on failure; `refusal` says when the rule refused the file.
int openInPlace(const std::string& path, size_t entry, std::string& refusal) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (const OutputRefusal refused = openedOutputRefusal(entry, path, fd)) refusal = refusalText(refused, path);
    if (!refusal.empty() || fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0))
        return closeKeepingReason(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Whether the open itself is left to say why: a file that cannot be created is reported
// with the system's own reason, except what the open would not see (a final name longer
// than its directory takes, the temporary name being shortened; a file a sticky directory
// keeps for its owner, which only the rename would meet).
bool leftToTheOpen(const OutputRefusal& refusal) {
    return refusal.kind == OutputRefusal::Kind::kCannotCreate && refusal.error != ENAMETOOLONG &&
           refusal.error != EPERM;
}

// Creates the temporary file beside `target`: a name of this process only, created
// exclusively, so neither a planted link nor another run's file of that name is ever
// written through (a stale temporary file is left alone and another name is taken). The
// name is among the unfinished outputs (`entry`) before the file exists, so a signal at
// any moment removes it.
int createTemporary(const std::string& target, std::string& temporary, int& entry) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = temporaryNameOf(target, attempt);
        entry = reserveUnfinishedOutput(temporary);
        if (entry < 0) return -1;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            leaveNothingIfTheRunIsEnding(temporary.c_str());
            return fd;
        }
        const int reason = errno;
        forgetUnfinishedOutput(entry);
        errno = reason;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path) { return openAs(path, Placement::kReplacedWhenComplete); }

bool OutputFile::openLog(const std::string& path) { return openAs(path, Placement::kWrittenInPlace); }

bool OutputFile::openAs(const std::string& path, Placement placement) {
    close();
    path_ = path;
    failed_ = false;
    writeError_ = 0;
    target_.clear();
    temporary_.clear();
    place_ = FilePlace();
    const bool log = placement == Placement::kWrittenInPlace;
    std::string refusal;
    const long planned = plannedEntryOf(path);
    if (const char* unplanned = unplannedOutputRefusal(planned, log)) refusal = unplanned;
    const size_t entry = refusal.empty() ? static_cast<size_t>(planned) : 0;
    const OutputPlace where = outputPlaceOf(path);
    const OutputTarget& target = where.target;
    if (refusal.empty()) {
        const OutputRefusal refused = outputRefusal(entry, path, where, OutputMoment::kOpen);
        if (refused && !leftToTheOpen(refused)) refusal = refusalText(refused, path);
    }
    if (!refusal.empty()) {
        reportOutputFailure(path_, refusal.c_str());
        failed_ = true;
        return false;
    }
    // Standard output or error, by any name of the file it reaches: a log is written
    // through the console's stream, so that its text keeps its place among what the
    // program prints there (the rule refused any other output there).
    const int console = consoleStreamAt(where.place);
    errno = target.error;
    bool regular = target.kind == OutputTarget::Kind::kRegularFile && console < 0;
    int fd = -1;
    // Standard input, or standard output or error on a file that keeps nothing (/dev/null),
    // is written through a copy of it, at its own position.
    if (console >= 0) fd = console;
    else if (target.kind == OutputTarget::Kind::kDescriptor) fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (target.kind == OutputTarget::Kind::kOther && console < 0) fd = openExisting(target.path, regular);
    if (regular && log) {
        fd = openInPlace(target.path, entry, refusal);
    } else if (regular) {
        target_ = target.path;
        fd = createTemporary(target_, temporary_, entry_);
    }
    stream_ = attach(fd, console >= 0);
    if (stream_ == nullptr) {
        if (fd >= 0 && !temporary_.empty()) unlink(temporary_.c_str());
        reportOutputFailure(path_, !refusal.empty() ? refusal.c_str() : outputOpenFailureReason(target, errno).c_str());
        forgetUnfinishedOutput(entry_);
        temporary_.clear();
        failed_ = true;
        return false;
    }
    place_ = placeOfDescriptor(fd);
    // Another output whose name comes to lead here is refused: this file is this output's.
    if (regular) indexRunFile(place_, path_, temporary_, log ? target.path : target_);
    return true;
}

std::FILE* OutputFile::attach(int fd, bool console) {
    if (fd < 0) return nullptr;
    static const cookie_io_functions_t kSink = {nullptr, writeToDescriptor, nullptr, closeDescriptor};
    static const cookie_io_functions_t kConsoleSink = {nullptr, writeToConsole, nullptr, leaveConsole};
    fd_ = fd;
    std::FILE* stream = fopencookie(this, "wb", console ? kConsoleSink : kSink);
    if (stream == nullptr) fd_ = console ? -1 : closeKeepingReason(fd);
    // Unbuffered: the console's own buffer is the one that keeps the order.
    if (stream != nullptr && console) setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

ssize_t OutputFile::writeToConsole(void* cookie, const char* data, size_t size) {
    OutputFile& file = *static_cast<OutputFile*>(cookie);
    // Taken whole: a failed write of the console is reported once, as standard output's
    // own (flushConsole), not again for each output written through it.
    std::fwrite(data, 1, size, file.fd_ == STDERR_FILENO ? stderr : stdout);
    return static_cast<ssize_t>(size);
}

int OutputFile::leaveConsole(void* cookie) {
    static_cast<OutputFile*>(cookie)->fd_ = -1;  // the descriptor stays the process's
    return 0;
}

ssize_t OutputFile::writeToDescriptor(void* cookie, const char* data, size_t size) {
    OutputFile& file = *static_cast<OutputFile*>(cookie);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(file.fd_, data + written, size - written);
        if (n >= 0) {
            written += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            if (file.writeError_ == 0) file.writeError_ = errno;
            break;  // fewer bytes than asked: the stream marks the error
        }
    }
    return static_cast<ssize_t>(written);
}

int OutputFile::closeDescriptor(void* cookie) {
    OutputFile& file = *static_cast<OutputFile*>(cookie);
    const int result = ::close(file.fd_);
    if (result != 0 && file.writeError_ == 0) file.writeError_ = errno;
    file.fd_ = -1;
    return result;
}

bool OutputFile::write(const void* data, size_t size) {
    if (stream_ == nullptr) return false;
    if (size == 0 || std::fwrite(data, 1, size, stream_) == size) return true;
    if (writeError_ == 0) writeError_ = errno;
    return false;
}

bool OutputFile::flush() {
    if (stream_ == nullptr) return false;
    if (std::fflush(stream_) == 0) return true;
    if (writeError_ == 0) writeError_ = errno;
    return false;
}

bool OutputFile::appendPart(const void* data, size_t size) {
    if (stream_ == nullptr) return false;
    if (write(data, size) && flush()) {
        partLength_ += static_cast<off_t>(size);
        return true;
    }
    reportOutputFailure(path_, std::strerror(writeError_ != 0 ? writeError_ : EIO));
    if (temporary_.empty() || !cutBack()) {
        discard();
        failed_ = true;
    }
    return false;
}

void OutputFile::markWhole() {
    wholeLength_ += partLength_;
    partLength_ = 0;
    if (stream_ == nullptr || temporary_.empty()) return;
    if (!kept_) keepUnfinishedOutput(entry_, fd_, target_);
    kept_ = true;
    setKeptLength(wholeLength_);
}

void OutputFile::cutToWhole() {
    if (partLength_ != 0 && stream_ != nullptr && !temporary_.empty() && !cutBack()) {
        reportOutputFailure(path_, std::strerror(errno));
        discard();
        failed_ = true;
    }
    partLength_ = 0;
}

bool OutputFile::cutBack() {
    // What the stream still holds of the part is dropped with it.
    __fpurge(stream_);
    std::clearerr(stream_);
    writeError_ = 0;
    partLength_ = 0;
    return ftruncate(fd_, wholeLength_) == 0 && lseek(fd_, wholeLength_, SEEK_SET) == wholeLength_;
}

void OutputFile::finishStream() {
    forgetUnfinishedOutput(entry_);
    stream_ = nullptr;
    temporary_.clear();
    wholeLength_ = 0;
    partLength_ = 0;
}

bool OutputFile::close() {
    if (stream_ == nullptr) return !failed_;
    // Named in a window no signal cuts: a temporary file is flushed without waiting on a
    // reader, and a file kept at its whole length is never left without its name or its
    // temporary name.
    std::optional<NamingWindow> window;
    if (!temporary_.empty() && !outputNamesHeld()) window.emplace();
    errno = 0;
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int reason = writeError_ != 0 ? writeError_ : errno;
    // The descriptor a signal would cut the file through is about to close.
    if (kept_) stopKeepingOutput();
    kept_ = false;
    const bool closed = std::fclose(stream_) == 0;
    if (reason == 0) reason = errno;
    bool complete = flushed && closed;
    if (complete && !temporary_.empty() && outputNamesHeld()) return holdFinalName();
    std::string refusal;
    if (complete && !temporary_.empty()) {
        refusal = finalNameRefusal(path_, temporary_, target_);
        const int refused = refusal.empty() ? moveIntoPlace(temporary_, target_) : 0;
        if (refused != 0) refusal = namingFailureText(refused);
        complete = refusal.empty();
    }
    if (!complete) {
        if (!temporary_.empty()) unlink(temporary_.c_str());
        if (refusal.empty()) refusal = reason != 0 ? std::strerror(reason) : "a write failed";
        reportOutputFailure(path_, refusal.c_str());
        failed_ = true;
    }
    finishStream();
    return complete;
}

const char* namingFailureText(int reason) {
    return reason == kFinalNameIsInput ? kInputRefusal : std::strerror(reason);
}

std::string finalNameRefusal(const std::string& name, const std::string& temporary, const std::string& target) {
    return finalNameRefusal(name, temporary, target, placeOfName(target));
}

std::string finalNameRefusal(const std::string& name, const std::string& temporary, const std::string& target,
                             const FilePlace& targetPlace) {
    struct stat info {};
    if (lstat(temporary.c_str(), &info) != 0) return std::strerror(errno);
    const long entry = plannedEntryOf(name);
    if (entry < 0) return "internal error: the run did not plan this output";
    OutputPlace where;
    where.target.kind = OutputTarget::Kind::kRegularFile;
    where.target.path = target;
    where.place = targetPlace;
    const OutputRefusal refused = outputRefusal(static_cast<size_t>(entry), name, where, OutputMoment::kCommit);
    return refusalText(refused, target);
}

int moveIntoPlace(const std::string& temporary, const std::string& target) {
    // The file there may have become an input since the check: an input is never replaced.
    if (!runInputNamedBy(target).empty()) return kFinalNameIsInput;
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void OutputFile::discard() {
    if (stream_ == nullptr) return;
    if (kept_) stopKeepingOutput();
    kept_ = false;
    std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    finishStream();
}

bool OutputFile::holdFinalName() {
    holdFinishedOutput(temporary_, target_, path_, entry_);
    entry_ = -1;  // its entry among the unfinished outputs is the hold's now
    finishStream();
    return true;
}

bool closeOutputStream(OutputFile& owner, std::FILE*& stream) {
    stream = nullptr;
    return owner.close();
}

void discardOutputStream(OutputFile& owner, std::FILE*& stream) {
    stream = nullptr;
    owner.discard();
}

void reportOutputFailure(const std::string& path, const char* reason) {
    printError("cannot write %s: %s", path.c_str(), reason);
    failureCount.fetch_add(1);
}

void reportRemovalFailure(const std::string& path, const char* reason) {
    printError("cannot remove %s: %s", path.c_str(), reason);
    failureCount.fetch_add(1);
}

int outputFailureCount() { return failureCount.load(); }

void resetOutputFailures() { failureCount.store(0); }
