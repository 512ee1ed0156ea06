// Checks of the files a run reads before it reads them.
#include "driver/file_check.h"
#include "vpp_core/diagnostics.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>


namespace {

// The open regular file `fileName`, or null after its messages.
std::FILE* openCheckedFile(const char* fileName, uint64_t& size) {
    const char* name = fileName ? fileName : "";
    FileKind kind;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file) return file;
    if (kind == FileKind::kOther) {
        printError("%s is not a regular file (a pipe or a device cannot be read as one)", name);
        return nullptr;
    }
    const int error = errno;
    std::printf("error:%s is not exist.\n", name);
    // The line above says the same for a missing file, a directory and one that may not
    // be read; the system's reason tells them apart. An empty name has none of its own.
    if (*name != '\0') printError("%s: %s", name, openFailureReason(kind, error).c_str());
    return nullptr;
}

// `held`: the file's byte count as a number, or "more than LIMIT" for a file that grew
// past the limit while it was read.
int refuseLargeConfiguration(const char* fileName, const std::string& held) {
    printError("%s holds %s bytes; a configuration may hold at most %" PRIu64, fileName, held.c_str(),
               kMaxConfigurationBytes);
    return -1;
}

}  // namespace

int checkFileExists(const char* fileName) {
    uint64_t size = 0;
    std::FILE* file = openCheckedFile(fileName, size);
    if (file == nullptr) return -1;
    std::fclose(file);
    return 0;
}

int readConfigurationFile(const char* fileName, std::string& bytes) {
    bytes.clear();
    uint64_t size = 0;
    std::FILE* file = openCheckedFile(fileName, size);
    if (file == nullptr) return -1;
    if (size > kMaxConfigurationBytes) {
        std::fclose(file);
        return refuseLargeConfiguration(fileName, std::to_string(size));
    }
    // Read to its end, not to the size seen: a file that grew since then is refused whole.
    char chunk[65536];
    size_t got = 0;
    while (bytes.size() <= kMaxConfigurationBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const int reason = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (reason != 0) {
        printError("%s: %s", fileName, std::strerror(reason));
        return -1;
    }
    if (bytes.size() > kMaxConfigurationBytes) return refuseLargeConfiguration(fileName, "more than " + std::to_string(kMaxConfigurationBytes));
    return 0;
}
