// FileWriterBMP: uncompressed 24-bit BMP files, rows bottom-up, each pixel
// B, G, R and each row padded with zero bytes to a multiple of four.
#pragma once

#include "vpp_core/file_writer.h"

class FileWriterBMP : public FileWriterImage {
public:
    static constexpr int kHeaderSize = 54;
    static constexpr uint32_t kPixelsPerMetre = 3780;

    // The header is fixed here from the converted format: every image given to
    // the writer must have the size of `info`.
    FileWriterBMP(const std::string& name, const std::string& fileNamePattern, const std::string& formatName,
                  const ImageInfo& info);

    // Bytes per pixel row: 3 x width rounded up to a multiple of four.
    static size_t rowSize(int width) { return (3 * static_cast<size_t>(width) + 3) & ~size_t{3}; }

protected:
    bool writeData(FILE* file, const Image& converted, int component) override;
};
