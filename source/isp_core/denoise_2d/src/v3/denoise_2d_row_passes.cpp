// 2-D block-matching denoise (2DNR): the row passes around the block filter.
#include "isp_core/denoise_2d/src/v3/denoise_2d_row_passes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"

namespace algmod::dnr2d {
namespace {

constexpr int kWindowMargin = kWindowSize / 2;  // window starts 16 pixels before the block column
constexpr int kAccumulatorShift = 12;           // the accumulator holds x4096 (x4 mean, taps sum 1024)

inline int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The pregamma luma cell means every block window reads, computed once per frame: the cell
// whose top-left corner is image pixel (Y, X), for Y = -16 .. height + 15 and even
// X = -16 .. the last block column + 14, coordinates clamped into the frame as the window
// copies are.
class LumaCells {
public:
    LumaCells(const uint16_t* rgb, int width, int height, int lastBlockColumn)
        : columns_(lastBlockColumn / 2 + kWindowCells), rows_(height + 2 * kWindowMargin),
          cells_(static_cast<size_t>(columns_) * rows_) {
        const PregammaLuma luma;
        std::vector<uint16_t> lumaFrame(static_cast<size_t>(width) * height);
        const bool parallel = worthParallel(lumaFrame.size());
#pragma omp parallel for if (parallel) schedule(dynamic, teamChunk(lumaFrame.size()))
        for (size_t i = 0; i < lumaFrame.size(); ++i)
            lumaFrame[i] = luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        std::vector<int> columnAt(columns_ * 2 + 1);
        for (int c = 0; c <= 2 * columns_; ++c) columnAt[c] = clampIndex(c - kWindowMargin, width);
#pragma omp parallel for if (parallel) schedule(dynamic, rowChunk(rows_))
        for (int ry = 0; ry < rows_; ++ry) {
            const uint16_t* top = &lumaFrame[static_cast<size_t>(clampIndex(ry - kWindowMargin, height)) * width];
            const uint16_t* bottom = &lumaFrame[static_cast<size_t>(clampIndex(ry - kWindowMargin + 1, height)) * width];
            uint16_t* out = &cells_[static_cast<size_t>(ry) * columns_];
            for (int cx = 0; cx < columns_; ++cx) {
                const int left = columnAt[2 * cx], right = columnAt[2 * cx + 1];
                out[cx] = static_cast<uint16_t>((uint32_t{top[left]} + top[right] + bottom[left] + bottom[right] + 2) >> 2);
            }
        }
    }
    // Cells of the window of block column x in row pass r, window cell row i, from cell column 0.
    const uint16_t* windowRow(int r, int x, int i) const {
        return &cells_[static_cast<size_t>(r + 2 * i) * columns_ + x / 2];
    }

private:
    int columns_;
    int rows_;
    std::vector<uint16_t> cells_;
};

// The private copy of block column x's window in row pass r.
void extractWindow(const uint16_t* rgb, int width, int height, const LumaCells& cells, int r, int x,
                   BlockWindow& window) {
    for (int i = 0; i < kWindowCells; ++i) {
        std::memcpy(window.cells[i], cells.windowRow(r, x, i), kWindowCells * sizeof window.cells[i][0]);
        std::fill(window.cells[i] + kWindowCells, window.cells[i] + kCellRowLength, uint16_t{0});
    }
    const int x0 = x - kWindowMargin;
    const bool inside = x0 >= 0 && x0 + kWindowSize <= width;
    for (int ci = 0; ci < kCandidateSteps; ++ci) {
        const int y = clampIndex(r - kWindowMargin + kBlockCentreRow + 2 * ci, height);
        const uint16_t* row = rgb + static_cast<size_t>(y) * width * 3;
        uint16_t* out = window.centreRows[ci];
        if (inside) {
            std::memcpy(out, row + 3 * x0, sizeof window.centreRows[ci]);
            continue;
        }
        for (int t = 0; t < kWindowSize; ++t) {
            const uint16_t* pixel = row + 3 * clampIndex(x0 + t, width);
            out[3 * t] = pixel[0];
            out[3 * t + 1] = pixel[1];
            out[3 * t + 2] = pixel[2];
        }
    }
}

}  // namespace

void runRowPasses(const uint16_t* rgb, int width, int height, const WeightCurve& curve, uint16_t* denoised) {
    if (width <= 0 || height <= 0) return;
    const int blocks = blockColumns(width);
    const LumaCells cells(rgb, width, height, 4 * (blocks - 1));
    int32_t taps[kBlockSize];
    columnWeights(taps);

    // Pass r = height would only feed rows below the frame, so the passes stop at height - 1.
#pragma omp parallel if (worthParallel(static_cast<size_t>(width) * height, 64))
    {
        // Channel k, column c at k * width + c: the centre row of the pass, the only block
        // row that reaches the frame. One per thread, made once.
        std::vector<uint32_t> accumulator(static_cast<size_t>(3) * width);
        uint32_t* sums = accumulator.data();
#pragma omp for schedule(dynamic, 4)
        for (int r = 0; r < height; ++r) {
            std::fill(accumulator.begin(), accumulator.end(), 0u);
            for (int b = 0; b < blocks; ++b) {
                const int x = 4 * b;
                BlockWindow window;
                extractWindow(rgb, width, height, cells, r, x, window);
                int32_t filtered[kRowSamples];
                normaliseRow(filterBlock(window, curve), filtered);
                for (int j = 0; j < kBlockSize; ++j) {
                    const int c = x - kBlockSize / 2 + j;
                    if (c < 0 || c >= width) continue;
                    for (int k = 0; k < 3; ++k)
                        sums[static_cast<size_t>(k) * width + c] +=
                            static_cast<uint32_t>(filtered[3 * j + k]) * static_cast<uint32_t>(taps[j]);
                }
            }
            uint16_t* out = denoised + static_cast<size_t>(r) * width * 3;
            for (int c = 0; c < width; ++c)
                for (int k = 0; k < 3; ++k)
                    out[3 * c + k] = static_cast<uint16_t>(out[3 * c + k] + (sums[static_cast<size_t>(k) * width + c] >>
                                                                             kAccumulatorShift));
        }
    }
}

}  // namespace algmod::dnr2d
