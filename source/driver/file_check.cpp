// Checks of the files a run reads before it reads them.
#include "driver/file_check.h"
#include "vpp_core/diagnostics.h"

#include <cerrno>
#include <cinttypes>


namespace {

int checkRegularFile(const char* fileName, uint64_t& size) {
    const char* name = fileName ? fileName : "";
    FileKind kind;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file) {
        std::fclose(file);
        return 0;
    }
    if (kind == FileKind::kOther) {
        printError("%s is not a regular file (a pipe or a device cannot be read as one)", name);
        return -1;
    }
    const int error = errno;
    std::printf("error:%s is not exist.\n", name);
    // The line above says the same for a missing file, a directory and one that may not
    // be read; the system's reason tells them apart. An empty name has none of its own.
    if (*name != '\0') printError("%s: %s", name, openFailureReason(kind, error).c_str());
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
    printError("%s holds %" PRIu64 " bytes; a configuration may hold at most %" PRIu64, fileName, size,
               kMaxConfigurationBytes);
    return -1;
}
