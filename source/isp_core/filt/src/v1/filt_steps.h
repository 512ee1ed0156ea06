// Demosaic filter of the earlier build (instance "Filt"; ISP_DEMOSAIC 0x05A4, isp_filt_*
// 0x2500-0x254C, CAC 0x3E50-0x3E68): the eleven steps from the Bayer mosaic to RGB. Green
// is interpolated along the texture direction, low-passed and sharpened by texture class;
// the colour differences are interpolated, corrected for lateral chromatic aberration
// vertically and horizontally, filtered horizontally with optional false-colour removal,
// and green is added back. All work samples are 12 bits in 32-bit signed integers.
#pragma once

#include <cstdint>
#include <functional>

#include "isp_core/filt/src/v2/demosaic_window.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace algmod::v1::filt {

// What the steps read of the registers and the process-wide edge factors. The register
// words are taken whole; the steps cut out their fields.
struct Settings {
    int pattern = 0;          // Bayer pattern 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
    int inputBits = 16;
    int32_t threshold = 0;    // regs_demosaic_th (ISP_DEMOSAIC bits 0-7); 255: no direction flags
    uint32_t mode = 0;        // isp_filt_mode
    int32_t threshBl0 = 0, threshBl1 = 0, threshSh0 = 0, threshSh1 = 0;
    uint32_t lumWeight = 0;   // bits 0-7 minimum, 8-15 knee, 16-18 gain code
    int32_t facSh1 = 0, facSh0 = 0, facMid = 0, facBl0 = 0, facBl1 = 0;
    int32_t whiteEdgeFactor = 16, blackEdgeFactor = 16;  // x16
    dmsc::CacConfig cac;      // enable from isp_cac_ctrl, the rest from the active words
};

// Fields of the mode word.
constexpr bool filterEnabled(uint32_t mode) { return (mode & 1u) != 0; }
constexpr bool classFactors(uint32_t mode) { return (mode & 2u) != 0; }
constexpr int verticalMode(uint32_t mode) { return static_cast<int>((mode >> 4) & 3u); }
constexpr int horizontalMode(uint32_t mode) { return static_cast<int>((mode >> 6) & 3u); }
constexpr int stage1Select(uint32_t mode) { return static_cast<int>((mode >> 8) & 15u); }
constexpr bool falseColourRemoval(uint32_t mode) { return (mode & (1u << 12)) != 0; }
constexpr int32_t falseColourDetect(uint32_t mode) { return static_cast<int32_t>((mode >> 13) & 63u); }
constexpr int32_t falseColourFloor(uint32_t mode) { return static_cast<int32_t>((mode >> 19) & 63u); }
constexpr int32_t falseColourLevel(uint32_t mode) { return static_cast<int32_t>((mode >> 25) & 15u); }

// A(v): v for v >= 0, the bitwise complement -v - 1 below (not the absolute value).
constexpr int32_t complementMagnitude(int32_t v) { return v >= 0 ? v : -v - 1; }

// Parity-preserving border: an index outside 0..n-1 lands on the nearest edge sample of its
// own parity (-1 -> 1, -2 -> 0, n -> n - 2, n + 1 -> n - 1); -1 when that is outside too
// (a plane of one sample), which reads as 0.
int parityIndex(int c, int n);

// The output planes: R, G, B of 16-bit samples (12 bits << 4).
struct RgbOut {
    dmsc::Plane red, green, blue;
};

// Runs the eleven steps on a mosaic of settings.inputBits-bit samples; `announce` gets each
// step's title ("1. Separation" .. "11. Green add, clip and out.") as it starts.
void filterFrame(const Settings& settings, dmsc::ConstPlane mosaic, const RgbOut& out,
                 const std::function<void(const char*)>& announce = {});

}  // namespace algmod::v1::filt
