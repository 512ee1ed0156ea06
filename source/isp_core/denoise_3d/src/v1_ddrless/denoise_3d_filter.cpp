// 3-D temporal denoise (Denoise3D): the steps of one enabled frame.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_filter.h"

#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_kernel.h"
#include "vpp_core/unwritten_growth.h"

namespace algmod::dnr3d {
namespace {

// Takes one Bayer frame through the whole denoise at 12 bits. The input is converted and
// demosaiced into an RGB plane and a 10-bit green plane; an edge map from the curved green steers
// the row filter and then the column filter, which both rewrite the RGB plane in place. The
// temporal step blends that plane with the demosaiced reference, and the last loop picks each
// site's own colour back out. Each stage needs the previous one complete, so the parallel loops
// run one after another.
constexpr int kAverageShift = 16;

// The frame's work planes: each is written whole by a parallel loop before it is read, so
// they grow unwritten and the loops' threads take their first touch.
using WorkPlane = UnwrittenVector<uint16_t>;

// Temporal step, row by row: the reference's green for the motion windows is needed whole,
// its RGB only one row at a time.
void blendWithReference(uint16_t* rgb, const uint16_t* green10, const std::vector<uint16_t>& reference, int width,
                        int height, int pattern, const Params& params) {
    const size_t pixels = static_cast<size_t>(width) * height;
    // A reference of the wrong size, including an empty one, is replaced by a black frame; the
    // buffer is allocated only in that case.
    const std::vector<uint16_t> zeros(reference.size() == pixels ? 0 : pixels, 0);
    const uint16_t* referenceBayer = reference.size() == pixels ? reference.data() : zeros.data();
    WorkPlane referenceGreen(pixels);
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height))
    // This pass must finish first, since the motion window of row y also reads reference green
    // from rows above and below it.
    for (int y = 0; y < height; ++y)
        demosaicRow(referenceBayer, width, height, pattern, y, nullptr, &referenceGreen[static_cast<size_t>(y) * width]);

    // Rows are independent; the motion map's window sums and the row buffers are per thread.
#pragma omp parallel if (worthParallel(pixels))
    {
        MotionMap motionMap(green10, referenceGreen.data(), width, height, params);
        std::vector<int32_t> motion(width);
        std::vector<uint16_t> referenceRow(static_cast<size_t>(width) * 3);
#pragma omp for schedule(dynamic, rowChunk(height))
        for (int y = 0; y < height; ++y) {
            motionMap.row(y, motion.data());
            demosaicRow(referenceBayer, width, height, pattern, y, referenceRow.data(), nullptr);
            // Overwriting the RGB row here cannot disturb other rows: motion is measured on the
            // two green planes, not on this one.
            temporalBlendRow(rgb + static_cast<size_t>(y) * width * 3, referenceRow.data(), motion.data(), width,
                             params);
        }
    }
}

}  // namespace

uint32_t filterFrame(const ImageComponent& input, ImageComponent& output, const Params& params,
                     const FrameSettings& settings, const std::vector<uint16_t>& reference,
                     std::vector<uint16_t>& newReference) {
    const int width = input.getWidth(), height = input.getHeight();
    const size_t pixels = static_cast<size_t>(width) * height;
    // The caller's vector is sized even for an empty frame, so it never keeps samples of an
    // earlier one.
    newReference.assign(pixels, 0);
    if (pixels == 0) return 0;

    WorkPlane bayer12(pixels);
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const int32_t* in = input.getPixel(0, y);
        for (int x = 0; x < width; ++x) bayer12[static_cast<size_t>(y) * width + x] = toWorkBits(in[x], settings.depth);
    }

    WorkPlane rgb(pixels * 3), green10(pixels);
    uint64_t weightedSum = 0;  // an integer sum: the same in any order
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height)) reduction(+ : weightedSum)
    for (int y = 0; y < height; ++y)
        weightedSum += demosaicRow(bayer12.data(), width, height, settings.pattern, y,
                                   &rgb[static_cast<size_t>(y) * width * 3], &green10[static_cast<size_t>(y) * width]);
    // This is a scaled frame total, not a mean per pixel. A flat 1920 x 1080 frame at 1000 sums to
    // 4000 * 2073600, which gives 126562 after the shift.
    const uint32_t frameAverage = static_cast<uint32_t>(weightedSum >> kAverageShift);

    {
        WorkPlane edges(pixels);
        {
            WorkPlane curved(pixels);
#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, teamChunk(pixels))
            for (size_t i = 0; i < pixels; ++i)
                curved[i] = static_cast<uint16_t>(curvedGreen(green10[i], params.spatialCurve, params.spatialCurveBlend));
            // The 4 x 4 windows cross row borders, so the whole curved plane has to be ready. It
            // is released right after this block, as nothing later reads it.
            edgeMap(curved.data(), width, height, params.rangeS, edges.data());
        }
        if (params.horizontalEnable != 0)
            rowFilter(rgb.data(), edges.data(), width, height, params.edgeH, params.deltaInvH, params.spatialStrength);
        // The column filter works on the row filter's result, while the edge map still describes
        // the unfiltered frame.
        if (params.verticalEnable != 0)
            columnFilter(rgb.data(), edges.data(), width, height, params.edgeV, params.deltaInvV, params.spatialStrength);
    }
    // green10 was taken before the spatial filters, so motion is judged on unfiltered green
    // although the blend changes filtered RGB.
    if (params.temporalEnable != 0)
        blendWithReference(rgb.data(), green10.data(), reference, width, height, settings.pattern, params);

#pragma omp parallel for if (worthParallel(pixels)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        int32_t* out = output.getPixel(0, y);
        const size_t rowStart = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t filtered = rgb[(rowStart + x) * 3 + siteChannel(settings.pattern, x, y)];
            const uint32_t v = blendSite(params.strength, filtered, bayer12[rowStart + x]);
            // The reference keeps the 12-bit value, not the converted output, so an 8-bit output
            // does not cost the next frame any precision.
            newReference[rowStart + x] = static_cast<uint16_t>(v);
            out[x] = fromWorkBits(v, settings.depth);
        }
    }
    return frameAverage;
}

}  // namespace algmod::dnr3d
