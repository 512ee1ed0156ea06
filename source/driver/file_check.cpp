// Checks of the files a run reads before it reads them.
#include "driver/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>

std::FILE* openRegularFile(const std::string& name, FileKind& kind, uint64_t& size) {
    kind = FileKind::kMissing;
    size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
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

namespace {

int checkRegularFile(const char* fileName, uint64_t& size) {
    const char* name = fileName ? fileName : "";
    FileKind kind;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file) {
        std::fclose(file);
        return 0;
    }
    if (kind == FileKind::kOther)
        std::printf("error: %s is not a regular file (a pipe or a device cannot be read as one)\n", name);
    else
        std::printf("error:%s is not exist.\n", name);
    return -1;
}

}  // namespace

int checkFileExists(const char* fileName) {
    uint64_t size = 0;
    return checkRegularFile(fileName, size);
}

int checkConfigurationFile(const char* fileName) {
    uint64_t size = 0;
    if (checkRegularFile(fileName, size) != 0) return -1;
    if (size <= kMaxConfigurationBytes) return 0;
    std::printf("error: %s holds %" PRIu64 " bytes; a configuration may hold at most %" PRIu64 "\n", fileName, size,
                kMaxConfigurationBytes);
    return -1;
}

bool sameExistingFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
