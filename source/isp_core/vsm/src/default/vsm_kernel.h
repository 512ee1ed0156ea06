// Video-stabilisation measurement (Vsm, 0x2F00-0x2F20): row and column projections of a
// window, kept from frame to frame, and a coarse-to-fine search for the shift at which the
// previous frame's projection best matches the current one.
#pragma once

#include <cstdint>

#include "isp_core/common/rgb_planes.h"

namespace algmod::vsm {

struct Config {
    uint32_t ox = 0;  // window left column, top row, width and height
    uint32_t oy = 0;
    uint32_t ww = 0;
    uint32_t wh = 0;
    uint32_t sh = 0;  // horizontal and vertical search range factors
    uint32_t sv = 0;
    bool search = false;  // isp_vsm_mode bit 1: run the shift search
};

// The projection history of one sensor: `length` entries per array.
struct History {
    int32_t* rowSums;
    int32_t* columnSums;
    int32_t* prevRowSums;
    int32_t* prevColumnSums;
    int length;
};

struct Shifts {
    int32_t deltaH = 0;
    int32_t deltaV = 0;
};

// Luma of the measurement picture: ((R >> 4) + 2 (G >> 4) + (B >> 4)) >> 2, clipped to
// 0..4095 (logical shifts of the samples).
uint32_t measurementLuma(int32_t r, int32_t g, int32_t b);

// Normalising shift of a projection over n samples: 7 from 1024, 6, 5, 4 down to 3 below 128.
int projectionShift(uint32_t n);

// One shift search over cur/prev (n_positions entries, history length `length`) with the
// valid range [a, a + n); `counts` false when the window's other side is empty.
int32_t searchShift(const int32_t* cur, const int32_t* prev, int positions, int length, uint32_t a, uint32_t n,
                    uint32_t rangeFactor, bool counts);

// The measurement of one frame: rotates the history, sums the window's rows and columns
// and, with `search`, finds both shifts. The picture must not exceed the history.
Shifts calculateVsm(const Config& config, const RgbPlanes& planes, int width, int height, History history);

}  // namespace algmod::vsm
