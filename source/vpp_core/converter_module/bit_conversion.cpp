// BitConversion: per-plane depth rescaling by multiply-and-shift.
#include "vpp_core/converter_module/bit_conversion.h"

namespace {

// Rescales image planes between bit depths with one multiplication and one right shift per sample.
// Two tables built at start-up hold a multiplier per input depth, and convert picks the luma or
// chroma table for each plane by its index and the colour format.
std::array<uint32_t, 17> makeLumaMultipliers() {
    std::array<uint32_t, 17> table{};
    for (unsigned b = 1; b <= 16; ++b) table[b] = UINT32_MAX / ((1u << b) - 1u);
    return table;
}

// Starts at depth 1 because entry 0 would need a shift by 32, which is undefined for a 32-bit
// value.
std::array<uint32_t, 17> makeChromaMultipliers() {
    std::array<uint32_t, 17> table{};
    for (unsigned b = 1; b <= 16; ++b) table[b] = 1u << (32 - b);
    return table;
}

}  // namespace

const std::array<uint32_t, 17> lumaBitMultipliers = makeLumaMultipliers();
const std::array<uint32_t, 17> chromaBitMultipliers = makeChromaMultipliers();

void convertPlaneBits(const ImageComponent& input, ImageComponent& output,
                      const std::array<uint32_t, 17>& multipliers) {
    const int from = input.getBits();
    const int to = output.getBits();
    if (from == to) {
        output.assign(input);
        return;
    }
    if (from < 1 || from > 16 || to < 1 || to > 32) return;
    const uint32_t multiplier = multipliers[static_cast<size_t>(from)];
    // Keeps the top `to` bits of the product. From 8 to 10 bits, 128 becomes 128 * 16843009 >> 22
    // = 514 as luma, but 128 * 2^24 >> 22 = 512 as chroma, the new mid value.
    const unsigned shift = 32u - static_cast<unsigned>(to);
    for (int y = 0; y < input.getHeight(); ++y) {
        const int32_t* in = input.getPixel(0, y);
        int32_t* out = output.getPixel(0, y);
        for (int x = 0; x < input.getWidth(); ++x)
            out[x] = static_cast<int32_t>((static_cast<uint32_t>(in[x]) * multiplier) >> shift);
    }
}

// For a format not listed the count is 0, so convert uses the chroma multipliers for all its
// planes.
int BitConversion::lumaPlaneCount(int format) {
    switch (format) {
        case P_COLOR_RGB: return 3;
        case P_COLOR_GRAY:
        case P_COLOR_I422:
        case P_COLOR_I420:
        case P_COLOR_P444:
        case P_COLOR_P422:
        case P_COLOR_P420:
        case P_COLOR_P411: return 1;
        default: return 0;
    }
}

void BitConversion::convert(const Image& input, Image& output) {
    const int lumaPlanes = lumaPlaneCount(input.getInfo().colorFormat);
    for (int i = 0; i < input.getPlaneCount() && i < output.getPlaneCount(); ++i)
        convertPlaneBits(*input.getPlane(i), *output.getPlane(i), i < lumaPlanes ? lumaBitMultipliers : chromaBitMultipliers);
}
