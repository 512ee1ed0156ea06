// Demosaic filter v2.2: decoded register fields (ISP_DMSC_* 0x3E00-0x3E40, CAC 0x3E50-0x3E68).
#pragma once

#include <cstdint>

namespace dmsc {

// A threshold ramp used by several weights: r1 up to the threshold t, a straight
// rise of (r2 - r1) over 2^shift codes, r2 beyond.
struct Ramp {
    int32_t threshold = 0;
    int32_t shift = 0;
    int32_t r1 = 0;
    int32_t r2 = 0;
};

// Every field of the filter's registers, each already cut to its width.
struct FiltConfig {
    // ISP_DMSC_CTRL
    bool bypass = false;
    bool sharpenEnable = false;
    bool demoireEnable = false;
    bool depurpleEnable = false;
    bool skinEnable = false;
    bool sharpenLineEnable = false;
    int32_t sharpenSize = 0;        // z: weight of the large-scale detail, out of 16
    int32_t denoiseStrength = 0;    // ds: out of 32 (6 bits, so up to 63)
    int32_t demosaicThreshold = 0;  // th: edge flags of the horizontal CAC step

    // ISP_DMSC_DIR_THR
    int32_t dirThrMin = 0;
    int32_t dirThrMax = 0;

    // ISP_DMSC_DEMOIRE_AREA
    int32_t demoireSatShrink = 0;  // out of 32
    int32_t demoireAreaThr = 0;    // out of 16

    Ramp demoire;      // ISP_DMSC_DEMOIRE: weight c from the demoire measure
    Ramp demoireEdge;  // ISP_DMSC_DEMOIRE_EDGE: edge weight Vw from the edge strength

    // ISP_DMSC_SHARPEN_FACTOR / _CLIP
    int32_t sharpenFactorWhite = 0;
    int32_t sharpenFactorBlack = 0;
    int32_t sharpenClipWhite = 0;
    int32_t sharpenClipBlack = 0;

    // ISP_DMSC_SHARPEN_T / _R: texture curve over the activity value
    int32_t textureT1 = 0;
    int32_t textureS1 = 0;
    int32_t textureT3 = 0;
    int32_t textureS2 = 0;
    int32_t textureR1 = 0;
    int32_t textureR2 = 0;
    int32_t textureR3 = 0;

    // ISP_DMSC_SHARPEN_LINE / _LINE_R
    int32_t lineStrength = 0;
    Ramp line;  // line weight wl from the gradient difference

    // ISP_DMSC_LINE_T k0..k4 and ISP_DMSC_DEPURPLE_T k5..k8, row by row.
    int32_t blurKernel[9] = {2, 4, 2, 4, 10, 4, 2, 4, 2};

    // ISP_DMSC_DEPURPLE
    int32_t depurpleThr = 0;        // D
    int32_t depurpleSatShrink = 0;  // out of 8
    int32_t depurpleMode = 0;       // bit 0: red, bit 1: blue

    // ISP_DMSC_SKIN_*_THR, chroma bounds as stored (value + 2047)
    int32_t skinCbMin = 0;
    int32_t skinCbMax = 0;
    int32_t skinCrMin = 0;
    int32_t skinCrMax = 0;
    int32_t skinYMin = 0;
    int32_t skinYMax = 0;

    int32_t bayerPattern = 0;  // ISP_ACQ_PROP bits 3-4 with the output-offset parities
};

// Coefficients of one colour's lateral aberration: gain = a + c * r^2 + b * r.
struct CacCoefficients {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// Chromatic-aberration correction fields (isp_cac_ctrl read directly, the rest from cacActive).
struct CacConfig {
    bool enable = false;            // isp_cac_ctrl bit 0
    int32_t verticalLimitMode = 0;  // active control bits 1-2
    bool horizontalWide = false;    // active control bit 3
    int32_t x0 = 0;                 // optical centre, pixels
    int32_t y0 = 0;
    CacCoefficients red;
    CacCoefficients blue;
    int32_t xFactor = 0;  // fx
    int32_t xShift = 0;   // nx
    int32_t yFactor = 0;  // fy
    int32_t yShift = 0;   // ny
};

}  // namespace dmsc
