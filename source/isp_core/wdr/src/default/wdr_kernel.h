// Tone-curve wide dynamic range (Wdr, isp_wdr_ctrl 0x2A00, dy words 0x2A04-0x2A10, curve
// 0x2A14-0x2A94): the curve tables and the per-pixel gain of the global tone curve.
#pragma once

#include <cstdint>

namespace algmod::wdr {

constexpr int kSegmentCount = 32;
constexpr int kCurvePointCount = 33;
constexpr int32_t kControlOn = 3;  // isp_wdr_ctrl as the GWDR driver writes it

// The values the stage takes from the register record.
struct Config {
    int32_t isp_wdr_ctrl = 0;                     // 12 bits; 0 off, 3 tone curve on
    uint32_t dyWords[4] = {0x44444444u, 0x44444444u, 0x44444444u, 0x44444444u};  // whole words
    int32_t ym[kCurvePointCount] = {};            // 13 bits each
};

// The tables derived from Config, named as the stage prints them.
struct Tables {
    int32_t dy[kSegmentCount];           // segment code c: the segment spans 2^c curve units
    int32_t width_x[kCurvePointCount];   // segment starts in curve units (x 32 on the 14-bit scale)
    int32_t y_offs[kCurvePointCount];    // curve points, 13 bits
};

Tables makeTables(const Config& config);

// Reference level V of a pixel from its 12-bit channels: (R + G + B) * 4/3 as
// ((R + G + B) * 21845 + 0x3000) >> 14, 14 bits for 12-bit channels.
int64_t referenceLevel(int32_t r, int32_t g, int32_t b);

// The segment V falls in: 0..31; a level at or beyond the last segment's end stays in 31.
int segmentOf(const Tables& tables, int64_t v);

// The curve at V, 14 bits (0..0x3FFF).
int32_t curveValue(const Tables& tables, int64_t v);

// curve(V) / V in Q14 (0x4000 = 1.0), at most 0x3FFFF.
int32_t gainOf(const Tables& tables, int64_t v);

// Tone-maps `width` pixels: in[c], out[c] are the rows of the planes R, G, B holding
// 16-bit samples; the work is on sample >> 4 and the result is written back << 4.
void toneMapRow(const Tables& tables, const int32_t* const in[3], int32_t* const out[3], int width);

}  // namespace algmod::wdr
