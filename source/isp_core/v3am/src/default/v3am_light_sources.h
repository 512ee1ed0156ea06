// 3A firmware simulation (3AM): the fixed light-source and exposure tables.
#pragma once

#include <array>

namespace v3am {

constexpr int kLightSources = 6;

struct LightSource {
    const char* name;  // as printed
    float rGain;
    float bGain;
    std::array<float, 9> matrix;  // colour correction, row-major
};

// Index i takes the white-point weight of the i-th V3AM_awb_* key (d50, d65, tl84, cwf,
// a, h), so the keys tl84 and cwf weigh the sources named "CWF" and "TL84".
// quirk: the weights of the CWF and TL84 keys are swapped between the two sources.
extern const LightSource kLightSourceTable[kLightSources];

struct ExposureRow {
    float time;  // seconds
    float gain;  // analog
};

// Exposure steps searched by the auto exposure (rows 1-13; row 0 is never chosen).
constexpr int kExposureRows = 14;
extern const ExposureRow kExposureTable[kExposureRows];

}  // namespace v3am
