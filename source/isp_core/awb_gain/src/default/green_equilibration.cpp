// White-balance gain (Awb_gain): green equilibration on the plane extended by 4 samples.
#include "isp_core/awb_gain/src/default/green_equilibration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "isp_core/common/parallel_rows.h"

namespace algmod::awbgain {
namespace {

// The float copy every decision reads, so that results never feed later decisions.
class FloatView {
public:
    FloatView(const int32_t* source, int columns, int rows)
        : values_(source, source + static_cast<std::size_t>(columns) * rows), columns_(columns) {}
    float operator()(int row, int column) const { return values_[static_cast<std::size_t>(row) * columns_ + column]; }

private:
    std::vector<float> values_;
    int columns_;
};

// One diagonal direction's estimate of the other green at the centre and its weight.
struct DiagonalEstimate {
    float estimate;
    float weight;
};

DiagonalEstimate diagonal(const FloatView& f, int i, int j, int rowStep, int columnStep, float centre) {
    const float d1 = f(i + rowStep, j + columnStep);          // other green, one step
    const float d2 = f(i + 2 * rowStep, j + 2 * columnStep);  // same green, two steps
    const float d3 = f(i + 3 * rowStep, j + 3 * columnStep);  // other green, three steps
    const float estimate = (centre - d2) * 0.5f + d1;
    const float weight = 1.0f / (((d2 - centre) * (d2 - centre) + 1.0f) + (d3 - d1) * (d3 - d1));
    return {estimate, weight};
}

}  // namespace

int extendedSource(int i, int size) {
    int source;
    if (i < kGreenBorder)
        source = i % 2;
    else if (i < size + kGreenBorder)
        source = i - kGreenBorder;
    else
        source = size - 2 + i % 2;
    // A plane of one row or column has no second one to repeat.
    return std::clamp(source, 0, size - 1);
}

std::vector<int32_t> extendPlane(const ImageComponent& plane) {
    const int width = plane.getWidth();
    const int height = plane.getHeight();
    const int columns = width + 2 * kGreenBorder;
    const int rows = height + 2 * kGreenBorder;
    std::vector<int32_t> extended(static_cast<std::size_t>(columns) * rows);
    std::vector<int> sourceColumn(columns);
    for (int k = 0; k < columns; ++k) sourceColumn[k] = extendedSource(k, width);
    for (int i = 0; i < rows; ++i) {
        const int32_t* in = plane.getPixel(0, extendedSource(i, height));
        int32_t* out = extended.data() + static_cast<std::size_t>(i) * columns;
        for (int k = 0; k < columns; ++k) out[k] = in[sourceColumn[k]];
    }
    return extended;
}

void greenEquilibrate(const int32_t* source, int32_t* destination, int columns, int rows, int bits, int pattern,
                      float threshold) {
    std::copy(source, source + static_cast<std::size_t>(columns) * rows, destination);
    const FloatView f(source, columns, rows);
    const float thr4 = threshold * 4.0f;
    const float maxValue = static_cast<float>((int64_t{1} << bits) - 1);
    // Greens lie where image row + column is odd for R G / G B and B G / G R, even otherwise.
    const int greenParity = (pattern == 0 || pattern == 3) ? 1 : 0;
    // Every decision reads the float copy only: the rows are independent.
    forEachRow(rows - 4 - kGreenBorder, static_cast<std::size_t>(columns) / 2, 32, [&](int row) {
        const int i = kGreenBorder + row;
        const int firstColumn = kGreenBorder + (((i - kGreenBorder) + greenParity) & 1);
        for (int j = firstColumn; j < columns - 6; j += 2) {
            const float a = f(i, j);
            const float n = f(i - 2, j), s = f(i + 2, j), w = f(i, j - 2), e = f(i, j + 2);
            const float nw = f(i - 1, j - 1), ne = f(i - 1, j + 1), sw = f(i + 1, j - 1), se = f(i + 1, j + 1);
            const float spreadSame = (std::fabs(n - w) + std::fabs(n - s) + std::fabs(n - e) + std::fabs(s - w) +
                                      std::fabs(w - e) + std::fabs(s - e)) / 6.0f;
            const float spreadOther = (std::fabs(nw - sw) + std::fabs(nw - ne) + std::fabs(nw - se) +
                                       std::fabs(ne - sw) + std::fabs(sw - se) + std::fabs(ne - se)) / 6.0f;
            const float meanSame = (s + n + w + e) * 0.25f;
            const float meanOther = (ne + nw + sw + se) * 0.25f;
            if (!(std::fabs(meanOther - meanSame) * thr4 > spreadSame + spreadOther)) continue;

            const DiagonalEstimate dNW = diagonal(f, i, j, -1, -1, a);
            const DiagonalEstimate dSE = diagonal(f, i, j, 1, 1, a);
            const DiagonalEstimate dNE = diagonal(f, i, j, -1, 1, a);
            const DiagonalEstimate dSW = diagonal(f, i, j, 1, -1, a);
            const float g = (dNW.estimate * dNW.weight + dSE.estimate * dSE.weight + dNE.estimate * dNE.weight +
                             dSW.estimate * dSW.weight) /
                            (dNW.weight + dSE.weight + dNE.weight + dSW.weight);
            if ((g + a) * threshold > g - a) {
                const float halfway = std::clamp((g + a) * 0.5f, 0.0f, maxValue);
                destination[static_cast<std::size_t>(i) * columns + j] = static_cast<int32_t>(halfway);
            }
        }
    });
}

}  // namespace algmod::awbgain
