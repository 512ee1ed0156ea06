// 3-D temporal denoise (Denoise3D, 0x3700-0x3750): the parameter set of one frame, the values
// the driver mode gives it, and the brightness stability of the last two frames.
#pragma once

#include <cstdint>

namespace algmod::dnr3d {

constexpr int kCurvePoints = 17;
constexpr int kCarriedFieldValue = 5;  // RANGE_T bits 25-29 and MOTION bits 20-24: no effect

struct Params {
    int32_t enable = 0;  // ISP_DENOISE3D_CTRL bit 0 as read
    int32_t dilationEnable = 0;
    int32_t temporalEnable = 0;
    int32_t verticalEnable = 0;
    int32_t horizontalEnable = 0;
    int32_t strength = 0;           // share of the filtered value in the output, 1/128
    int32_t spatialStrength = 0;    // largest weight of the previous pixel in the recursive filters, 1/1024
    int32_t temporalStrength = 0;   // largest weight of the reference in the temporal blend, 1/1024
    int32_t edgeH = 0;              // x1024 scale of the edge map in the row filter
    int32_t spatialCurveBlend = 0;  // share of the spatial curve in the edge detector's green, 1/128
    int32_t edgeV = 0;              // x1024 scale of the edge map in the column filter
    int32_t temporalCurveBlend = 0; // share of the temporal curve in the motion detector's green, 1/128
    int32_t rangeS = 0;             // x1024 scale of the edge magnitude
    int32_t rangeT = 0;             // x2^20 scale of the motion window sums
    int32_t motionRadius = 0;       // used as min(value, 2)
    int32_t rangeTCarried = 0;      // RANGE_T bits 25-29
    int32_t motionGain = 0;         // x1024 scale of the squared motion difference
    int32_t motionCarried = 0;      // MOTION bits 20-24
    int32_t deltaInvT = 0;          // scale of the pixel differences in the temporal blend
    int32_t deltaInvV = 0;          // ... in the column filter
    int32_t deltaInvH = 0;          // ... in the row filter
    int32_t spatialCurve[kCurvePoints] = {};   // edge detector's green curve, 10 bits
    int32_t temporalCurve[kCurvePoints] = {};  // motion detector's green curve, 10 bits
    uint32_t frameAverage = 0;      // ISP_DENOISE3D_AVERAGE
};

// The process-wide values the driver mode reads, and the frame's own inputs.
struct DriverValues {
    float sensorGain = 8.0f;      // denoise3dSensorGain
    int strength = 100;           // denoise3dStrength
    int thrEdgeInvFactor = 0;     // thr_edge_inv_factor
    int thrMotionInvFactor = 64;  // thr_motion_inv_factor
    int edgeVUpper = 64;          // denoise3dEdgeVUpper
    int thrDeltaTFactor = 16;     // DENOISE3D_thr_delta_t_factor
    int frameNumber = 0;          // frames the sensor completed before this one
    int brightnessStability = 0;  // a, 0..1024
};

// Driver mode: the fixed values, the curves, and the gain-derived scales, with
// g = clamp(sensorGain - 1, 0, 16) in single precision. `enable` and `frameAverage` are kept
// from `asRead`.
Params driverParams(const DriverValues& values, const Params& asRead);

// The curves of the driver mode: (i/16)^2 * 1023 and (i/16)^0.5 * 1023, truncated.
extern const int32_t kSpatialCurve[kCurvePoints];
extern const int32_t kTemporalCurve[kCurvePoints];

// Frame brightness kept in the sensor record: frameAverage * 4096 / (width * height), the
// mean R + 2 G + B per pixel in 1/16. Computed in 64 bits, so large frames do not wrap.
float frameBrightness(uint32_t frameAverage, int width, int height);

// Brightness stability a of the averages of the last two frames: 1024 when they are equal,
// falling to 0 when the larger is 1.5 times the smaller plus 1.
int32_t brightnessStability(float lastAverage, float lastLastAverage);

}  // namespace algmod::dnr3d
