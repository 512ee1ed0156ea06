// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): the frame walk.
#include "isp_core/dpcc/src/default/dpcc_frame.h"

#include <algorithm>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "vpp_core/plane_pool.h"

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
    // Storage a plane of the frame's size had before: touched already, and not cleared,
    // since loading writes every sample.
    release();
    original = plane_pool::take(samples, plane_pool::Contents::Any);
    corrected = plane_pool::take(samples, plane_pool::Contents::Any);
}

void WorkPlanes::release() {
    plane_pool::give(std::move(original));
    plane_pool::give(std::move(corrected));
}

int foldRow(int row, int rows) {
    if (row < 0) row = (row & 1) != 0 ? 1 : 0;
    if (row > rows - 1) row = ((row - (rows - 1)) & 1) == 0 ? rows - 1 : rows - 2;
    return std::clamp(row, 0, rows - 1);
}

void loadPlanes(const ImageComponent& input, int frameHeight, WorkPlanes& planes) {
    planes.resize(input.getWidth(), frameHeight + 2);
    forEachRow(planes.height, static_cast<size_t>(planes.width), 1, [&](int y) {
        // Rows h and h + 1 repeat rows h - 2 and h - 1.
        const int source = y < frameHeight ? y : foldRow(y - 2, frameHeight);
        const int32_t* in = input.getPixel(0, source);
        const size_t start = static_cast<size_t>(y) * planes.width;
        int32_t* out = planes.original.data() + start;
        for (int x = 0; x < planes.width; ++x) out[x] = static_cast<int32_t>(static_cast<uint32_t>(in[x]) >> 4);
        std::copy(out, out + planes.width, planes.corrected.data() + start);
    });
}

namespace {

// The window of pixel (x, y): row -2 (in grayscale mode part of row -1 too) from
// `corrected`, so corrections two rows up reach it, the rest from `original`.
Window windowAt(const Settings& settings, const WorkPlanes& planes, const int32_t* const* corrected, int x, int y) {
    const int width = planes.width, height = planes.height;
    Window window;
    if (!settings.grayscale && x >= 2 && x + 2 < width && y >= 2 && y + 2 < height) {
        // Inside the frame: five plain rows, the top one corrected.
        for (int dy = -2; dy <= 2; ++dy) {
            const int32_t* row = (dy == -2 ? corrected[0] : planes.originalRow(y + dy)) + x - 2;
            for (int dx = 0; dx < 5; ++dx) window.v[dy + 2][dx] = row[dx];
        }
        return window;
    }
    int columns[5];
    for (int dx = -2; dx <= 2; ++dx) columns[dx + 2] = windowIndex(x, dx, width);
    for (int dy = -2; dy <= 2; ++dy) {
        const int rowIndex = windowIndex(y, dy, height);
        if (rowIndex < 0) continue;  // reads 0
        for (int dx = -2; dx <= 2; ++dx) {
            const int column = columns[dx + 2];
            const bool fromCorrected =
                (dy == -2 && y >= 2) ||
                (settings.grayscale && dy == -1 && y >= 1 && grayscaleRowAboveCorrected(dx, x, y, settings.bayerPattern));
            const int32_t* row = fromCorrected ? corrected[dy + 2] : planes.originalRow(rowIndex);
            window.at(dx, dy) = column < 0 ? 0 : row[column];
        }
    }
    return window;
}

// Corrected rows y - 2 .. y + 2 of the window of row y (null outside).
void correctedRows(const WorkPlanes& planes, const int32_t* const* source, int y, const int32_t* rows[5]) {
    for (int dy = -2; dy <= 2; ++dy) {
        const int row = windowIndex(y, dy, planes.height);
        rows[dy + 2] = row < 0 ? nullptr : source[row];
    }
}

// The verdict at (x, y) written to the corrected plane: the replacement, or the original
// value where the pixel stays.
void judgeAndWrite(const Settings& settings, WorkPlanes& planes, const int32_t* const* corrected, int x, int y,
                   bool tableHit, const Logger* debug) {
    const int position = ((((y & 1) << 1) | (x & 1)) ^ settings.bayerPattern) & 3;
    const PixelVerdict verdict = judgePixel(settings, classOf(settings, position),
                                            windowAt(settings, planes, corrected, x, y), tableHit, {x, y, position}, debug);
    planes.correctedRow(y)[x] = verdict.stage1 || tableHit ? verdict.value : planes.originalRow(y)[x];
}

// Where the raster walk meets the bad-pixel table: the walk stops at an entry until it is
// met, so which entries hit depends on the positions alone. rowStart[y] is the table
// position at the start of row y; hitColumn[i] the column at which entry i hits.
struct TableWalk {
    std::vector<int> rowStart;
    std::vector<int> hitColumn;
    bool hits(int x, int y) const {
        const auto first = hitColumn.begin() + rowStart[static_cast<size_t>(y)];
        const auto last = hitColumn.begin() + rowStart[static_cast<size_t>(y) + 1];
        return std::binary_search(first, last, x);
    }
};

TableWalk walkTable(const Settings& settings, const BadPixelTable& table, int width, int height) {
    TableWalk walk;
    walk.rowStart.assign(static_cast<size_t>(height) + 1, 0);
    int index = 0;
    for (int y = 0; y < height; ++y) {
        walk.rowStart[static_cast<size_t>(y)] = index;
        for (int x = 0; settings.tableCorrection && index < table.count && x < width; ++x)
            if (static_cast<uint32_t>(table.entries[index]) ==
                ((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x))) {
                walk.hitColumn.push_back(x);
                ++index;
            }
    }
    walk.rowStart[static_cast<size_t>(height)] = index;
    return walk;
}

}  // namespace

void correctFrame(const Settings& settings, const BadPixelTable& table, WorkPlanes& planes, const Logger* debug) {
    const int width = planes.width, height = planes.height;
    if (width <= 0 || height <= 0) return;
    const TableWalk walk = walkTable(settings, table, width, height);
    std::vector<const int32_t*> corrected(static_cast<size_t>(height)), original(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) corrected[y] = planes.correctedRow(y), original[y] = planes.originalRow(y);
    if (debug != nullptr) {
        // Debug lines come out in raster order.
        for (int y = 0; y < height; ++y) {
            const int32_t* rows[5];
            correctedRows(planes, corrected.data(), y, rows);
            for (int x = 0; x < width; ++x) judgeAndWrite(settings, planes, rows, x, y, walk.hits(x, y), debug);
        }
        return;
    }
    // A pixel reads corrections of the rows above it only, and few pixels are corrected. So
    // first every row is judged at once as if nothing above were corrected (windows from the
    // original plane) ...
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height, 8)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const int32_t* rows[5];
        correctedRows(planes, original.data(), y, rows);
        for (int x = 0; x < width; ++x) judgeAndWrite(settings, planes, rows, x, y, walk.hits(x, y), nullptr);
    }
    // ... then, in raster order, the pixels whose window meets a correction above them are
    // judged again on the final rows above: the same values as the walk in raster order.
    std::vector<uint8_t> again(static_cast<size_t>(width));
    for (int y = 1; y < height; ++y) {
        std::fill(again.begin(), again.end(), uint8_t{0});
        bool any = false;
        for (int dy = -2; dy <= (settings.grayscale ? -1 : -2); ++dy) {
            if (y + dy < 0 || (dy == -2 && y < 2)) continue;
            const int32_t* above = corrected[y + dy];
            const int32_t* plain = original[y + dy];
            for (int c = 0; c < width; ++c) {
                if (above[c] == plain[c]) continue;
                any = true;
                // The windows reaching column c: mirrored border positions stay within x - 2 .. x + 2.
                for (int x = std::max(0, c - 2); x <= std::min(width - 1, c + 2); ++x) again[x] = 1;
            }
        }
        if (!any) continue;
        const int32_t* rows[5];
        correctedRows(planes, corrected.data(), y, rows);
        for (int x = 0; x < width; ++x)
            if (again[x]) judgeAndWrite(settings, planes, rows, x, y, walk.hits(x, y), nullptr);
    }
}

}  // namespace algmod::dpcc
