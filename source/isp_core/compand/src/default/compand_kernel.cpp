// Companding (Compand, 0x3200-0x3288): curve interpolation and the per-sample sequence.
#include "isp_core/compand/src/default/compand_kernel.h"

#include <algorithm>

#include "isp_core/common/parallel_rows.h"
#include "vpp_core/fixed_point.h"

namespace algmod::compand {
namespace {

constexpr unsigned kCodeBits = 5;
constexpr int kCodesPerWord = 6;

// Segment of v: the number of breakpoints x[1..63] at or below v, compared unsigned, so a
// negative sample falls into the last segment, which also serves every v beyond x[64].
int findSegment(const Curve& curve, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    if (curve.ascending) {
        const int32_t* first = curve.x + 1;
        const int32_t* last = curve.x + kSegments;  // x[1] .. x[63]
        return static_cast<int>(
            std::upper_bound(first, last, u, [](uint32_t value, int32_t x) { return value < static_cast<uint32_t>(x); }) -
            first);
    }
    int i = 0;
    while (i < kSegments - 1 && u >= static_cast<uint32_t>(curve.x[i + 1])) ++i;
    return i;
}

// A table value limited, compared unsigned, to the output's largest code.
int64_t limitToTop(int32_t y, int64_t topMinusOne) {
    return std::min<int64_t>(static_cast<uint32_t>(y), topMinusOne);
}

}  // namespace

int32_t stepCode(const uint32_t (&words)[kCodeWords], int segment) {
    return static_cast<int32_t>(
        fixp::field(words[segment / kCodesPerWord], kCodeBits * static_cast<unsigned>(segment % kCodesPerWord), kCodeBits));
}

Curve buildCurve(const uint32_t (&codeWords)[kCodeWords], const CompandTable& xTable, const CompandTable& yTable) {
    Curve curve;
    curve.x[0] = 0;
    for (int k = 1; k <= kSegments; ++k) {
        curve.code[k - 1] = stepCode(codeWords, k - 1);
        curve.x[k] = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(xTable.values[k]), kLinearMax));
        curve.y[k - 1] = yTable.values[k - 1];
    }
    for (int k = 1; k < kSegments - 1; ++k)
        if (curve.x[k + 1] < curve.x[k]) curve.ascending = false;
    return curve;
}

int32_t interpolate(const Curve& curve, int32_t v, unsigned bits) {
    const int64_t topMinusOne = (int64_t{1} << bits) - 1;
    const int i = findSegment(curve, v);
    const int64_t y0 = i == 0 ? 0 : limitToTop(curve.y[i - 1], topMinusOne);
    const int64_t y1 = limitToTop(curve.y[i], topMinusOne);
    const int32_t code = curve.code[i];
    if (code == 0) return static_cast<int32_t>(y0);
    // y0 + (y1 - y0)(v - x[i]) / 2^code, rounded half up: the product is cut to one
    // fractional bit (floor), then the half is added.
    const int64_t product = (y1 - y0) * (int64_t{v} - curve.x[i]);
    const int64_t value = fixp::floorShift64(2 * y0 + fixp::floorShift64(product, static_cast<unsigned>(code - 1)) + 1, 1);
    return static_cast<int32_t>(fixp::clip<int64_t>(value, 0, topMinusOne));
}

int32_t decodeBlackLevel(uint32_t word) { return fixp::signedField(word, 0, 21); }

void compandPlane(const Config& config, const Curve* expand, const Curve* compress, unsigned outBits,
                  const ImageComponent& input, ImageComponent& output) {
    const int width = std::min(input.getWidth(), output.getWidth());
    const int height = std::min(input.getHeight(), output.getHeight());
    forEachRow(height, static_cast<size_t>(width), 4, [&](int r) {
        const int32_t* in = input.getPixel(0, r);
        int32_t* out = output.getPixel(0, r);
        const int32_t rowLevels[2] = {config.blackLevel[blackLevelIndex(config.phase, 0, r)],
                                      config.blackLevel[blackLevelIndex(config.phase, 1, r)]};
        for (int q = 0; q < width; ++q) {
            int32_t v = in[q];
            if (expand != nullptr) v = interpolate(*expand, v, kLinearBits);
            if (config.blackLevelEnable != 0) v = fixp::clipUnsigned(int64_t{v} - rowLevels[q & 1], kLinearBits);
            if (compress != nullptr)
                v = interpolate(*compress, v, outBits);
            else
                v = outBits <= kLinearBits ? fixp::floorShift(v, kLinearBits - outBits)
                                           : fixp::shiftLeft(v, outBits - kLinearBits);
            out[q] = v;
        }
    });
}

}  // namespace algmod::compand
