// Colour processing (Cproc, 0x0800-0x0810): sine table, chroma matrix and per-sample arithmetic.
#include "isp_core/cproc/src/default/cproc_kernel.h"

#include "vpp_core/fixed_point.h"

namespace algmod::cproc {
namespace {

// round(256 * sin(x * pi / 256)) at x = 0, 8, ..., 128.
constexpr int32_t kSineTable[17] = {0, 25, 50, 74, 98, 121, 142, 162, 181, 198, 213, 226, 237, 245, 251, 255, 256};
constexpr int32_t kSineStep = 8;
constexpr int32_t kChromaZero10 = 512;
constexpr int32_t kChromaZero8 = 128;

// x / 128 rounded half away from zero (the matrix terms are Q.7 products).
int32_t divide128Rounded(int32_t x) {
    return x >= 0 ? (x + 64) >> 7 : -((-x + 64) >> 7);
}

inline int32_t clip8(int64_t v) { return fixp::clipUnsigned(v, 8); }

}  // namespace

int32_t sine(int32_t angle) {
    if (angle == 0) return 0;
    int32_t m = angle < 0 ? -angle : angle;
    if (m > 128) m = 128;  // the register field cannot hold more
    const int32_t i = m / kSineStep;
    const int32_t x0 = i * kSineStep;
    if (m == x0) return kSineTable[i];
    const int32_t y0 = kSineTable[i];
    const int32_t y1 = kSineTable[i + 1];
    // Rounded linear step, truncating division (all terms positive).
    return y0 + ((y1 - y0) * (m - x0) + 4) / kSineStep;
}

ChromaMatrix chromaMatrix(int32_t saturation, int32_t hue) {
    const int32_t s = saturation;
    ChromaMatrix m{};
    if (hue >= 0) {
        m.m11 = s * sine(128 - hue);
        m.m12 = s * sine(hue);
        m.m21 = -(s * sine(hue));
        m.m22 = s * sine(128 - hue);
    } else {
        m.m11 = s * sine(hue + 128);
        m.m12 = -(s * sine(-hue));
        m.m21 = s * sine(-hue);
        m.m22 = s * sine(hue + 128);
    }
    m.m11 = divide128Rounded(m.m11);
    m.m12 = divide128Rounded(m.m12);
    m.m21 = divide128Rounded(m.m21);
    m.m22 = divide128Rounded(m.m22);
    return m;
}

void processRow(const Config& config, const ChromaMatrix& matrix, const int32_t* inY, const int32_t* inCb,
                const int32_t* inCr, int width, int32_t* outY, int32_t* outCb, int32_t* outCr, int chromaWidth) {
    if (!config.cproc_enable) {
        // Bypass: plain 10-to-8-bit truncation.
        for (int x = 0; x < width; ++x) outY[x] = fixp::floorShift(inY[x], 2);
        for (int k = 0; k < chromaWidth; ++k) {
            outCb[k] = fixp::floorShift(inCb[k], 2);
            outCr[k] = fixp::floorShift(inCr[k], 2);
        }
        return;
    }
    const int64_t contrast = config.cproc_contrast;
    const int64_t brightness = config.cproc_brightness;
    for (int x = 0; x < width; ++x) {
        // Contrast is Q1.7; the product is rounded and shifted by 9: 7 fraction bits plus 10 -> 8 bits.
        outY[x] = clip8((((inY[x] & 0x3FF) * contrast + 256) >> 9) + brightness);
    }
    for (int k = 0; k < chromaWidth; ++k) {
        const int64_t cb = int64_t{inCb[k]} - kChromaZero10;
        const int64_t cr = int64_t{inCr[k]} - kChromaZero10;
        // Matrix x256 on 10-bit centred chroma: >> 10 gives 8 bits, rounded by half a step.
        outCb[k] = clip8(((cb * matrix.m11 + cr * matrix.m12 + 512) >> 10) + kChromaZero8);
        outCr[k] = clip8(((cb * matrix.m21 + cr * matrix.m22 + 512) >> 10) + kChromaZero8);
    }
}

}  // namespace algmod::cproc
