// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): detection and replacement of one
// pixel from its 5x5 window - the line, rank-order, rank-neighbour-difference, rank-gradient
// and peak-gradient tests of three method sets and the fixed set, and the 12-bit estimate.
#pragma once

#include <cstdint>

#include "isp_core/dpcc/src/default/dpcc_registers.h"

class Logger;

namespace algmod::dpcc {

enum class PixelClass : int { Green = 0, RedBlue = 1, Grayscale = 2 };

// One method set for one colour class: which tests count, and their parameters.
struct MethodSet {
    bool lc = false, ro = false, rnd = false, rg = false, pg = false;  // enables
    int32_t lineThr = 0, lineMadFac = 0, pgFac = 0, rndThr = 0, rgFac = 0, roLimit = 0, rndOffs = 0;
};

// The decoded registers as the detection uses them. Index 0 of the two-way arrays holds the
// green fields (also used in grayscale mode), index 1 the red/blue ones.
struct Settings {
    int bayerPattern = 0;
    bool grayscale = false;
    bool stage1Enable = false;
    bool stage1UseSet[3] = {};
    bool stage1UseFixSet = false;
    bool tableUseSet[3] = {};
    bool tableUseFixSet = false;
    bool stage1Median3x3[2] = {};
    bool tableMedian3x3[2] = {};
    bool stage1IncludeCentre[2] = {};
    bool tableIncludeCentre[2] = {};
    bool tableCorrection = false;  // isp_dpcc_bpt_cor_en
    MethodSet sets[2][3];          // [green / red-blue][set 1..3]
};

Settings deriveSettings(const Config& config);

// A 5x5 window of 12-bit values around the pixel: at(dx, dy), dx and dy in -2..2. The
// 8-bit detection values are these >> 4.
struct Window {
    int32_t v[5][5] = {};
    int32_t at(int dx, int dy) const { return v[dy + 2][dx + 2]; }
    int32_t& at(int dx, int dy) { return v[dy + 2][dx + 2]; }
};

// Outcome of every test: per method set (index 0..2 = set 1..3) and the fixed set's A and B.
struct TestResults {
    bool lc[3] = {}, ro[3] = {}, rnd[3] = {}, rg[3] = {}, pg[3] = {};
    bool lcA = false, lcB = false, roA = false, roB = false, pgA = false, pgB = false;
    bool set[3] = {};  // every enabled test of the set holds
    bool fixed = false;
};

struct PixelVerdict {
    TestResults tests;
    bool stage1 = false;    // corrected by the method sets
    bool detected = false;  // would be listed by the table-detection sets
    int32_t value = 0;      // 12-bit replacement, written back when stage1 or a table hit
};

// Where the pixel lies, for its DEBUG lines: column, row and Bayer position (0 R, 3 B).
struct PixelSite {
    int x = 0, y = 0, position = 0;
};

// The whole per-pixel step on the window. `debug` (null: silent) receives the DEBUG line of
// each step.
PixelVerdict judgePixel(const Settings& settings, PixelClass pixelClass, const Window& window, bool tableHit,
                        const PixelSite& site, const Logger* debug);

// Ranks of nine values: rank_i counts the others that are smaller, or equal with a lower
// index; `find(t)` is the first neighbour (order 0, 1, 2, 3, 5, 6, 7, 8) whose rank mod 8 is t,
// else the centre 4.
struct Ranks {
    int full[9] = {};
    int firstWithRank[8] = {};  // find(t) for t = 0 .. 7
    int find(int target) const { return target >= 0 && target < 8 ? firstWithRank[target] : 4; }
};
Ranks rankValues(const int32_t n[9]);

}  // namespace algmod::dpcc
