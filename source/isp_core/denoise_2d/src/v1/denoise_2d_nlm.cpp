// 2-D denoise of the earlier build: the non-local-means filter of one frame.
#include "isp_core/denoise_2d/src/v1/denoise_2d_nlm.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "isp_core/drc_bayer/src/shared/interpolate_curve.h"
#include "vpp_core/team_chunks.h"

namespace algmod::v1::nlm {

// Denoises a Bayer frame by averaging similar samples of the same colour. Samples are brought to
// 12 bits, optionally sent through a pregamma curve, and laid out in a mirrored, padded plane from
// which a plane of gray patch cells is derived. For each pixel, patch differences pick table
// weights for the candidates, and the weighted mean is blended with the unfiltered sample. The
// planes are complete before the pixel loop starts and are only read there, which lets rows run in
// parallel.
const uint32_t kInverseX[kCurvePoints] = {0,    512,  1024, 1280, 1536, 1664, 1920, 2048, 2176, 2304, 2432,
                                          2496, 2624, 2688, 2816, 2880, 3008, 3072, 3136, 3200, 3264, 3392,
                                          3456, 3520, 3584, 3648, 3712, 3776, 3840, 3904, 3968, 4032, 4096};
// The largest work value, 4095, lies below the last x of 4096, so it still falls inside the final
// curve segment.
const uint32_t kInverseY[kCurvePoints] = {0,    59,   208,  326,  475,  562,  763,  877,  1000, 1133, 1275,
                                          1350, 1508, 1591, 1763, 1854, 2043, 2141, 2242, 2346, 2452, 2674,
                                          2789, 2907, 3027, 3151, 3277, 3406, 3539, 3674, 3812, 3953, 4095};

namespace {

constexpr int kPatchCells = 5;     // the 5 x 5 half-resolution patch
// A cell averages 3 x 3 samples and cells are 2 apart, so cells starting at -5, -3, -1, 1 and 3
// cover -5..5, centred on the pixel. With the farthest candidate at -10 the patch reaches -15,
// exactly the padding.
constexpr int kPatchOrigin = -5;   // its first cell, relative to the centre
constexpr int32_t kGrayMax = 1023;
constexpr int32_t kSadScale = 164;  // (25 / 2 + 4096) / 25: x4096 / 25, so the index is SAD / 100

struct Candidate {
    int dy, dx;
};

// The 24 used candidates, row index i then column index j.
std::array<Candidate, 24> usedCandidates() {
    // The mask must hold exactly 24 ones: more would overrun the list, fewer would leave zero
    // offsets that count the centre sample again.
    std::array<Candidate, 24> list{};
    int n = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (kCandidateUsed[i][j]) list[n++] = {kCandidateOffsets[i], kCandidateOffsets[j]};
    return list;
}
const std::array<Candidate, 24> kCandidates = usedCandidates();

// A curve over every 16-bit work value, optionally capped at 4095.
std::vector<uint16_t> curveTable(const uint32_t* xs, const uint32_t* ys, bool capAt4095) {
    // One entry per 16-bit value lets callers index with a uint16_t without a range check.
    std::vector<uint16_t> table(65536);
    for (uint32_t v = 0; v < table.size(); ++v) {
        int32_t y = interpolateCurve(xs, ys, v, kCurvePoints, kWorkBits);
        if (capAt4095) y = std::min(y, kWorkMax);
        table[v] = static_cast<uint16_t>(y);
    }
    return table;
}

}  // namespace

Weights decodeWeights(const uint32_t (&words)[24]) {
    Weights w{};
    for (int k = 0; k < 12; ++k) {
        const uint32_t a = words[2 * k], b = words[2 * k + 1];
        w[5 * k] = static_cast<int32_t>(a & 0xFFFu);
        w[5 * k + 1] = static_cast<int32_t>((a >> 12) & 0xFFFu);
        // The third weight is split over the spare bits of both words, a giving the high half: 1
        // in a and 2 in b make 1 << 6 | 2 = 66.
        w[5 * k + 2] = static_cast<int32_t>(((a >> 24) & 0x3Fu) << 6 | ((b >> 24) & 0x3Fu));
        w[5 * k + 3] = static_cast<int32_t>(b & 0xFFFu);
        w[5 * k + 4] = static_cast<int32_t>((b >> 12) & 0xFFFu);
    }
    return w;
}

int mirrorCoordinate(int u, int n) {
    // With n = 1 the reflection below would only flip the sign of u and never end.
    if (n <= 1) return 0;
    // One pass may not be enough when the frame is smaller than the padding: for n = 2, u = -3
    // becomes 3, then -1, and the next pass gives 1.
    while (u < 0 || u >= n) {
        if (u < 0) u = -u;
        if (u >= n) u = 2 * n - 2 - u;
    }
    return u;
}

// Sorting makes the result independent of where the colours sit in the block, so blocks may start
// on even or odd coordinates.
int32_t blockGray(int32_t a, int32_t b, int32_t c, int32_t d) {
    // Sorting network of four: afterwards a <= b <= c <= d.
    if (a > b) std::swap(a, b);
    if (c > d) std::swap(c, d);
    if (a > c) std::swap(a, c);
    if (b > d) std::swap(b, d);
    // By now a is the smallest and d the largest; only the middle pair is still unordered.
    if (b > c) std::swap(b, c);
    const int32_t g = (77 * d + 75 * c + 75 * b + 29 * a + 512) >> 10;
    // Rounding can pass the 10-bit limit: four samples of 4095 give 1024 before the clamp.
    return std::clamp(g, 0, kGrayMax);
}

NlmPlanes::NlmPlanes(const std::vector<uint16_t>& samples, int width, int height)
    : width_(width), height_(height), stride_(width + 2 * kSearchRadius) {
    const int paddedHeight = height + 2 * kSearchRadius;
    const std::size_t size = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(paddedHeight);
    samples_.assign(size, 0);
    patch_.assign(size, 0);
    // The mirrored column of each padded x is the same in every row, so it is worked out once.
    std::vector<int> columns(static_cast<std::size_t>(stride_));
    for (int x = -kSearchRadius; x < width + kSearchRadius; ++x)
        columns[static_cast<std::size_t>(x + kSearchRadius)] = mirrorCoordinate(x, width);
    for (int y = -kSearchRadius; y < height + kSearchRadius; ++y) {
        const uint16_t* source = samples.data() + static_cast<std::size_t>(mirrorCoordinate(y, height)) * width;
        uint16_t* row = &samples_[index(-kSearchRadius, y)];
        for (std::size_t i = 0; i < columns.size(); ++i) row[i] = source[columns[i]];
    }
    // Gray of every 2 x 2 block that starts inside the padding, then the patch cells.
    std::vector<uint16_t> gray(size, 0);
    const int last = kSearchRadius - 1;  // blocks start up to size + 13
    for (int v = -kSearchRadius; v < height + last; ++v)
        for (int u = -kSearchRadius; u < width + last; ++u)
            gray[index(u, v)] = static_cast<uint16_t>(
                blockGray(sample(u, v), sample(u + 1, v), sample(u, v + 1), sample(u + 1, v + 1)));
    const auto g = [&](int u, int v) { return static_cast<int32_t>(gray[index(u, v)]); };
    // A cell also reads the gray blocks one to the right and one below, so this range ends one
    // short of the gray range. Entries beyond it stay 0 and must not be read.
    for (int v = -kSearchRadius; v < height + last - 1; ++v)
        for (int u = -kSearchRadius; u < width + last - 1; ++u)
            patch_[index(u, v)] = static_cast<uint16_t>(
                std::min((g(u, v) + g(u + 1, v) + g(u, v + 1) + g(u + 1, v + 1) + 2) >> 2, kGrayMax));
}

int32_t denoisePixel(const NlmPlanes& planes, const Weights& weights, int x, int y) {
    const std::ptrdiff_t stride = planes.stride();
    const uint16_t* reference = planes.patchCell(x + kPatchOrigin, y + kPatchOrigin);
    int64_t valueSum = int64_t{kOwnWeight} * planes.sample(x, y);
    // Starting from the centre's own weight keeps the divisor above zero; if all table weights are
    // 0, the sample comes back unchanged.
    int32_t weightSum = kOwnWeight;
    for (const Candidate& c : kCandidates) {
        // The same offset is applied to the patch here and to the sample below, so each weight
        // belongs to the sample it scales.
        const uint16_t* candidate = reference + c.dy * stride + c.dx;
        int32_t sad = 0;
        for (int r = 0; r < kPatchCells; ++r) {
            const std::ptrdiff_t row = 2 * r * stride;
            for (int k = 0; k < kPatchCells; ++k)
                sad += std::abs(static_cast<int32_t>(reference[row + 2 * k]) - candidate[row + 2 * k]);
        }
        // A SAD of 1000 gives 250 * 164 = 41000, and >> 12 makes index 10. From 5896 upwards the
        // last weight is used.
        const int32_t index = std::min(((sad >> 2) * kSadScale) >> 12, kWeightCount - 1);
        const int32_t w = weights[static_cast<std::size_t>(index)];
        weightSum += w;
        valueSum += int64_t{w} * planes.sample(x + c.dx, y + c.dy);
    }
    return static_cast<int32_t>(valueSum / weightSum);
}

void denoiseFrame(const int32_t* input, std::ptrdiff_t inputStride, int32_t* output, std::ptrdiff_t outputStride,
                  int width, int height, const FrameSettings& settings) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Samples at 12 bits (every sample, the last column and row of an odd frame too).
    std::vector<uint16_t> work(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            work[static_cast<std::size_t>(y) * width + x] = algmod::dnr2d::toWorkBits(input[y * inputStride + x], settings.depth);
    // The curve has to be applied before the planes are built, so that patch comparison and
    // averaging both work on curved samples.
    if (settings.pregamma) {
        static const std::vector<uint16_t> pregamma = curveTable(kPregammaX, kPregammaY, true);
        for (uint16_t& v : work) v = pregamma[v];
    }
    // Static tables are built on the first call that reaches them and reused later; this one is
    // ready before the parallel loop begins.
    static const std::vector<uint16_t> inverse = curveTable(kInverseX, kInverseY, false);
    const NlmPlanes planes(work, width, height);
    const int32_t s = settings.strength;

#pragma omp parallel for schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t filtered = static_cast<uint32_t>(denoisePixel(planes, settings.weights, x, y));
            uint32_t original = work[static_cast<std::size_t>(y) * width + x];
            // quirk: the unfiltered sample also passes through the curve and its inverse.
            if (settings.pregamma) {
                filtered = inverse[std::min<uint32_t>(filtered, 65535u)];
                original = inverse[original];
            }
            // Strength 0 returns the original, while 127 still keeps 1/128 of it. With original
            // 1000, filtered 1200 and s = 64 the result is 140800 >> 7 = 1100.
            const int64_t blended = (int64_t{original} * (kStrengthUnit - s) + int64_t{filtered} * s) >> 7;
            // Only the upper end needs a limit, as neither term is negative for strengths 0..127.
            const uint32_t clipped = static_cast<uint32_t>(std::min<int64_t>(blended, kWorkMax));
            output[y * outputStride + x] = algmod::dnr2d::fromWorkBits(clipped, settings.depth);
        }
    }
}

}  // namespace algmod::v1::nlm
