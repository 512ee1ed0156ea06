// 3A firmware simulation (3AM): the fixed light-source and exposure tables.
#include "isp_core/v3am/src/default/v3am_light_sources.h"

namespace v3am {

// All matrices share the rows (-0.5, 2, -0.5) and (-0.5, -0.5, 2).
const LightSource kLightSourceTable[kLightSources] = {
    {"D50", 2.27f, 1.678f, {1.0f, 0.5f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
    {"D65", 2.523f, 1.368f, {1.5f, 0.0f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
    {"CWF", 2.086f, 2.361f, {2.0f, -0.5f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
    {"TL84", 1.708f, 2.238f, {2.5f, -1.0f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
    {"A", 1.367f, 3.003f, {3.0f, -1.5f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
    {"H", 1.144f, 3.603f, {3.5f, -2.0f, -0.5f, -0.5f, 2.0f, -0.5f, -0.5f, -0.5f, 2.0f}},
};

// The product time x gain grows from row to row: at gain 1.0 the time rises to 0.03 s, then the
// time stays and only the gain rises. The product climbs in steps of 0.03 up to 0.30 in row 12,
// and the last row jumps to 0.48 (0.03 x 16).
const ExposureRow kExposureTable[kExposureRows] = {
    {0.0f, 1.0f},   {0.01f, 1.0f}, {0.02f, 1.0f}, {0.03f, 1.0f}, {0.03f, 2.0f},  {0.03f, 3.0f},  {0.03f, 4.0f},
    {0.03f, 5.0f},  {0.03f, 6.0f}, {0.03f, 7.0f}, {0.03f, 8.0f}, {0.03f, 9.0f}, {0.03f, 10.0f}, {0.03f, 16.0f},
};

}  // namespace v3am
