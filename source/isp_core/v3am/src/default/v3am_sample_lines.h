// 3A statistics (3AM): the sample files, one "%08x\n" line per sample, formatted into
// large chunks of a buffered file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace v3am {

class SampleLines {
public:
    // Lines go to `file` (borrowed; null only counts them).
    explicit SampleLines(std::FILE* file);
    ~SampleLines();
    SampleLines(const SampleLines&) = delete;
    SampleLines& operator=(const SampleLines&) = delete;

    void put(uint32_t value) {
        if (used_ + kLineLength > buffer_.size()) flush();
        format(buffer_.data() + used_, value);
        used_ += kLineLength;
        ++lines_;
    }
    void flush();
    uint64_t lines() const { return lines_; }

    static constexpr size_t kLineLength = 9;  // "%08x\n"

private:
    static void format(char* out, uint32_t value);

    std::FILE* file_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    uint64_t lines_ = 0;
};

// One sample file of a frame, created (replacing) in `directory` ("" for the working
// directory) as "dump_isp<i>_sensorid<s>_3am_meas_in_<content>_frame<f>.txt".
class SampleFile {
public:
    SampleFile(const std::string& directory, const char* content, int ispId, int sensorId, int frameNumber);
    ~SampleFile();
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    // The file's line stream; null when the file could not be created.
    SampleLines* lines() { return isOpen() ? &lines_ : nullptr; }
    // Writes what is buffered and closes the file; returns false when a write failed.
    bool close();

    static std::string fileName(const char* content, int ispId, int sensorId, int frameNumber);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    SampleLines lines_;
};

}  // namespace v3am
