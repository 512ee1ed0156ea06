// Output-path resizer (MRESIZE, MRSZ_CTRL_SHD 0x0C30, MRSZ_SCALE_*_SHD 0x0C34-0x0C44): decoded set-up,
// output geometry and the limits of the line and work buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace algmod::resize {

// MRSZ_CTRL_SHD bits.
enum CtrlBit : uint32_t {
    kHyEnable = 1u << 0,
    kHcEnable = 1u << 1,
    kVyEnable = 1u << 2,
    kVcEnable = 1u << 3,
    kHyUp = 1u << 4,
    kHcUp = 1u << 5,
    kVyUp = 1u << 6,
    kVcUp = 1u << 7,
};

// Buffer sizes of the hardware block, in 16-bit entries.
constexpr int kLineEntries = 8192;            // one row after the horizontal step
constexpr int kChromaEntries = 4096;          // per chroma component after the horizontal step
constexpr int64_t kWorkEntries = 35389440;    // vertically scaled rows x row length, per component
constexpr uint32_t kMaxScale = 0xFFFF;        // scales are fractions of 0x10000

// Interpolation coefficients of one path, weights in 1/64 units.
using CoeffTable = std::array<int32_t, 64>;

// Decoded active resize registers of one path.
struct Config {
    uint32_t ctrl = 0;
    uint32_t scaleHY = 0;
    uint32_t scaleHCb = 0;
    uint32_t scaleHCr = 0;
    uint32_t scaleVY = 0;
    uint32_t scaleVC = 0;
    CoeffTable coeffs{};

    bool has(CtrlBit bit) const { return (ctrl & bit) != 0; }
};

// Colour-format codes of the output picture.
constexpr int kFormatP444 = 3;
constexpr int kFormatP422 = 4;
constexpr int kFormatP420 = 5;
constexpr int kFormatP411 = 9;

// Output picture of a W x H input: luma size, chroma size and the colour format
// those sizes select.
struct Geometry {
    int width = 0;
    int height = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int colorFormat = kFormatP422;
};

// Number of samples scaling `count` samples with `scale` produces (the size formula
// of the block; the row it emits may differ from it by a sample).
int scaledCount(int count, uint32_t scale, bool up);

Geometry outputGeometry(const Config& config, int inWidth, int inHeight);

// Empty when the block can run this set-up on a W x H input; otherwise the reason:
// an enabled scale outside 1..0xFFFF (a zero up-scale divides by zero and a scale
// that never carries never ends a row), or a row or picture larger than the buffers.
std::string checkConfig(const Config& config, int inWidth, int inHeight);

}  // namespace algmod::resize
