// DNG raw decoder on LibRaw.
#include "driver/dng_raw_decoder.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

namespace {

// LibRaw's own handler prints to stderr; the loader reports errors itself, from the
// error count.
void ignoreDataError(void*, const char*, const int) {}

// Largest raw buffer LibRaw may allocate, in MiB.
constexpr unsigned kLibRawMemoryLimitMb = 1024;

}  // namespace

bool decodeDngStoredSamples(const uint8_t* data, size_t size, const DngRawIfd& raw, std::vector<uint16_t>& samples,
                            std::string& problem) {
    samples.clear();
    auto decoder = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    decoder->set_dataerror_handler(ignoreDataError, nullptr);
    decoder->imgdata.params.max_raw_memory_mb = kLibRawMemoryLimitMb;

    int status = decoder->open_buffer(const_cast<uint8_t*>(data), size);
    if (status != LIBRAW_SUCCESS) {
        problem = libraw_strerror(status);
        return false;
    }
    const libraw_image_sizes_t& sizes = decoder->imgdata.sizes;
    const unpacker_data_t& unpacker = decoder->get_internal_data_pointer()->unpacker_data;
    if (sizes.raw_width != raw.width || sizes.raw_height != raw.height || unpacker.tiff_bps != raw.bitsPerSample ||
        unpacker.tiff_compress != raw.compression) {
        problem = "the decoder chose another image than the main raw image";
        return false;
    }
    // The stored values, not the linearized ones: LibRaw maps every sample through
    // its curve, which holds the linearization table after opening.
    for (unsigned k = 0; k < 0x10000; ++k) decoder->imgdata.color.curve[k] = static_cast<ushort>(k);

    status = decoder->unpack();
    if (status != LIBRAW_SUCCESS) {
        problem = libraw_strerror(status);
        return false;
    }
    if (decoder->error_count() != 0) {
        problem = "the raw data is damaged or truncated";
        return false;
    }
    const ushort* image = decoder->imgdata.rawdata.raw_image;
    if (image == nullptr || sizes.raw_pitch < raw.width * sizeof(ushort)) {
        problem = "the raw data is not a single-plane mosaic";
        return false;
    }
    samples.resize(size_t{raw.width} * raw.height);
    const size_t pitch = sizes.raw_pitch / sizeof(ushort);
    for (uint32_t y = 0; y < raw.height; ++y) {
        std::memcpy(samples.data() + size_t{y} * raw.width, image + y * pitch, raw.width * sizeof(ushort));
    }
    return true;
}
