// Input loaders' shared file access.
#include "driver/input_loaders_file.h"

#include <cinttypes>
#include <cstdio>

#include "driver/file_check.h"
#include "vpp_core/diagnostics.h"

const char* const kMemorySourceName = "(memory)";

InputReadStatus readInputFile(const std::string& name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileKind kind;
    uint64_t size = 0;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file == nullptr) {
        if (kind == FileKind::kOther) printError("%s is not a regular file", name.c_str());
        return InputReadStatus::kCannotOpen;
    }
    if (size > kMaxInputFileBytes) {
        std::fclose(file);
        return InputReadStatus::kTooLarge;
    }
    bytes.resize(static_cast<size_t>(size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        bytes.clear();
        return InputReadStatus::kCannotOpen;
    }
    bytes.resize(got);  // a file that shrank while being read
    return InputReadStatus::kOk;
}

void reportTooLargeInput(const std::string& name) {
    printError("%s is larger than %" PRIu64 " bytes, the largest input accepted", name.c_str(), kMaxInputFileBytes);
}

void warnShortInput(const std::string& name, uint64_t samplesRead, uint64_t samplesAnnounced) {
    std::printf("WARNING: %s holds %" PRIu64 " of the %" PRIu64 " samples its frame announces; the rest are 0\n\n",
                name.c_str(), samplesRead, samplesAnnounced);
}

bool refuseShortInput(const std::string& name, uint64_t samplesHeld, uint64_t samplesAnnounced) {
    if (samplesHeld >= samplesAnnounced) return false;
    printError("%s: its header announces %" PRIu64 " samples, the file holds %" PRIu64, name.c_str(),
               samplesAnnounced, samplesHeld);
    return true;
}
