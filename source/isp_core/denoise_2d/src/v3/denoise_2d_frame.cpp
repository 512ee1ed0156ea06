// 2-D block-matching denoise (2DNR): one enabled frame and its console lines.
#include "isp_core/denoise_2d/src/v3/denoise_2d_frame.h"

#include <cstdio>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_row_passes.h"
#include "vpp_core/unwritten_growth.h"

namespace algmod::dnr2d {
namespace {

// "avg:%d" of the statistics lines: a value the stage never sets.
constexpr int kUnsetAverage = 0;

// The sums are of 12-bit samples, and 0.0625 (1/16) brings their means to an 8-bit scale: a
// channel mean of 1600 prints as 100. The figure in brackets is the three channel means added up,
// so a grey frame at 100 shows 300 there.
void printStatistics(const char* title, const ChannelSums& sums, float pixels) {
    const float total = sums.r + sums.g + sums.b;
    std::printf("\n\nDENOISE2D %s: r %f, g %f, b %f, avg:%d(%f)\n", title, static_cast<double>(sums.r * 0.0625f / pixels),
                static_cast<double>(sums.g * 0.0625f / pixels), static_cast<double>(sums.b * 0.0625f / pixels),
                kUnsetAverage, static_cast<double>(total * 0.0625f / pixels));
}

// Channel means are printed on a 10-bit scale (a quarter of 12 bits). The average lands on the
// same scale, because its 1/16 covers both that quarter and the weight total of R + 2 G + B: a
// flat frame of 400 gives 100 per channel and 1600 / 16 = 100.
void printDemosaicDone(const uint16_t* rgb, size_t pixels) {
    const ChannelSums sums = channelSums(rgb, pixels);
    const float n = static_cast<float>(pixels);
    const double average = static_cast<double>(lumaWeightedSum(rgb, pixels)) * 0.0625 / static_cast<double>(pixels);
    std::printf("\n\nDENOISE2D demosaic done: r %f, g %f, b %f, avg:%f\n", static_cast<double>(sums.r * 0.25f / n),
                static_cast<double>(sums.g * 0.25f / n), static_cast<double>(sums.b * 0.25f / n), average);
}

}  // namespace

void printWeightCurve(int pregammaStrength, const WeightCurve& curve) {
    std::printf("\n m_DENOISE2D_pregamma_strength %d m_DENOISE2D_pregamma_strength_shift_bit %d\n", pregammaStrength, 0);
    std::printf("m_DENOISE2D_sigma_sqr %d m_DENOISE2D_weight_curve_factor %d m_DENOISE2D_weight_curve_shift_bit %d \n\n",
                curve.sigmaSqr, static_cast<int32_t>(curve.factor), curve.shift);
}

// Works in stages, each finished before the next starts: samples to 12 bits, demosaic, row passes,
// blend. The input plane is read out completely before the first output sample is written. bayer12
// has to live until the end, since the blend needs the unfiltered samples again.
void denoiseFrame(const ImageComponent& input, ImageComponent& output, const FrameSettings& settings) {
    const int width = input.getWidth(), height = input.getHeight();
    const size_t pixels = static_cast<size_t>(width) * height;
    // An empty frame leaves here, before the statistics divide by the pixel count.
    if (pixels == 0) return;
    const float n = static_cast<float>(pixels);

    // Every buffer below is written whole before it is read.
    UnwrittenVector<uint16_t> bayer12(pixels);
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const int32_t* in = input.getPixel(0, y);
        for (int x = 0; x < width; ++x) bayer12[static_cast<size_t>(y) * width + x] = toWorkBits(in[x], settings.depth);
    }

    UnwrittenVector<uint16_t> rgb(pixels * 3);
    demosaicBilinear(bayer12.data(), width, height, settings.pattern, rgb.data());
    printDemosaicDone(rgb.data(), pixels);
    printStatistics("pregamma", channelSums(rgb.data(), pixels), n);

    int32_t taps[kBlockSize];
    // These taps are for the console only (128 384 640 896 896 640 384 128); runRowPasses computes
    // its own set.
    columnWeights(taps);
    for (int32_t tap : taps) std::printf("%d    ", tap);
    std::printf("\n");

    UnwrittenVector<uint16_t> denoised(pixels * 3);
    // The passes get the RGB samples without any curve applied. The pregamma curve shapes only the
    // luma used for matching, so the result is already on the scale of bayer12 and can be blended
    // with it directly.
    runRowPasses(rgb.data(), width, height, settings.curve, denoised.data());

    const ChannelSums filtered = channelSums(denoised.data(), pixels);
    printStatistics("m_DENOISE2D_image_denoised", filtered, n);
    // Nothing changes the frame between the denoised and the "invert gamma" statistics.
    const ChannelSums inverted = filtered;
    printStatistics("invert gamma done", inverted, n);
    // Both sets of sums are the same copy, so the four differences print as zero.
    std::printf("\n\nDENOISE2D mean diff: %f, %f, %f, %f\n", static_cast<double>((inverted.r - filtered.r) * 0.25f / n),
                static_cast<double>((inverted.g - filtered.g) * 0.25f / n),
                static_cast<double>((inverted.b - filtered.b) * 0.25f / n),
                static_cast<double>(((inverted.r + inverted.g + inverted.b) - (filtered.r + filtered.g + filtered.b)) *
                                    0.25f / n));

    // Every site, the last row and column of an odd-sized frame included.
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        int32_t* out = output.getPixel(0, y);
        const uint16_t* original = &bayer12[static_cast<size_t>(y) * width];
        const uint16_t* filteredRow = &denoised[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            // Picks the one channel of the interleaved pixel that this site carries: with pattern
            // 0 (RGGB), site (1, 0) is green and reads entry 3 * 1 + 1 = 4.
            const uint32_t d = filteredRow[3 * x + siteChannel(settings.pattern, x, y)];
            // The blend is done at 12 bits and converted back afterwards: strength 64, filtered
            // 1000 and original 1200 give (64000 + 76800) >> 7 = 1100.
            out[x] = fromWorkBits(blendSite(settings.strength, d, original[x]), settings.depth);
        }
    }
}

}  // namespace algmod::dnr2d
