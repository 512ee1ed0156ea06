// Shared helpers of the input loader tests: a private temporary directory, file
// writing, console capture and the samples of a loaded record.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/raw_image.h"

namespace loader_test {

// A fresh directory per test, removed afterwards, so tests may run in parallel.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "loaders_test_XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Captures what the loaders print while alive: their console text on standard output
// and their "error:" lines on standard error.
class ConsoleCapture {
public:
    ConsoleCapture() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~ConsoleCapture() {
        if (taken_) return;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    // Standard output's text, then standard error's.
    std::string text() {
        std::fflush(stdout);
        taken_ = true;
        const std::string console = testing::internal::GetCapturedStdout();
        return console + testing::internal::GetCapturedStderr();
    }

private:
    bool taken_ = false;
};

inline std::vector<uint32_t> samplesOf(const RawImage& image) {
    std::vector<uint32_t> samples(rawImageSampleCount(image));
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = rawImageSample(image, k);
    return samples;
}

// Compares the record's samples with the expected ones; a failure names the first
// differing sample by its coordinates and counts the differences.
inline void expectSamples(const RawImage& image, const std::vector<uint32_t>& expected) {
    const std::vector<uint32_t> actual = samplesOf(image);
    ASSERT_EQ(actual.size(), expected.size()) << "sample count";
    size_t differing = 0, first = 0;
    for (size_t k = 0; k < actual.size(); ++k) {
        if (actual[k] != expected[k] && differing++ == 0) first = k;
    }
    const size_t width = image.width > 0 ? static_cast<size_t>(image.width) : 1;
    EXPECT_EQ(differing, 0u) << "first at x " << first % width << ", y " << first / width << ": "
                             << (actual.empty() ? 0 : actual[first]) << " instead of "
                             << (expected.empty() ? 0 : expected[first]);
}

// A record holding leftovers of an earlier load, to show that failures clear it.
inline RawImage staleImage() {
    RawImage image;
    image.width = 7;
    image.height = 5;
    image.bits = 10;
    image.type = 3;
    image.buffer.assign(70, 0xAB);
    return image;
}

inline void expectCleared(const RawImage& image) {
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.bits, 0);
    EXPECT_EQ(image.type, 0);
    EXPECT_TRUE(image.buffer.empty());
}

}  // namespace loader_test
