// Checked output files: temporary name, checked writes and close, rename, and the
// removal of unfinished files when the run is interrupted.
#include "vpp_core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vpp_core/run_inputs.h"

namespace {

std::atomic<int> failureCount{0};

// Temporary names of the open outputs, read by the signal handler: plain C strings in
// fixed slots, so the handler needs neither allocation nor locks. More open outputs
// than slots are still written; only their clean-up on interrupt is lost.
constexpr int kTemporarySlots = 64;
std::atomic<char*> temporaryNames[kTemporarySlots];

int claimSlot(const std::string& name) {
    char* copy = strdup(name.c_str());
    if (copy == nullptr) return -1;
    for (int k = 0; k < kTemporarySlots; ++k) {
        char* expected = nullptr;
        if (temporaryNames[k].compare_exchange_strong(expected, copy)) return k;
    }
    std::free(copy);
    return -1;
}

void releaseSlot(int& slot) {
    if (slot < 0) return;
    std::free(temporaryNames[slot].exchange(nullptr));
    slot = -1;
}

void removeTemporariesAndDie(int signalNumber) {
    for (std::atomic<char*>& slot : temporaryNames) {
        if (const char* name = slot.load()) unlink(name);
    }
    static const char kMessage[] = "\nerror: interrupted; unfinished output files were removed\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// A device or pipe named as an output is written as it is: it cannot be replaced by a
// renamed file (and must not be). Opened without waiting, so a FIFO nobody reads fails
// at once instead of blocking the run; null (errno set) on failure, or when `path` is a
// regular file after all (`direct` then false).
std::FILE* openDirect(const std::string& path, bool& direct) {
    direct = false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
    direct = true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) {
        ::close(fd);
        direct = false;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) ::close(fd);
    return stream;
}

// The temporary name of `target` for this process: "<target>.<pid>.partial", then
// "<target>.<pid>.<attempt>.partial" while earlier ones are taken.
std::string temporaryNameOf(const std::string& target, int attempt) {
    std::string name = target + "." + std::to_string(getpid());
    if (attempt > 0) name += "." + std::to_string(attempt);
    return name + ".partial";
}

// Creates the temporary file beside `target`: a name of this process only, created
// exclusively, so neither a planted link nor another run's file of that name is ever
// written through (a stale temporary file is left alone and another name is taken).
std::FILE* createTemporary(const std::string& target, std::string& temporary) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = temporaryNameOf(target, attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* stream = fdopen(fd, "wb");
        if (stream == nullptr) {
            const int reason = errno;
            ::close(fd);
            unlink(temporary.c_str());
            errno = reason;
        }
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

constexpr const char* kInputRefusal = "it is an input of this run";

// `path` made independent of the working directory, which may change before the file
// is closed.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char directory[4096];
    if (getcwd(directory, sizeof directory) == nullptr) return path;
    return std::string(directory) + "/" + path;
}

}  // namespace

std::string OutputFile::temporaryName(const std::string& path) { return temporaryNameOf(path, 0); }

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    writeError_ = 0;
    target_ = absolutePath(path);
    temporary_.clear();
    if (!runInputNamedBy(path).empty()) {
        reportOutputFailure(path_, kInputRefusal);
        failed_ = true;
        return false;
    }
    bool direct = false;
    errno = 0;
    stream_ = openDirect(path_, direct);
    if (!direct) {
        stream_ = createTemporary(target_, temporary_);
        if (stream_ != nullptr) slot_ = claimSlot(temporary_);
    }
    if (stream_ == nullptr) {
        reportOutputFailure(path_, std::strerror(errno != 0 ? errno : EIO));
        temporary_.clear();
        failed_ = true;
        return false;
    }
    return true;
}

bool OutputFile::write(const void* data, size_t size) {
    if (stream_ == nullptr) return false;
    if (size == 0 || std::fwrite(data, 1, size, stream_) == size) return true;
    if (writeError_ == 0) writeError_ = errno;
    return false;
}

void OutputFile::finishStream() {
    releaseSlot(slot_);
    stream_ = nullptr;
    temporary_.clear();
}

bool OutputFile::close() {
    if (stream_ == nullptr) return !failed_;
    errno = 0;
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int reason = writeError_ != 0 ? writeError_ : errno;
    const bool closed = std::fclose(stream_) == 0;
    if (reason == 0) reason = errno;
    bool complete = flushed && closed;
    const char* refusal = nullptr;
    // Checked again at the rename: a file opened before the run's inputs were known (a
    // debug file made at start) must not replace one either.
    if (complete && !temporary_.empty() && !runInputNamedBy(target_).empty()) {
        refusal = kInputRefusal;
        complete = false;
    }
    if (complete && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        reason = errno;
        complete = false;
    }
    if (!complete) {
        if (!temporary_.empty()) unlink(temporary_.c_str());
        if (refusal == nullptr) refusal = reason != 0 ? std::strerror(reason) : "a write failed";
        reportOutputFailure(path_, refusal);
        failed_ = true;
    }
    finishStream();
    return complete;
}

void OutputFile::discard() {
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    finishStream();
}

bool closeOutputStream(OutputFile& owner, std::FILE*& stream) {
    // A stream the owner did not open (set from outside) is closed as it is.
    if (stream != nullptr && stream != owner.stream()) std::fclose(stream);
    stream = nullptr;
    return owner.close();
}

void reportOutputFailure(const std::string& path, const char* reason) {
    std::fflush(stdout);
    std::printf("error: cannot write %s: %s\n", path.c_str(), reason);
    std::fflush(stdout);
    failureCount.fetch_add(1);
}

int outputFailureCount() { return failureCount.load(); }

void resetOutputFailures() { failureCount.store(0); }

void removeUnfinishedOutputsOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
