// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): the frame walk over the padded
// 12-bit work planes, with the hardware's window borders and the bad-pixel table.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/dpcc/src/default/dpcc_kernel.h"
#include "vpp_core/image_component.h"
#include "vpp_core/plane_pool.h"

class Logger;

namespace algmod::dpcc {

// The frame at 12 bits (sample >> 4, unsigned), padded by two rows below: rows h and h + 1
// repeat rows h - 2 and h - 1. `original` is never changed; `corrected` receives every
// correction at once, so later pixels see them.
//
// The hardware keeps per-colour copies (R, G, B planes at 8 and 12 bits, the green and the
// red/blue planes of corrected values). A window only ever reads positions of the colour it
// asks for, and the 8-bit values are the 12-bit ones >> 4, so one 12-bit plane of each kind
// holds the same values at every position that is read.
struct WorkPlanes {
    int width = 0;
    int height = 0;  // h + 2
    plane_pool::Samples original;
    plane_pool::Samples corrected;

    // Takes storage for `frameWidth` x `paddedHeight` samples from the plane pool; the
    // samples are whatever the storage held until loadPlanes writes them.
    void resize(int frameWidth, int paddedHeight);
    // Hands the storage back to the plane pool.
    void release();
    const int32_t* originalRow(int y) const { return original.data() + static_cast<size_t>(y) * width; }
    const int32_t* correctedRow(int y) const { return corrected.data() + static_cast<size_t>(y) * width; }
    int32_t* correctedRow(int y) { return corrected.data() + static_cast<size_t>(y) * width; }
};

// Row `row` of a frame of `rows` rows, folded back by parity when it lies outside: a frame
// too short for a requested row (fewer than three rows) repeats its rows instead of reading
// past its last one.
int foldRow(int row, int rows);

// Sizes both planes for `input` (its width, h + 2 rows) and fills them from rows 0 .. h - 1,
// padded.
void loadPlanes(const ImageComponent& input, int frameHeight, WorkPlanes& planes);

// The bad-pixel table: entries (row << 16) | column in raster order, the first `count` valid.
struct BadPixelTable {
    const int32_t* entries = nullptr;
    int count = 0;
};

// Every pixel of the padded frame in raster order: detection, replacement and write-back.
void correctFrame(const Settings& settings, const BadPixelTable& table, WorkPlanes& planes, const Logger* debug);

}  // namespace algmod::dpcc
