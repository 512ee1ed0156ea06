// Pipeline assembly: the files of a frame's picture, the BMP file and the frame the YUV
// video gets.
#include "driver/pipeline_frame_outputs.h"

#include <algorithm>

#include "vpp_core/file_name_pattern.h"
#include "vpp_core/file_writer_bmp.h"

namespace {

// Turns a finished picture into a BMP file and into the bytes of one planar 4:2:0 video frame.
// Both naming functions build on the same pattern, so the name reported for a frame matches the
// file written from that pattern. For the video, the expected size is reserved first, then luma
// and the two chroma planes are appended in plane order, every sample read through one clamping
// helper. No state is kept between calls.
constexpr const char* kPictureWriterName = "imagewrite";
constexpr const char* kPictureFormatName = "P_COLOR_RGB";

// Only the upper bounds are clamped, so x and y must not be negative and the plane must not be
// empty: a width of 0 would give column -1. The cast keeps the low 8 bits, so 256 becomes 0 rather
// than 255.
uint8_t sampleByte(const ImageComponent& plane, int x, int y) {
    const int cx = std::min(x, plane.getWidth() - 1);
    const int cy = std::min(y, plane.getHeight() - 1);
    return static_cast<uint8_t>(*plane.getPixel(cx, cy));
}

void appendLuma(const ImageComponent& plane, int width, int height, std::vector<uint8_t>& out) {
    // An empty plane has no last sample to repeat, so it adds no bytes.
    if (plane.getWidth() <= 0 || plane.getHeight() <= 0) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(sampleByte(plane, x, y));
}

// 4:2:0 chroma from a 4:2:2 plane: rows 0, 2, 4 ... each averaged with the row below it.
void appendChroma(const ImageComponent& plane, int width, int height, std::vector<uint8_t>& out) {
    if (plane.getWidth() <= 0 || plane.getHeight() <= 0) return;
    for (int y = 0; y < height; y += 2) {
        // An odd last row has no partner: it repeats itself.
        const int below = std::min(y + 1, height - 1);
        // An odd width drops its last half pair: width 5 gives 2 chroma samples per row, matching
        // the w / 2 in yuvFrameBytes.
        for (int k = 0; k < width / 2; ++k) {
            const unsigned a = sampleByte(plane, k, y);
            const unsigned b = sampleByte(plane, k, below);
            // The sum reaches at most 510 and is halved before narrowing, so it cannot wrap; 10
            // and 13 give 11.
            out.push_back(static_cast<uint8_t>((a + b) >> 1));
        }
    }
}

}  // namespace

std::string framePicturePattern(const std::string& outputName, int frameNumber) {
    return outputName + "_frame" + std::to_string(frameNumber) + "_out.bmp";
}

std::string framePictureName(const std::string& outputName, int frameNumber) {
    // The writer writes one file and numbers it 1.
    constexpr int kPictureFileNumber = 1;
    FileNamePattern pattern;
    pattern.parse(framePicturePattern(outputName, frameNumber));
    return pattern.makeName(kPictureFileNumber);
}

void writeFramePicture(Image& picture, const std::string& pattern) {
    FileWriterBMP writer(kPictureWriterName, pattern, kPictureFormatName, picture.getInfo());
    writer.write(picture);
}

size_t yuvFrameBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // For 5 x 3 this is 15 + 2 * 2 * 2 = 23 bytes: chroma width rounds down, chroma height rounds
    // up.
    return w * h + 2 * (w / 2) * ((h + 1) / 2);
}

std::vector<uint8_t> yuvFrame(const Image& picture) {
    const int width = picture.getInfo().width;
    const int height = picture.getInfo().height;
    std::vector<uint8_t> bytes;
    if (width <= 0 || height <= 0 || picture.getPlaneCount() < 3) return bytes;
    bytes.reserve(yuvFrameBytes(width, height));
    appendLuma(*picture.getPlane(0), width, height, bytes);
    appendChroma(*picture.getPlane(1), width, height, bytes);
    appendChroma(*picture.getPlane(2), width, height, bytes);
    return bytes;
}
