// One frame through the pipeline of the simulator context.
#pragma once

#include <cstdint>

struct IspSim;

// A pipeline that runs one frame on the context's buffers and register record; the
// caller does not use its result.
struct PipelineRow {
    int32_t type;  // IspSim::type that selects it
    int (*run)(IspSim& sim);
};

// Copies the input size into the record, sets `frameNumber` from the current
// sensor's frame count, runs the pipeline of the context's type (when one is built)
// and counts the frame for the sensor in ISP_SENSOR_CTRL bits 20-21. A null context
// does nothing.
void processFrame(IspSim* sim);
