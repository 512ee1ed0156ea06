// 3A statistics (3AM): buffered sample files.
#include "isp_core/v3am/src/default/v3am_sample_lines.h"

namespace v3am {
namespace {

constexpr size_t kChunkBytes = size_t{1} << 18;
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

SampleLines::SampleLines(std::FILE* file) : file_(file), buffer_(kChunkBytes) {}

SampleLines::~SampleLines() { flush(); }

void SampleLines::format(char* out, uint32_t value) {
    for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kHexDigits[value & 0xF];
    out[8] = '\n';
}

void SampleLines::flush() {
    if (used_ > 0 && file_ != nullptr) std::fwrite(buffer_.data(), 1, used_, file_);
    used_ = 0;
}

std::string SampleFile::fileName(const char* content, int ispId, int sensorId, int frameNumber) {
    char name[128];
    std::snprintf(name, sizeof name, "dump_isp%d_sensorid%d_3am_meas_in_%s_frame%d", ispId, sensorId, content,
                  frameNumber);
    return std::string(name) + ".txt";
}

SampleFile::SampleFile(const std::string& directory, const char* content, int ispId, int sensorId, int frameNumber)
    : path_(directory.empty() ? fileName(content, ispId, sensorId, frameNumber)
                              : directory + "/" + fileName(content, ispId, sensorId, frameNumber)),
      file_(std::fopen(path_.c_str(), "w+")),
      lines_(file_) {}

SampleFile::~SampleFile() { close(); }

bool SampleFile::close() {
    if (file_ == nullptr) return true;
    lines_.flush();
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

}  // namespace v3am
