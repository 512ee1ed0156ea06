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

// A mosaic of 12-bit samples (0..4095) to RGB planes of 16-bit samples (12 bits << 4).
// Every frame size down to 1x1 is accepted; nothing outside the planes is read or written.
// `trace`, when given, receives the first pass's debug values; `announce`, when given,
// is called with the name of each step as it starts.
using StepAnnouncer = std::function<void(const char* step)>;
void demosaicFrame(const FiltConfig& config, const CacConfig& cac, ConstPlane mosaic, const RgbPlanes& out,
                   DemosaicTrace* trace, const StepAnnouncer& announce = {});

}  // namespace dmsc
