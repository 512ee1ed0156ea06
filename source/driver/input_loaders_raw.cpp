// Headerless raw loader (".raw", ".bayer"): samples only, with the frame size and
// depth from the configuration, read as a type-0 mosaic.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/input_loaders.h"
#include "vpp_core/diagnostics.h"

int loadHeaderlessRawFromMemory(const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t bits,
                                RawImage& image, const std::string& sourceName) {
    const std::string problem = rawFrameProblem(width, height, bits, kRawRggb);
    if (!problem.empty()) {
        printError("%s: %s", sourceName.c_str(), problem.c_str());
        clearRawImage(image);
        return 0;
    }
    // A short input is zero-filled, but one without a single byte is no frame at all.
    if (size == 0) {
        printError("%s is empty; an input must hold samples", sourceName.c_str());
        clearRawImage(image);
        return 0;
    }
    allocRawImage(image, width, height, bits, kRawRggb);
    // Whole samples only: a trailing partial sample counts as missing.
    const size_t sampleBytes = rawSampleBytes(bits);
    const size_t copied = std::min(size / sampleBytes * sampleBytes, image.buffer.size());
    std::copy(data, data + copied, image.buffer.begin());
    if (copied < image.buffer.size()) {
        warnShortInput(sourceName, copied / sampleBytes, image.buffer.size() / sampleBytes);
    } else if (size > image.buffer.size()) {
        warnLongInput(sourceName, size, sampleBytes, width, height);
    }
    return 1;
}

int loadHeaderlessRaw(const std::string& name, int32_t width, int32_t height, int32_t bits, RawImage& image,
                      std::string* problem) {
    std::vector<uint8_t> bytes;
    if (!readLoaderInput(name, bytes, problem, image, "Can NOT Load the bayer raw image: " + name + "\n\n")) return 0;
    std::printf("Load the raw image: %s\n\n", name.c_str());
    return loadHeaderlessRawFromMemory(bytes.data(), bytes.size(), width, height, bits, image, name);
}
