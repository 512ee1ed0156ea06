// Fuzz target: the DNG loader on the file's bytes: the TIFF directory walk, the layout
// checks, LibRaw decoding from the buffer and the digest check. A loaded record must be
// a 12-bit Bayer frame the limits accept, with ISO and exposure time taken from the file
// only; a refused one must be clear, with both values untouched. A loaded frame must be
// one LibRaw itself decodes without an error: a damaged stream is never accepted.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <libraw/libraw.h>

#include "driver/dng_loader.h"
#include "driver/dng_metadata.h"
#include "fuzz_support.h"

namespace {

constexpr float kConfiguredGain = 1.5f;
constexpr float kConfiguredExposure = 0.02f;

// The stored image LibRaw decodes (margins included) is held twice, by LibRaw and by
// the loader; it is capped like the loaded frame, at two bytes per sample. Only images
// LibRaw can size need the cap: its sizes are 16-bit, and the loader refuses an image
// whose LibRaw sizes differ from its own before anything is unpacked, so wider or taller
// ones stay in the fuzz whatever they announce.
constexpr uint32_t kLargestLibRawSize = 0xFFFF;

bool storedImageWithinCap(const uint8_t* data, size_t size) {
    DngMetadata metadata;
    if (!readDngMetadata(data, size, metadata)) return true;
    const DngRawIfd& raw = metadata.raw;
    if (raw.width > kLargestLibRawSize || raw.height > kLargestLibRawSize) return true;
    return uint64_t{raw.width} * raw.height * 2 <= fuzz_support::frameCapBytes();
}

void ignoreDataError(void*, const char*, const int) {}

// LibRaw's own verdict on the file, apart from the loader: it opens and unpacks the
// raw data and counts no data error.
bool libRawDecodesCleanly(const uint8_t* data, size_t size) {
    auto decoder = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    decoder->set_dataerror_handler(ignoreDataError, nullptr);
    if (decoder->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return false;
    return decoder->unpack() == LIBRAW_SUCCESS && decoder->error_count() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_support;
    if (!storedImageWithinCap(data, size)) return 0;

    RawImage image = staleImage();
    float gain = kConfiguredGain;
    float exposureTime = kConfiguredExposure;
    const int result = loadDngFromMemory(data, size, image, gain, exposureTime, "fuzz-input");
    if (result != 0) {
        require(result == -1);
        requireCleared(image);
        require(gain == kConfiguredGain && exposureTime == kConfiguredExposure);
        return 0;
    }
    require(image.bits == 12 && image.type >= kRawRggb && image.type <= kRawGbrg);
    requireConsistent(image);
    require(libRawDecodesCleanly(data, size));
    return 0;
}
