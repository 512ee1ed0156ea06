// One frame through the pipeline of the simulator context.
#pragma once

#include <cstdint>

struct IspSim;

// A pipeline that runs one frame on the context's buffers and register record; a
// non-zero result (a frame it refuses to run) ends the run with that status.
struct PipelineRow {
    int32_t type;  // IspSim::type that selects it
    int (*run)(IspSim& sim);
};

// Copies the input size into the record, sets `frameNumber` from the current
// sensor's frame count, runs the pipeline of the context's type (when one is built)
// and counts the frame for the sensor in ISP_SENSOR_CTRL bits 20-21. Returns the
// pipeline's status (0 for a null context or a type without a pipeline).
int processFrame(IspSim* sim);
