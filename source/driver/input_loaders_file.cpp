// Input loaders' shared file access.
#include "driver/input_loaders_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "driver/file_check.h"
#include "driver/raw_image.h"
#include "vpp_core/diagnostics.h"

// Reads whole input files into memory for the format loaders and words their size complaints. A
// loader goes through readLoaderInput, which turns the read status into a yes or no and clears the
// image on failure, and then parses the bytes. Too few samples can be either warned about or
// refused, depending on which helper the loader calls.
const char* const kMemorySourceName = "(memory)";

// `bytes` is empty after every failure, and `problem` is written only on failure and only when
// passed.
InputReadStatus readInputFile(const std::string& name, std::vector<uint8_t>& bytes, std::string* problem) {
    bytes.clear();
    FileKind kind;
    uint64_t size = 0;
    std::FILE* file = openRegularFile(name, kind, size);
    if (file == nullptr) {
        if (problem) *problem = openFailureReason(kind, errno);
        return InputReadStatus::kCannotOpen;
    }
    // Checked before the resize, so an oversized file costs no allocation.
    if (size > kMaxInputFileBytes) {
        std::fclose(file);
        if (problem) *problem = "larger than " + std::to_string(kMaxInputFileBytes) + " bytes, the largest input accepted";
        return InputReadStatus::kTooLarge;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and still returns kOk with no bytes; the loader has to deal
    // with it.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    // Saved at once, since fclose may overwrite errno.
    const int readError = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A read error drops the partial data and counts as kCannotOpen, so callers handle it like a
    // failed open.
    if (failed) {
        bytes.clear();
        if (problem) *problem = std::strerror(readError);
        return InputReadStatus::kCannotOpen;
    }
    bytes.resize(got);  // a file that shrank while being read
    return InputReadStatus::kOk;
}

void reportTooLargeInput(const std::string& name) {
    printError("%s is larger than %" PRIu64 " bytes, the largest input accepted", name.c_str(), kMaxInputFileBytes);
}

void warnShortInput(const std::string& name, uint64_t samplesRead, uint64_t samplesAnnounced) {
    printWarning("%s holds %" PRIu64 " of the %" PRIu64 " samples its frame announces; the rest are 0", name.c_str(),
                 samplesRead, samplesAnnounced);
}

// Returns true when the input must be refused; surplus samples pass without a message.
bool refuseShortInput(const std::string& name, uint64_t samplesHeld, uint64_t samplesAnnounced) {
    if (samplesHeld >= samplesAnnounced) return false;
    printError("%s: its header announces %" PRIu64 " samples, the file holds %" PRIu64, name.c_str(),
               samplesAnnounced, samplesHeld);
    return true;
}

// For a 4x2 frame of 2-byte samples, 19 bytes are reported as 9 samples and 1 byte(s) against 8.
// `sampleBytes` must not be 0, and the casts keep the product in 64 bits.
void warnLongInput(const std::string& name, uint64_t bytes, size_t sampleBytes, int32_t width, int32_t height) {
    const uint64_t frameSamples = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t partBytes = bytes % sampleBytes;
    const std::string held = std::to_string(bytes / sampleBytes) + " samples" +
                             (partBytes != 0 ? " and " + std::to_string(partBytes) + " byte(s)" : std::string());
    printWarning("%s holds %s, more than the %" PRIu64 " samples of the configured %dx%d frame; only the first %" PRIu64
                 " are read",
                 name.c_str(), held.c_str(), frameSamples, width, height, frameSamples);
}

bool readLoaderInput(const std::string& name, std::vector<uint8_t>& bytes, std::string* problem, RawImage& image,
                     const std::string& cannotOpenLine) {
    switch (readInputFile(name, bytes, problem)) {
        case InputReadStatus::kCannotOpen:
            // Printed exactly as passed: the caller supplies the line break, and the reason
            // reaches it only through `problem`.
            std::fputs(cannotOpenLine.c_str(), stdout);
            break;
        case InputReadStatus::kTooLarge:
            reportTooLargeInput(name);
            break;
        case InputReadStatus::kOk:
            return true;
    }
    // Both failures end here, so no samples of an earlier load remain; on success the image is
    // left untouched for the loader to fill.
    clearRawImage(image);
    return false;
}
