// Reading the 24-bit bottom-up BMP files the program writes: row size and pixel bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bmp_test {

// Bytes of one stored row: three per pixel, padded to a multiple of four.
inline size_t rowBytes(int width) { return (3 * static_cast<size_t>(width) + 3) / 4 * 4; }

// True when `b` holds at least the header and the pixel rows of a width x height picture.
inline bool holdsPicture(const std::string& b, int width, int height) {
    return b.size() >= 54 + rowBytes(width) * static_cast<size_t>(height);
}

// Byte `channel` (0 B, 1 G, 2 R) of pixel (x, y), y counted from the top of the picture.
inline uint8_t pixel(const std::string& b, int width, int height, int x, int y, int channel) {
    return static_cast<uint8_t>(b[54 + (height - 1 - y) * rowBytes(width) + 3 * x + channel]);
}

}  // namespace bmp_test
