// YUV <-> RGB in 28-bit fixed point; constants rounded from double.
#include "vpp_core/converter_module/color_space_steps.h"

#include <cmath>

#include "vpp_core/fixed_point.h"
#include "vpp_core/team_chunks.h"

namespace {

// Converts full-resolution YUV pictures to RGB and back with integer arithmetic on a 28-bit scale.
// Each constructor turns the bit depths into scaled coefficients, offsets, rounding terms and
// shifts; convert then applies them to every pixel, clips on the 28-bit scale and shifts down to
// the output depth. The depths must satisfy the matching canConvert before construction, because
// the constructors do not check them. Rows are independent and may run on several threads.
constexpr int64_t kMax28 = (int64_t{1} << 28) - 1;  // unsigned 28-bit range
constexpr int64_t kMax27 = (int64_t{1} << 27) - 1;  // signed chroma range

int64_t pow2(int exponent) { return int64_t{1} << exponent; }

// Constant of a coefficient: trunc toward zero, in double.
int64_t coefficient(double value) { return static_cast<int64_t>(std::trunc(value)); }

int64_t clip28(int64_t t) { return t <= 0 ? 0 : (t < kMax28 ? t : kMax28); }
int64_t clipChroma27(int64_t t) { return t <= -kMax27 ? -kMax27 : (t < kMax27 ? t : kMax27); }

bool inRange(int bits, int lo, int hi) { return bits >= lo && bits <= hi; }

// Rows are independent; below about a 256 x 256 picture waking the thread team costs more
// than the conversion.
bool worthTeam(const ImageComponent& plane) {
    // One factor is widened first so that the product is formed in 64 bits.
    return static_cast<int64_t>(plane.getWidth()) * plane.getHeight() >= (int64_t{1} << 16);
}

}  // namespace

// Inputs may use all 28 bits, but outputs stop at 27: the constructor's rounding term is 2^(27 -
// outputBits), and 28 would make that exponent negative.
bool YUVtoRGB::canConvert(int lumaBits, int chromaBits, int outputBits) {
    return inRange(lumaBits, 1, 28) && inRange(chromaBits, 1, 28) && inRange(outputBits, 1, 27);
}

YUVtoRGB::YUVtoRGB(int lumaBits, int chromaBits, int outputBits)
    : ConversionFunction(OutputWrites::EverySample),
      yScale_(pow2(28 - lumaBits)),
      chromaOffset_(pow2(chromaBits - 1)),
      rounding_(pow2(27 - outputBits)),
      shift_(static_cast<unsigned>(28 - outputBits)) {
    // One chroma step on the 28-bit scale. For 8-bit chroma it is 2^20, so cRV_ = trunc(1470103.55
    // + 0.5) = 1470104.
    const double x = static_cast<double>(pow2(28 - chromaBits));
    cRV_ = coefficient(1.402 * x + 0.5);
    cGV_ = -coefficient(0.714 * x + 0.5);
    cGU_ = -coefficient(0.334 * x + 0.5);
    cBU_ = coefficient(1.772 * x + 0.5);
}

void YUVtoRGB::convert(const Image& input, Image& output) {
    // All three planes are read at the same x and row over the size of the Y plane, so subsampled
    // chroma has to be brought to full size before this step.
    const ImageComponent& yPlane = *input.getPlane(0);
    const ImageComponent& uPlane = *input.getPlane(1);
    const ImageComponent& vPlane = *input.getPlane(2);
#pragma omp parallel for if (worthTeam(yPlane)) schedule(dynamic, rowChunk(yPlane.getHeight()))
    for (int row = 0; row < yPlane.getHeight(); ++row) {
        const int32_t* yIn = yPlane.getPixel(0, row);
        const int32_t* uIn = uPlane.getPixel(0, row);
        const int32_t* vIn = vPlane.getPixel(0, row);
        int32_t* rOut = output.getPlane(0)->getPixel(0, row);
        int32_t* gOut = output.getPlane(1)->getPixel(0, row);
        int32_t* bOut = output.getPlane(2)->getPixel(0, row);
        for (int x = 0; x < yPlane.getWidth(); ++x) {
            // The rounding half is added once here and so serves all three channels.
            const int64_t luma = yScale_ * yIn[x] + rounding_;
            const int64_t u = uIn[x] - chromaOffset_;
            const int64_t v = vIn[x] - chromaOffset_;
            // Clipping comes before the shift. In 8 bits, Y = 128 and V = 255 sum to 321445224,
            // above 2^28 - 1, so R becomes 255 instead of 306.
            rOut[x] = static_cast<int32_t>(clip28(luma + cRV_ * v) >> shift_);
            gOut[x] = static_cast<int32_t>(clip28(luma + cGV_ * v + cGU_ * u) >> shift_);
            bOut[x] = static_cast<int32_t>(clip28(luma + cBU_ * u) >> shift_);
        }
    }
}

bool RGBtoYUV::canConvert(int inputBits, int lumaBits, int chromaBits) {
    return inRange(inputBits, 1, 28) && inRange(lumaBits, 1, 27) && inRange(chromaBits, 1, 27);
}

// The chroma offset is in output steps, 128 for 8 bits, and is added after the shift; the rounding
// terms are half an output step on the 28-bit scale.
RGBtoYUV::RGBtoYUV(int inputBits, int lumaBits, int chromaBits)
    : ConversionFunction(OutputWrites::EverySample),
      lumaShift_(static_cast<unsigned>(28 - lumaBits)),
      chromaShift_(static_cast<unsigned>(28 - chromaBits)),
      lumaRounding_(pow2(27 - lumaBits)),
      chromaRounding_(pow2(27 - chromaBits)),
      chromaOffset_(pow2(chromaBits - 1)) {
    const double x = static_cast<double>(pow2(28 - inputBits));
    // For 8-bit input the three rounded luma weights are 313524, 615514 and 119538. They add up to
    // exactly 2^20, so white stays at 255.
    cYR_ = coefficient(0.299 * x + 0.5);
    cYG_ = coefficient(0.587 * x + 0.5);
    cYB_ = coefficient(0.114 * x + 0.5);
    // Truncation makes 0.5 - c * x differ from the negated form used in YUVtoRGB: for 8 bits this
    // gives -177208, where -(c * x + 0.5) would give -177209. Swapping the forms changes output
    // values.
    cUR_ = coefficient(0.5 - 0.169 * x);
    cUG_ = coefficient(0.5 - 0.331 * x);
    cUB_ = coefficient(0.5 * x + 0.5);
    cVR_ = coefficient(0.5 * x + 0.5);
    cVG_ = coefficient(0.5 - 0.419 * x);
    cVB_ = coefficient(0.5 - 0.081 * x);
}

void RGBtoYUV::convert(const Image& input, Image& output) {
    const ImageComponent& rPlane = *input.getPlane(0);
    const ImageComponent& gPlane = *input.getPlane(1);
    const ImageComponent& bPlane = *input.getPlane(2);
#pragma omp parallel for if (worthTeam(rPlane)) schedule(dynamic, rowChunk(rPlane.getHeight()))
    for (int row = 0; row < rPlane.getHeight(); ++row) {
        const int32_t* rIn = rPlane.getPixel(0, row);
        const int32_t* gIn = gPlane.getPixel(0, row);
        const int32_t* bIn = bPlane.getPixel(0, row);
        int32_t* yOut = output.getPlane(0)->getPixel(0, row);
        int32_t* uOut = output.getPlane(1)->getPixel(0, row);
        int32_t* vOut = output.getPlane(2)->getPixel(0, row);
        for (int x = 0; x < rPlane.getWidth(); ++x) {
            const int64_t r = rIn[x], g = gIn[x], b = bIn[x];
            yOut[x] = static_cast<int32_t>(clip28(cYR_ * r + cYG_ * g + cYB_ * b + lumaRounding_) >> lumaShift_);
            // The weighted sum can be negative, hence the flooring shift before the offset is
            // added. Pure 8-bit blue reaches 2^27 with rounding; the clip lowers it to 2^27 - 1,
            // which shifts to 127 and ends at 255, where 256 would not fit. The lower limit floors
            // to -128 and ends at 0.
            uOut[x] = static_cast<int32_t>(
                fixp::floorShift64(clipChroma27(cUR_ * r + cUG_ * g + cUB_ * b + chromaRounding_), chromaShift_) +
                chromaOffset_);
            // V works like U with its own weights, and here pure red is the case that meets the
            // upper clip.
            vOut[x] = static_cast<int32_t>(
                fixp::floorShift64(clipChroma27(cVR_ * r + cVG_ * g + cVB_ * b + chromaRounding_), chromaShift_) +
                chromaOffset_);
        }
    }
}
