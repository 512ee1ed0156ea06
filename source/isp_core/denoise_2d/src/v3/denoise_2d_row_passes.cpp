// 2-D block-matching denoise (2DNR): the row passes around the block filter.
#include "isp_core/denoise_2d/src/v3/denoise_2d_row_passes.h"

#include <algorithm>
#include <vector>

#include "isp_core/common/parallel_rows.h"

namespace algmod::dnr2d {
namespace {

// Turns the RGB frame into the denoised one with one pass per image row. PassPlanes first lays out
// luma cells and RGB samples so that neighbouring blocks sit in neighbouring entries; inputsOf
// then points a pass at its rows, and runRowPasses filters the blocks in groups, normalises them
// and adds their overlapping centre rows. Planes and weights are finished before the threads start
// and are only read from then on. Each thread has its own accumulator and each pass writes its own
// output row, so passes may run in any order.
constexpr int kWindowMargin = kWindowSize / 2;  // window starts 16 pixels before the block column
// A flat area of 1000 shows the scale: the normalised value is 4000, two overlapping blocks add
// 4000 * 1024 = 4096000, and >> 12 returns 1000. The largest such sum, 4 * 4095 * 1024, fits
// easily in 32 bits.
constexpr int kAccumulatorShift = 12;           // the accumulator holds x4096 (x4 mean, taps sum 1024)

// Repeats the edge sample, unlike the mirror of the demosaic: each pixel has all three colours by
// now, so no Bayer parity needs keeping.
inline int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

}  // namespace

// The stride rounds the blocks up to whole groups and adds the window reach, because filterBlocks
// reads every lane of a group: 20 blocks give 32 + 8 = 40 entries, and the group starting at 16
// reads up to entry 16 + 15 + 8 = 39. stride_ needs blocks_, and both buffers need stride_, so
// these members must be declared in that order.
PassPlanes::PassPlanes(const uint16_t* rgb, int width, int height)
    : width_(width), height_(height), blocks_(blockColumns(width)),
      stride_((blocks_ + kBlockLanes - 1) / kBlockLanes * kBlockLanes + kWindowReach),
      cells_(static_cast<size_t>(height + 2 * kWindowMargin) * 2 * stride_),
      samples_(static_cast<size_t>(height) * 3 * 4 * stride_) {
    const PregammaLuma luma;
    const size_t pixels = static_cast<size_t>(width) * height;
    UnwrittenVector<uint16_t> lumaFrame(pixels);
    const bool parallel = worthParallel(pixels);
#pragma omp parallel for if (parallel) schedule(dynamic, teamChunk(pixels))
    for (size_t i = 0; i < pixels; ++i) lumaFrame[i] = luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    // Entry m of column phase p (or of cell parity q, p = 2q) lies at column 4m + p - 16.
    std::vector<int> columnAt(static_cast<size_t>(stride_) * 4 + 1);
    // Clamping once here spares the loops below any edge test: entry 0 stands for column -16 and
    // gives 0, entry 20 gives column 4.
    for (size_t c = 0; c < columnAt.size(); ++c) columnAt[c] = clampIndex(static_cast<int>(c) - kWindowMargin, width);
    // There is a cell row for every image row, not every second one, since passes advance by
    // single rows; inputsOf then takes every second cell row.
    const int cellRows = height + 2 * kWindowMargin;
#pragma omp parallel for if (parallel) schedule(dynamic, rowChunk(cellRows))
    for (int ry = 0; ry < cellRows; ++ry) {
        const uint16_t* top = &lumaFrame[static_cast<size_t>(clampIndex(ry - kWindowMargin, height)) * width];
        const uint16_t* bottom = &lumaFrame[static_cast<size_t>(clampIndex(ry - kWindowMargin + 1, height)) * width];
        for (int q = 0; q < 2; ++q) {
            uint16_t* out = &cells_[(static_cast<size_t>(ry) * 2 + q) * stride_];
            for (int m = 0; m < stride_; ++m) {
                const int left = columnAt[4 * m + 2 * q], right = columnAt[4 * m + 2 * q + 1];
                // The + 2 rounds to nearest: 10, 11, 11, 11 give 45 >> 2 = 11. The mean stays
                // within 12 bits, as the signed 16-bit differences of the block filter require.
                out[m] = static_cast<uint16_t>((uint32_t{top[left]} + top[right] + bottom[left] + bottom[right] + 2) >> 2);
            }
        }
    }
#pragma omp parallel for if (parallel) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = rgb + static_cast<size_t>(y) * width * 3;
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 4; ++p) {
                uint16_t* out = &samples_[((static_cast<size_t>(y) * 3 + k) * 4 + p) * stride_];
                for (int m = 0; m < stride_; ++m) out[m] = row[3 * columnAt[4 * m + p] + k];
            }
    }
}

// Copies no samples: the pointers lead into this object's buffers, so it must outlive the pass. r
// must lie in 0 .. height - 1.
PassInputs PassPlanes::inputsOf(int r) const {
    PassInputs pass;
    for (int i = 0; i < kWindowCells; ++i)
        for (int q = 0; q < 2; ++q) pass.cells[i][q] = &cells_[(static_cast<size_t>(r + 2 * i) * 2 + q) * stride_];
    for (int ci = 0; ci < kCandidateSteps; ++ci) {
        // Candidate row 6 is r itself. samples_ has no margin rows, unlike cells_, so rows outside
        // the frame are clamped here: r = 0 with ci = 0 asks for row -12 and gets row 0.
        const int y = clampIndex(r - kWindowMargin + kBlockCentreRow + 2 * ci, height_);
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 4; ++p)
                pass.centreRows[ci][k][p] = &samples_[((static_cast<size_t>(y) * 3 + k) * 4 + p) * stride_];
    }
    return pass;
}

void runRowPasses(const uint16_t* rgb, int width, int height, const WeightCurve& curve, uint16_t* denoised) {
    if (width <= 0 || height <= 0) return;
    const PassPlanes planes(rgb, width, height);
    const int blocks = planes.blocks();
    const WeightLookup weights(curve);
    int32_t taps[kBlockSize];
    columnWeights(taps);

    // Pass r = height would only feed rows below the frame, so the passes stop at height - 1.
#pragma omp parallel if (worthParallel(static_cast<size_t>(width) * height, 64))
    {
        // Channel k, column c at k * width + c: the centre row of the pass, the only block
        // row that reaches the frame. One per thread, made once.
        std::vector<uint32_t> accumulator(static_cast<size_t>(3) * width);
        uint32_t* sums = accumulator.data();
        FilteredRows filtered;
#pragma omp for schedule(dynamic, 4)
        for (int r = 0; r < height; ++r) {
            // The accumulator is reused by the thread's next pass, and sums left from another row
            // would add to this one.
            std::fill(accumulator.begin(), accumulator.end(), 0u);
            const PassInputs pass = planes.inputsOf(r);
            for (int first = 0; first < blocks; first += kBlockLanes) {
                filterBlocks(pass, first, weights, filtered);
                // The last group may run past the last block; those lanes are filtered but dropped
                // here.
                for (int lane = 0; lane < kBlockLanes && first + lane < blocks; ++lane) {
                    const int x = 4 * (first + lane);
                    int32_t row[kRowSamples];
                    // Each block is divided by its own weight sum before the overlap, so two
                    // blocks sharing a column count by their taps alone, however many candidates
                    // matched.
                    normaliseRow(filtered, lane, row);
                    for (int j = 0; j < kBlockSize; ++j) {
                        const int c = x - kBlockSize / 2 + j;
                        // Blocks reach over the frame's sides: block 0 covers columns -4 .. 3, and
                        // only 0 .. 3 exist.
                        if (c < 0 || c >= width) continue;
                        for (int k = 0; k < 3; ++k)
                            sums[static_cast<size_t>(k) * width + c] +=
                                static_cast<uint32_t>(row[3 * j + k]) * static_cast<uint32_t>(taps[j]);
                    }
                }
            }
            uint16_t* out = denoised + static_cast<size_t>(r) * width * 3;
            for (int c = 0; c < width; ++c)
                for (int k = 0; k < 3; ++k)
                    out[3 * c + k] = static_cast<uint16_t>(sums[static_cast<size_t>(k) * width + c] >> kAccumulatorShift);
        }
    }
}

}  // namespace algmod::dnr2d
