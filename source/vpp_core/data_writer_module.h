// DataWriterModule: a chain end that copies every image into a byte buffer in
// the packed layout the hardware writes to memory, optionally cropped.
//
// Planar layouts: each plane row by row at a running cursor (never rewound),
// samples of up to 8 bits as one byte, deeper ones as two (bits 0-7, then
// 8-15), then the alpha plane uncropped. RGB: pixel-interleaved at the start
// of the buffer (each RGB image overwrites the previous one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vpp_core/processing_module.h"

// Instance name (logger and configuration section) of every data writer.
inline constexpr const char* dataWriterName = "outdata";

class DataWriterModule : public ProcessingModule {
public:
    // `buffer` holds `capacity` bytes; an image that does not fit is reported and
    // not written. `cropSizes`, when not null, points at {width, height} of the
    // three output planes (six ints, read at every image; borrowed): when any of
    // them is set, plane i is cropped to pair i (pair 2 for higher indexes).
    DataWriterModule(uint8_t* buffer, size_t capacity, const int32_t* cropSizes);

    // The first call replaces the initial `nullModule` and makes the writer pass
    // what it receives on; a second call is FATAL.
    void connectOutput(ProcessingModule* successor) override;
    void configure() override { enabled_ = true; }  // writing starts with init
    void initMain(ImageInfo&) override {}
    void procMain(Image* image) override;
    void deinitMain() override {}
    void releaseMain() override {}

    void writeImage(const Image& image);
    bool isEnabled() const { return enabled_; }
    size_t getBytesWritten() const { return static_cast<size_t>(cursor_ - buffer_); }

private:
    struct PlaneRegion {
        const ImageComponent* plane;
        int width;
        int height;
    };
    void writeInterleavedRgb(const Image& image);
    void writePlanar(const Image& image);
    PlaneRegion cropRegion(const ImageComponent& plane, int index);
    void writeRegion(const PlaneRegion& region);

    uint8_t* buffer_;
    uint8_t* cursor_;
    size_t capacity_;
    bool enabled_ = false;
    bool forwarding_ = false;
    const int32_t* cropSizes_;
};
