// Test support for whole runs around their files: the reading end of a FIFO the run
// writes its video to (the run waits in its video write until the test reads, so the
// test knows where the run is), the working directory's lock taken by the test process
// itself, another user to run as, and the unfinished files a run left.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace frame_test {

class FifoReader {
public:
    // Makes the FIFO `name` and opens its reading end without waiting for a writer, so
    // that the program's open of the FIFO finds a reader.
    explicit FifoReader(const std::string& name) {
        if (mkfifo(name.c_str(), 0666) == 0) fd_ = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FifoReader() { close(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Reads up to `count` bytes, waiting for each; fewer when the writer leaves first (or
    // nothing comes for a minute). Returns how many were read.
    size_t read(size_t count) {
        size_t got = 0;
        char chunk[4096];
        while (fd_ >= 0 && got < count) {
            struct pollfd waiting = {fd_, POLLIN, 0};
            if (poll(&waiting, 1, 60000) <= 0) break;
            const size_t wanted = count - got < sizeof chunk ? count - got : sizeof chunk;
            const ssize_t n = ::read(fd_, chunk, wanted);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n == 0 || errno != EAGAIN) {
                break;  // the writer has left
            }
        }
        return got;
    }
    // Reads until the writer leaves.
    size_t drain() { return read(static_cast<size_t>(-1)); }
    // The reader leaves: the writer's next write fails.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Names of the files in `directory` that end in ".partial" (unfinished outputs).
inline std::vector<std::string> unfinishedFiles(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// An exclusive lock on the working directory, as a run takes it, held by the test.
class DirectoryLock {
public:
    DirectoryLock() {
        fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) release();
    }
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The words that run a program as the unprivileged user `uid` when the test runs as root
// and setpriv is there; empty otherwise. Tests that run at the same time use users of
// their own.
inline std::vector<std::string> otherUserLauncher(int uid) {
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) return {};
    const std::string id = std::to_string(uid);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

}  // namespace frame_test
