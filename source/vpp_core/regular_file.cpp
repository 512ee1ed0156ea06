// Opening files that must be regular files.
#include "vpp_core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vpp_core/output/held_outputs.h"

std::FILE* openRegularFile(const std::string& name, FileKind& kind, uint64_t& size) {
    kind = FileKind::kMissing;
    size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    kind = S_ISREG(info.st_mode) ? FileKind::kRegular : S_ISDIR(info.st_mode) ? FileKind::kDirectory : FileKind::kOther;
    if (kind != FileKind::kRegular) {
        close(fd);
        return nullptr;
    }
    size = static_cast<uint64_t>(info.st_size);
    // Reads of a regular file never wait; the flag is cleared anyway for plain reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

std::string openFailureReason(FileKind kind, int error) {
    switch (kind) {
        case FileKind::kDirectory: return std::strerror(EISDIR);
        case FileKind::kOther: return "Not a regular file (a pipe or a device cannot be read as one)";
        case FileKind::kMissing:
        case FileKind::kRegular: break;
    }
    return std::strerror(error);
}

std::FILE* openStateFile(const std::string& name) {
    // Removed by the frame running, though the removal waits for the frame's end.
    if (removalHeld(name)) return nullptr;
    FileKind kind;
    uint64_t size = 0;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file == nullptr && (kind == FileKind::kOther || kind == FileKind::kDirectory)) throw XNotRegularFile(name);
    return file;
}
