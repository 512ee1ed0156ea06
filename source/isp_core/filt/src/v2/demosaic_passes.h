// Demosaic filter v2.2: the passes over a whole frame (separation, first pass, second pass,
// the two chromatic-aberration steps, green add), as loops over the per-window estimators.
#pragma once

#include <cstdint>
#include <functional>

#include "isp_core/filt/src/v2/demosaic_window.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace dmsc {

// Receives per-pixel values of the first pass, in pass order (row by row, left to right).
class DemosaicTrace {
public:
    virtual ~DemosaicTrace() = default;
    virtual void begin(int width, int height) = 0;
    virtual void pixel(int32_t demoireMeasure, int32_t eastGradient) = 0;
    virtual void end() = 0;
};

struct RgbPlanes {
    Plane red, green, blue;
};

// What the green add takes for one pixel; the differences carry their offset of 4096.
struct GreenAddInputs {
    int32_t sharpenedGreen = 0;  // Gs, 0..4095
    int32_t demoireWeight = 0;   // e
    int32_t cacRed = 4096, cacBlue = 4096;        // horizontal CAC result R - G, B - G
    int32_t altRed = 4096, altBlue = 4096;        // moire alternative R - G, B - G
    int32_t purple = 0;                            // purple measure
    int32_t purpleRed = 4096, purpleBlue = 4096;  // depurple candidates R - G, B - G
};

struct Rgb {
    int32_t red = 0, green = 0, blue = 0;
};

// The last step for one pixel: the colour differences mixed with the moire alternatives
// and the depurple candidates, green added back, each clipped to 0..4095 (12 bits).
Rgb greenAddPixel(const FiltConfig& config, const GreenAddInputs& in);

// The incoming mosaic: samples of `bits` bits. The filter works on them brought to 12 bits
// (shifted down, or up when there are fewer than 12) and held in 0..4095.
struct Mosaic {
    ConstPlane samples;
    int bits = 12;
};

// A mosaic to RGB planes of 16-bit samples (12 bits << 4). Every frame size down to 1x1 is
// accepted; nothing outside the planes is read or written.
// `trace`, when given, receives the first pass's debug values; `announce`, when given,
// is called with the name of each step as it starts.
using StepAnnouncer = std::function<void(const char* step)>;
void demosaicFrame(const FiltConfig& config, const CacConfig& cac, const Mosaic& mosaic, const RgbPlanes& out,
                   DemosaicTrace* trace, const StepAnnouncer& announce = {});

}  // namespace dmsc
