// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): the frame walk.
#include "isp_core/dpcc/src/default/dpcc_frame.h"

#include <algorithm>

namespace algmod::dpcc {
namespace {

// Index i + d of a window row or column; outside 0 .. n - 1 the hardware takes a position of
// the same Bayer colour: i for d = +-2, i + 1 for d = -1, i - 1 for d = +1. -1 when even that
// lies outside (a frame one sample wide): the position reads 0.
int windowIndex(int i, int d, int n) {
    int j = i + d;
    if (j >= 0 && j < n) return j;
    j = (d == 2 || d == -2) ? i : (d == -1 ? i + 1 : i - 1);
    return j >= 0 && j < n ? j : -1;
}

// Grayscale mode takes part of row -1 from the corrected plane: the columns -2, 0, +2 when
// the pixel sits where (x + y) even meets a pattern code of 2 or 3, or (x + y) odd meets 0 or 1;
// otherwise the columns -1 and +1.
bool grayscaleRowAboveCorrected(int dx, int x, int y, int bayerPattern) {
    const bool even = ((x + y) & 1) == 0;
    const bool evenColumns = (even && bayerPattern >= 2) || (!even && bayerPattern <= 1);
    return evenColumns ? (dx == -2 || dx == 0 || dx == 2) : (dx == -1 || dx == 1);
}

PixelClass classOf(const Settings& settings, int position) {
    if (settings.grayscale) return PixelClass::Grayscale;
    return position == 1 || position == 2 ? PixelClass::Green : PixelClass::RedBlue;
}

}  // namespace

void WorkPlanes::resize(int frameWidth, int paddedHeight) {
    width = frameWidth;
    height = paddedHeight;
    const size_t samples = static_cast<size_t>(frameWidth) * static_cast<size_t>(paddedHeight);
    original.resize(samples);
    corrected.resize(samples);
}

int foldRow(int row, int rows) {
    if (row < 0) row = (row & 1) != 0 ? 1 : 0;
    if (row > rows - 1) row = ((row - (rows - 1)) & 1) == 0 ? rows - 1 : rows - 2;
    return std::clamp(row, 0, rows - 1);
}

void loadPlanes(const ImageComponent& input, int frameHeight, WorkPlanes& planes) {
    planes.resize(input.getWidth(), frameHeight + 2);
    for (int y = 0; y < planes.height; ++y) {
        // Rows h and h + 1 repeat rows h - 2 and h - 1.
        const int source = y < frameHeight ? y : foldRow(y - 2, frameHeight);
        const int32_t* in = input.getPixel(0, source);
        int32_t* out = planes.original.data() + static_cast<size_t>(y) * planes.width;
        for (int x = 0; x < planes.width; ++x) out[x] = static_cast<int32_t>(static_cast<uint32_t>(in[x]) >> 4);
    }
    planes.corrected = planes.original;
}

void correctFrame(const Settings& settings, const BadPixelTable& table, WorkPlanes& planes, const Logger* debug) {
    const int width = planes.width, height = planes.height;
    int tableIndex = 0;
    for (int y = 0; y < height; ++y) {
        const int32_t* original[5];
        const int32_t* corrected[5];
        for (int dy = -2; dy <= 2; ++dy) {
            const int row = windowIndex(y, dy, height);
            original[dy + 2] = row < 0 ? nullptr : planes.originalRow(row);
            corrected[dy + 2] = row < 0 ? nullptr : planes.correctedRow(row);
        }
        for (int x = 0; x < width; ++x) {
            int columns[5];
            for (int dx = -2; dx <= 2; ++dx) columns[dx + 2] = windowIndex(x, dx, width);
            Window window;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const int column = columns[dx + 2];
                    // Row -2 comes from the corrected plane (in grayscale mode part of row -1
                    // too), so corrections two rows up reach the window.
                    const bool fromCorrected =
                        (dy == -2 && y >= 2) ||
                        (settings.grayscale && dy == -1 && y >= 1 &&
                         grayscaleRowAboveCorrected(dx, x, y, settings.bayerPattern));
                    const int32_t* row = fromCorrected ? corrected[dy + 2] : original[dy + 2];
                    window.at(dx, dy) = row == nullptr || column < 0 ? 0 : row[column];
                }
            }
            const int position = ((((y & 1) << 1) | (x & 1)) ^ settings.bayerPattern) & 3;
            bool tableHit = false;
            if (settings.tableCorrection && tableIndex < table.count &&
                static_cast<uint32_t>(table.entries[tableIndex]) ==
                    ((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x))) {
                tableHit = true;
                ++tableIndex;
            }
            const PixelVerdict verdict =
                judgePixel(settings, classOf(settings, position), window, tableHit, {x, y, position}, debug);
            if (verdict.stage1 || tableHit) planes.correctedRow(y)[x] = verdict.value;
        }
    }
}

}  // namespace algmod::dpcc
