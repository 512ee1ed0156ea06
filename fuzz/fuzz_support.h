// Fuzz harness support: the frame size cap of the loader targets and the checks of a
// loaded or refused RawImage record.
//
// The loaders accept frames of up to 128 MiB (the exposure buffer's limit); a hostile
// header reaches that size with a few bytes, and zero-filling such a buffer (fresh pages
// from the system for anything above a few hundred KiB) on every run slows the fuzzer down
// a thousandfold without reaching new code. The targets therefore load only frames up to
// the cap below; larger frames that the loader would accept are still put through the
// loader's size check. FUZZ_MAX_FRAME_KB sets the cap in KiB (0: none, so that every frame
// the loaders accept is loaded).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/raw_image.h"

namespace fuzz_support {

constexpr uint64_t kDefaultFrameCapKiB = 64;

inline uint64_t frameCapBytes() {
    static const uint64_t cap = [] {
        const char* text = std::getenv("FUZZ_MAX_FRAME_KB");
        const uint64_t kib = text != nullptr ? std::strtoull(text, nullptr, 10) : kDefaultFrameCapKiB;
        return kib == 0 || kib > (UINT64_MAX >> 10) ? UINT64_MAX : kib << 10;
    }();
    return cap;
}

// Whether the target loads this frame: false only for a frame the loader accepts that
// is larger than the cap.
inline bool frameWithinCap(int64_t width, int64_t height, int64_t bits, int32_t type) {
    if (!rawFrameProblem(width, height, bits, type).empty()) return true;  // refused before any allocation
    const uint64_t bytes = rawSampleCount(width, height, type) * rawSampleBytes(static_cast<int32_t>(bits));
    return bytes <= frameCapBytes();
}

// Whether `size` bytes from `bytes` are all zero (memcmp in blocks: the sanitizer checks
// each block once instead of every byte).
inline bool allZero(const uint8_t* bytes, size_t size) {
    static const uint8_t kZeros[4096] = {};
    for (size_t done = 0; done < size;) {
        const size_t block = std::min(size - done, sizeof kZeros);
        if (std::memcmp(bytes + done, kZeros, block) != 0) return false;
        done += block;
    }
    return true;
}

// A finding: the fuzzer reports the input that got here as a crash.
[[noreturn]] inline void fail() { __builtin_trap(); }

inline void require(bool condition) {
    if (!condition) fail();
}

// A record left from an earlier load, to prove that a refusal clears it.
inline RawImage staleImage() {
    RawImage image;
    image.width = 3;
    image.height = 2;
    image.bits = 10;
    image.type = 1;
    image.buffer.assign(12, 0xAB);
    return image;
}

inline void requireCleared(const RawImage& image) {
    require(image.width == 0 && image.height == 0 && image.bits == 0 && image.type == 0 && image.buffer.empty());
}

// A loaded record is one the rest of the program can use: a frame the limits accept
// and a buffer of exactly its samples.
inline void requireConsistent(const RawImage& image) {
    require(rawFrameProblem(image.width, image.height, image.bits, image.type).empty());
    require(image.buffer.size() == rawSampleCount(image.width, image.height, image.type) * rawSampleBytes(image.bits));
}

}  // namespace fuzz_support
