// Pixel-format steps: luma copy and chroma resampling between YUV layouts.
#include "vpp_core/converter_module/chroma_format_steps.h"

#include <cstdint>
#include <type_traits>

#include "vpp_core/fixed_point.h"

namespace {

bool isInterleaved(int format) { return format == P_COLOR_I422 || format == P_COLOR_I420; }

bool isYuvLayout(int format) {
    return format == P_COLOR_I422 || format == P_COLOR_I420 || format == P_COLOR_P444 || format == P_COLOR_P422 ||
           format == P_COLOR_P420;
}

// Index clamped into a plane of n samples; an empty plane yields its border.
int clampIndex(int index, int n) { return n <= 0 ? 0 : (index < n ? index : n - 1); }

// One chroma component (0 = U, 1 = V) of an image: a planar plane, or every
// second sample of the interleaved plane.
template <typename Plane>
struct ChromaComponent {
    Plane* plane;
    int offset;  // first sample of the component in a row
    int step;    // distance between its samples
    int count;   // its samples per row
    int rows;

    auto row(int y) const { return plane->getPixel(offset, y); }
};
using SourceChroma = ChromaComponent<const ImageComponent>;
using TargetChroma = ChromaComponent<ImageComponent>;

template <typename ImageType>
auto chromaComponent(ImageType& image, int component) {
    using Plane = std::remove_pointer_t<decltype(image.getPlane(0))>;
    if (isInterleaved(image.getInfo().colorFormat)) {
        Plane* plane = image.getPlane(1);
        const int width = plane->getWidth();  // U at even, V at odd columns
        return ChromaComponent<Plane>{plane, component, 2, (width - component + 1) / 2, plane->getHeight()};
    }
    Plane* plane = image.getPlane(1 + component);
    return ChromaComponent<Plane>{plane, 0, 1, plane->getWidth(), plane->getHeight()};
}

enum Scale { kSame, kHalve, kDouble };

Scale scaleBetween(int sourceFactor, int targetFactor) {
    if (sourceFactor == targetFactor) return kSame;
    return sourceFactor < targetFactor ? kHalve : kDouble;
}

// Rounded means of the subsampling steps.
int32_t avg2(int64_t a, int64_t b) { return static_cast<int32_t>(fixp::floorShift64(a + b + 1, 1)); }
int32_t avg4(int64_t a, int64_t b, int64_t c, int64_t d) {
    return static_cast<int32_t>(fixp::floorShift64(a + b + c + d + 2, 2));
}

template <Scale H, Scale V>
void resample(const SourceChroma& src, const TargetChroma& dst) {
    for (int y = 0; y < dst.rows; ++y) {
        const int y0 = V == kHalve ? 2 * y : (V == kDouble ? y >> 1 : y);
        const int32_t* row0 = src.row(clampIndex(y0, src.rows));
        const int32_t* row1 = src.row(clampIndex(y0 + 1, src.rows));
        int32_t* out = dst.row(y);
        for (int x = 0; x < dst.count; ++x) {
            int32_t value;
            if constexpr (H == kHalve) {
                const int a = clampIndex(2 * x, src.count) * src.step;
                const int b = clampIndex(2 * x + 1, src.count) * src.step;
                value = V == kHalve ? avg4(row0[a], row0[b], row1[a], row1[b]) : avg2(row0[a], row0[b]);
            } else {
                const int a = clampIndex(H == kDouble ? x >> 1 : x, src.count) * src.step;
                value = V == kHalve ? avg2(row0[a], row1[a]) : row0[a];
            }
            out[x * dst.step] = value;
        }
    }
}

using Resampler = void (*)(const SourceChroma&, const TargetChroma&);

// Indexed [horizontal][vertical] scale.
constexpr Resampler kResamplers[3][3] = {
    {resample<kSame, kSame>, resample<kSame, kHalve>, resample<kSame, kDouble>},
    {resample<kHalve, kSame>, resample<kHalve, kHalve>, resample<kHalve, kDouble>},
    {resample<kDouble, kSame>, resample<kDouble, kHalve>, resample<kDouble, kDouble>},
};

void copyLuma(const Image& input, Image& output) { output.getPlane(0)->assign(*input.getPlane(0)); }

}  // namespace

std::unique_ptr<ConversionFunction> makeYuvFormatStep(int from, int to) {
    if (from == to) return nullptr;
    if (from == P_COLOR_GRAY && isYuvLayout(to)) return std::make_unique<YtoYUV>();
    if (isYuvLayout(from) && to == P_COLOR_GRAY) return std::make_unique<YUVtoY>();
    if (isYuvLayout(from) && isYuvLayout(to)) return std::make_unique<ChromaResample>(from, to);
    return nullptr;
}

void YtoYUV::convert(const Image& input, Image& output) {
    copyLuma(input, output);
    for (int i = 1; i < output.getPlaneCount(); ++i) {
        ImageComponent* chroma = output.getPlane(i);
        chroma->fill(fixp::shiftLeft(1, static_cast<unsigned>(chroma->getBits() - 1)));
    }
}

void YUVtoY::convert(const Image& input, Image& output) { copyLuma(input, output); }

void ChromaResample::convert(const Image& input, Image& output) {
    copyLuma(input, output);
    // An interleaved plane pairs U and V along the row: two luma columns per
    // chroma sample horizontally, like the 4:2:x planar layouts.
    const auto xFactor = [](int format) { return isInterleaved(format) ? 2 : chromaFactorX(format); };
    const Resampler resampler = kResamplers[scaleBetween(xFactor(from_), xFactor(to_))]
                                           [scaleBetween(chromaFactorY(from_), chromaFactorY(to_))];
    for (int component = 0; component < 2; ++component)
        resampler(chromaComponent(input, component), chromaComponent(output, component));
}
