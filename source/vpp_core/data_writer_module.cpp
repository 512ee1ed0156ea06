// DataWriterModule: packing images into the caller's output buffer.
#include "vpp_core/data_writer_module.h"

#include <algorithm>
#include <vector>

namespace {

// Packs each image it receives into the caller's buffer and, once connected, hands the same image
// on down the chain. procMain passes it to writeImage, which splits on colour format: RGB is
// rewritten from the buffer start, while the planes of other formats follow one another at a
// running cursor. Either path works out the full size first, so an image that is too large is
// logged and leaves buffer and cursor untouched. Nothing is written until configure has set
// enabled_.
int bytesPerSample(int bits) { return bits <= 8 ? 1 : 2; }

void putSample(uint8_t*& out, int32_t sample, int size) {
    // Going through unsigned keeps the low bits of a negative sample: -2 in two bytes is stored as
    // FE FF.
    const auto word = static_cast<uint32_t>(sample);
    *out++ = static_cast<uint8_t>(word);
    if (size == 2) *out++ = static_cast<uint8_t>(word >> 8);
}

// Each factor is widened before multiplying, so a large plane cannot overflow int. 1920 x 1080
// samples of 10 bits need 4147200 bytes.
size_t regionBytes(int width, int height, int bits) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerSample(bits));
}

}  // namespace

// A null buffer gets capacity 0, so an image with any samples fails the size check instead of
// being written through the null pointer.
DataWriterModule::DataWriterModule(uint8_t* buffer, size_t capacity, const int32_t* cropSizes)
    : ProcessingModule(dataWriterName),
      buffer_(buffer),
      cursor_(buffer),
      capacity_(buffer != nullptr ? capacity : 0),
      cropSizes_(cropSizes) {
    successor = &nullModule;
    connected = true;
}

void DataWriterModule::connectOutput(ProcessingModule* next) {
    // connected is already true after construction, so forwarding_ is what tells a real earlier
    // connection from the initial nullModule.
    if (connected && forwarding_) logger.fatal("attempt to change output connection");
    successor = next;
    connected = true;
    forwarding_ = true;
}

void DataWriterModule::procMain(Image* image) {
    if (image == nullptr) return;
    if (enabled_) writeImage(*image);
    if (forwarding_) {
        outputImage = image;  // borrowed for the push only
        pushOutput();
        outputImage = nullptr;
    }
}

void DataWriterModule::writeImage(const Image& image) {
    if (image.getInfo().colorFormat == P_COLOR_RGB)
        writeInterleavedRgb(image);
    else
        writePlanar(image);
}

void DataWriterModule::writeInterleavedRgb(const Image& image) {
    const ImageInfo& info = image.getInfo();
    const int componentBytes = bytesPerSample(info.lumaBits);
    // Alpha is stored as one byte per pixel, so alpha deeper than 8 bits is left out.
    const bool withAlpha = info.alphaBits >= 1 && info.alphaBits <= 8 && image.alphaPlane != nullptr;
    // For example, 10-bit RGB with alpha takes 3 * 2 + 1 = 7 bytes per pixel.
    const size_t pixelBytes = static_cast<size_t>(3 * componentBytes + (withAlpha ? 1 : 0));
    const size_t needed = static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * pixelBytes;
    // Compared with the whole capacity, not the space left, because RGB starts at buffer_ and does
    // not move cursor_.
    if (needed > capacity_) {
        logger.print(LOG_ERROR, "image does not fit the output buffer (%zu bytes needed, %zu available)", needed,
                     capacity_);
        return;
    }
    uint8_t* out = buffer_;
    for (int y = 0; y < info.height; ++y) {
        for (int x = 0; x < info.width; ++x) {
            for (int p = 0; p < 3; ++p) putSample(out, *image.getPlane(p)->getPixel(x, y), componentBytes);
            if (withAlpha) putSample(out, *image.alphaPlane->getPixel(x, y), 1);
        }
    }
}

DataWriterModule::PlaneRegion DataWriterModule::cropRegion(const ImageComponent& plane, int index) {
    const int pair = std::min(index, 2);
    int width = cropSizes_[2 * pair];
    int height = cropSizes_[2 * pair + 1];
    if (width < 0 || height < 0 || width > plane.getWidth() || height > plane.getHeight()) {
        logger.print(LOG_ERROR, "crop %d x %d of plane %d does not fit its %d x %d samples; clamped", width, height,
                     index, plane.getWidth(), plane.getHeight());
        width = std::clamp(width, 0, plane.getWidth());
        height = std::clamp(height, 0, plane.getHeight());
    }
    return {&plane, width, height};
}

void DataWriterModule::writePlanar(const Image& image) {
    // One nonzero entry turns cropping on for all colour planes, so {8, 4, 0, 0, 0, 0} writes 8 x
    // 4 samples of plane 0 and nothing of planes 1 and 2.
    const bool crop = cropSizes_ != nullptr && std::any_of(cropSizes_, cropSizes_ + 6, [](int32_t v) { return v != 0; });
    std::vector<PlaneRegion> regions;
    for (int i = 0; i < image.getPlaneCount(); ++i) {
        const ImageComponent& plane = *image.getPlane(i);
        regions.push_back(crop ? cropRegion(plane, i) : PlaneRegion{&plane, plane.getWidth(), plane.getHeight()});
    }
    if (image.getInfo().alphaBits > 0 && image.alphaPlane != nullptr)
        regions.push_back({image.alphaPlane, image.alphaPlane->getWidth(), image.alphaPlane->getHeight()});

    size_t needed = 0;
    for (const PlaneRegion& region : regions) needed += regionBytes(region.width, region.height, region.plane->getBits());
    // Cannot wrap below zero: the cursor only advances after an image has passed the check below.
    const size_t available = capacity_ - getBytesWritten();
    if (needed > available) {
        logger.print(LOG_ERROR, "image does not fit the output buffer (%zu bytes needed, %zu available)", needed,
                     available);
        return;
    }
    for (const PlaneRegion& region : regions) writeRegion(region);
}

void DataWriterModule::writeRegion(const PlaneRegion& region) {
    const int size = bytesPerSample(region.plane->getBits());
    for (int y = 0; y < region.height; ++y) {
        // Cropping keeps the top left corner, and the samples of a row must lie next to each
        // other.
        const int32_t* row = region.plane->getPixel(0, y);
        for (int x = 0; x < region.width; ++x) putSample(cursor_, row[x], size);
    }
}
