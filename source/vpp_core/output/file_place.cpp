// Places of names and descriptors: a walk from the working directory, one directory at a
// time, links followed as the kernel follows them, and the part still to be created kept as
// text.
#include "vpp_core/output/file_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <vector>

namespace {

// The major number of the memory devices (/dev/null, /dev/zero, /dev/full ...).
constexpr unsigned kMemoryDevices = 1;

FilePlace placeOfFile(const struct stat& info) {
    FilePlace place;
    place.known = true;
    place.device = info.st_dev;
    place.inode = info.st_ino;
    place.keepsNothing = S_ISCHR(info.st_mode) && major(info.st_rdev) == kMemoryDevices;
    place.directory = S_ISDIR(info.st_mode);
    return place;
}

std::deque<std::string> componentsOf(const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Whether `parts` names anything more than the directory the walk stands in.
bool namesMore(const std::deque<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part != ".") return true;
    }
    return false;
}

// The directory the walk stands in: the working directory, or one it opened by path only
// (no read permission needed), closed when the walk moves on.
class WalkPoint {
public:
    WalkPoint() = default;
    ~WalkPoint() { release(); }
    WalkPoint(const WalkPoint&) = delete;
    WalkPoint& operator=(const WalkPoint&) = delete;

    int fd() const { return fd_; }

    // Moves into the directory `name` (relative to the current one, or absolute).
    bool enter(const char* name) {
        const int next = openat(fd_, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return false;
        release();
        fd_ = next;
        return true;
    }

    bool identity(struct stat& info) const {
        return fd_ == AT_FDCWD ? stat(".", &info) == 0 : fstat(fd_, &info) == 0;
    }

private:
    void release() {
        if (fd_ != AT_FDCWD) close(fd_);
        fd_ = AT_FDCWD;
    }
    int fd_ = AT_FDCWD;
};

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += '/';
        text += part;
    }
    return text;
}

}  // namespace

namespace {

// Where a walk of a name ended: in the directory `here` stands in (the name's last
// existing directory), at its entry `file` (an existing file that is no directory), or
// below it with `pending` still to be created. `known` false: nothing could be looked at.
struct WalkEnd {
    bool known = false;
    std::string file;
    struct stat fileInfo {};
    std::vector<std::string> pending;
};

WalkEnd walkName(const std::string& name, WalkPoint& here) {
    WalkEnd end;
    if (name.empty() || (name[0] == '/' && !here.enter("/"))) return end;
    end.known = true;
    std::deque<std::string> left = componentsOf(name);
    int links = 0;
    while (!left.empty()) {
        const std::string part = std::move(left.front());
        left.pop_front();
        if (part == ".") continue;
        if (!end.pending.empty()) {
            if (part == "..")
                end.pending.pop_back();
            else
                end.pending.push_back(part);
            continue;
        }
        struct stat info {};
        if (fstatat(here.fd(), part.c_str(), &info, 0) == 0) {
            if (S_ISDIR(info.st_mode) && here.enter(part.c_str())) continue;
            if (!namesMore(left)) {
                end.file = part;
                end.fileInfo = info;
                return end;
            }
            end.pending.push_back(part);  // a file used as a directory: nothing is there
            continue;
        }
        // A link that leads to nothing yet stands for what it names, from its own directory.
        std::string target;
        if (part != ".." && links < kMaxFollowedLinks && readLinkText(here.fd(), part, target) && !target.empty()) {
            ++links;
            std::deque<std::string> parts = componentsOf(target);
            left.insert(left.begin(), parts.begin(), parts.end());
            if (target[0] == '/' && !here.enter("/")) {
                end.known = false;
                return end;
            }
            continue;
        }
        end.pending.push_back(part);
    }
    return end;
}

}  // namespace

FilePlace placeOfName(const std::string& name) {
    WalkPoint here;
    const WalkEnd end = walkName(name, here);
    if (!end.known) return FilePlace();
    if (!end.file.empty()) return placeOfFile(end.fileInfo);
    struct stat info {};
    if (!here.identity(info)) return FilePlace();
    FilePlace place = placeOfFile(info);
    place.rest = joined(end.pending);
    if (!place.rest.empty()) {
        place.keepsNothing = false;
        place.directory = false;
    }
    return place;
}

int accessOfPlace(const std::string& name, int mode) {
    WalkPoint here;
    const WalkEnd end = walkName(name, here);
    if (!end.known || !end.pending.empty()) return ENOENT;
    const char* entry = end.file.empty() ? "." : end.file.c_str();
    return faccessat(here.fd(), entry, mode, AT_EACCESS) == 0 ? 0 : errno;
}

FilePlace placeOfDescriptor(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return FilePlace();
    return placeOfFile(info);
}

bool samePlace(const FilePlace& a, const FilePlace& b) {
    return a.known && b.known && !a.keepsNothing && !b.keepsNothing && a.device == b.device && a.inode == b.inode &&
           a.rest == b.rest;
}

bool placeBefore(const FilePlace& a, const FilePlace& b) {
    return std::tie(a.known, a.keepsNothing, a.device, a.inode, a.rest) <
           std::tie(b.known, b.keepsNothing, b.device, b.inode, b.rest);
}

bool readLinkText(int at, const std::string& name, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlinkat(at, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string workingDirectoryPath() {
    // The C library allocates what the path needs, and walks up the directories itself where
    // the path is longer than the system call returns.
    char* path = getcwd(nullptr, 0);
    if (path == nullptr) return "";
    std::string text = path;
    free(path);
    return text;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
