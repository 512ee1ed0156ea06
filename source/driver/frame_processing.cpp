// One frame through the pipeline of the simulator context.
#include "driver/frame_processing.h"

#include <vector>

#include "driver/pipeline_assembly.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/fixed_point.h"

namespace {

// The pipelines by context type.
const std::vector<PipelineRow>& pipelines() {
    static const std::vector<PipelineRow> rows = {{kFullIspPipeline, runIspPipeline}};
    return rows;
}

// Sensor id: ISP_SENSOR_CTRL bits 20-21.
uint32_t currentSensor(const globalRegiVari& record) {
    return fixp::field(registerBits(record, reg::ISP_SENSOR_CTRL), 20, 2);
}

}  // namespace

int processFrame(IspSim* sim) {
    if (!sim) return 0;
    globalRegiVari& record = *sim->regiVari;
    record.informSizeWidth = sim->inputSize.width;
    record.informSizeHeight = sim->inputSize.height;
    record.informBits = sim->inputSize.bits;
    frameNumber = record.sensorFrameCount[currentSensor(record)];
    int status = 0;
    for (const PipelineRow& pipeline : pipelines()) {
        if (pipeline.type == sim->type) {
            status = pipeline.run(*sim);
            break;
        }
    }
    // The pipeline may switch the sensor: the frame counts for the one it ends with.
    record.sensorFrameCount[currentSensor(record)] += 1;
    return status;
}
