// FileWriterBMP: the 54-byte header and the bottom-up pixel rows.
#include "vpp_core/file_writer_bmp.h"

#include <cstdint>

namespace {

// Prepares one fixed BMP header in the constructor and writes the pixel rows of each picture
// through a reused row buffer. The header depends only on the converted size, so the constructor
// also refuses a picture whose file size would overflow the 32-bit field. The helpers store values
// low byte first whatever the host's byte order, with put32 built from two put16 calls.
void put16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    put16(bytes, offset, value & 0xFFFF);
    put16(bytes, offset + 2, value >> 16);
}

}  // namespace

FileWriterBMP::FileWriterBMP(const std::string& name, const std::string& fileNamePattern,
                             const std::string& formatName, const ImageInfo& info)
    : FileWriterImage(name, fileNamePattern, formatName, info) {
    // Padding counts towards the size: for 5 x 2 pixels a row takes (15 + 3) & ~3 = 16 bytes, so
    // the pixel data is 32 bytes and the file 86.
    const size_t imageSize = rowSize(convertedInfo.width) * static_cast<size_t>(convertedInfo.height);
    if (imageSize > UINT32_MAX - kHeaderSize)
        logger.fatal("a picture of %d x %d does not fit a BMP file", convertedInfo.width, convertedInfo.height);
    header.assign(kHeaderSize, 0);
    header[0] = 'B';
    header[1] = 'M';
    put32(header, 2, static_cast<uint32_t>(kHeaderSize + imageSize));  // file size
    put32(header, 10, kHeaderSize);                                    // offset of the pixel data
    put32(header, 14, 40);                                             // size of the information header
    put32(header, 18, static_cast<uint32_t>(convertedInfo.width));
    put32(header, 22, static_cast<uint32_t>(convertedInfo.height));  // positive: rows stored bottom-up
    put16(header, 26, 1);                                            // planes
    put16(header, 28, 24);                                           // bits per pixel
    put32(header, 34, static_cast<uint32_t>(imageSize));
    put32(header, 38, kPixelsPerMetre);
    put32(header, 42, kPixelsPerMetre);
}

bool FileWriterBMP::writeData(FILE* file, const Image& converted, int) {
    const ImageComponent* red = converted.getComponentR();
    const ImageComponent* green = converted.getComponentG();
    const ImageComponent* blue = converted.getComponentB();
    const int width = convertedInfo.width;
    const size_t bytes = rowSize(width);
    for (int y = convertedInfo.height - 1; y >= 0; --y) {
        const int32_t* r = red->getPixel(0, y);
        const int32_t* g = green->getPixel(0, y);
        const int32_t* b = blue->getPixel(0, y);
        uint8_t* out = rowBuffer.data();
        // The casts keep the low eight bits, so samples must already lie in 0 to 255. Padding
        // after the last pixel is not touched here and goes out as rowBuffer holds it.
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<uint8_t>(b[x]);
            *out++ = static_cast<uint8_t>(g[x]);
            *out++ = static_cast<uint8_t>(r[x]);
        }
        // A short write ends the picture at once; the remaining rows are not attempted.
        if (std::fwrite(rowBuffer.data(), 1, bytes, file) != bytes) return false;
    }
    return true;
}
