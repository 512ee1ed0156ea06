// Configuration of a run: the one table of configuration steps in their fixed order,
// the opening of the dump case and the calibration step.
#include "driver/configure_simulator.h"

#include <cstdint>
#include <cstdio>

#include "calib/cac_firmware.h"
#include "calib/calib_db_store.h"
#include "driver/build_profile.h"
#include "driver/calibration_load.h"
#include "driver/config_access.h"
#include "driver/config_name_check.h"
#include "driver/config_range_check.h"
#include "driver/dump_case.h"
#include "driver/file_check.h"
#include "driver/input_series.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/run_status.h"
#include "driver/section_readers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/stage_value_check.h"

namespace {

// Written once when the dump case opens: nothing else uses it, and its line marks the
// start of the first frame's register log.
constexpr uint32_t kDumpCaseMarkerRegister = 0x16C0;
constexpr uint32_t kDumpCaseMarkerValue = 0xFFFFFFFF;

// The dump case's first frame's register log, which starts with the marker and the
// acquisition properties, in its directory (made with the other directories the run
// planned, before any output opened).
int openDumpCase(IspSim& sim) {
    if (dump_case_enable == 0) return 0;
    openRegisterLog(dumpCaseFilePath(frameRegisterLogName(0, start_frame)));
    registerLogOn = 1;
    writeRegisterLogged(&sim, kDumpCaseMarkerRegister, kDumpCaseMarkerValue);
    writeRegisterLogged(&sim, reg::ISP_ACQ_PROP, registerBits(*sim.regiVari, reg::ISP_ACQ_PROP));
    return 0;
}

int readSensor(IspSim&) {
    readSensorSection();
    return 0;
}

// With a sensor type the database is loaded whole (its reader's trace and messages go
// to standard output, one diagnostic line each to stderr), the output size written again
// and the chromatic-aberration firmware run once.
int loadCalibration(IspSim& sim) {
    if (sensor_type == 0) return 0;
    if (const int status = loadCalibrationDatabase(calib_xml_file)) return status;
    writeRegisterLogged(&sim, reg::ISP_OUT_H_SIZE_SHD, static_cast<uint32_t>(simConfig.width));
    writeRegisterLogged(&sim, reg::ISP_OUT_V_SIZE_SHD, static_cast<uint32_t>(simConfig.height));
    cacDriver(cac_enable, &sim, calibDbHandle, sensor_type);
    return 0;
}

// Every configuration step, in order. The order matters: `read` and RESIZE run before
// the dump case opens, so their writes are not logged; SENSOR runs before every
// reader that copies the sensor gain. The tuning sections (STITCHING through the
// compand defaults) join between SENSOR and the calibration step, and the AE section
// after it.
const ConfigStep kConfigSteps[] = {
    {"read", readInputSection},
    {"RESIZE", readResizeSection},
    {"dump case", openDumpCase},
    {"SENSOR", readSensor},
    {"STITCHING", readStitchingSection},
    {"EDGE_ENHANCEMENT", readEdgeEnhancementSection},
    {"WDR4", readWdr4Section},
    {"DENOISE3D", readDenoise3dSection},
    {"DENOISE2D", readDenoise2dSection},
    {"GWDR", readGwdrSection},
    {"DRC", readDrcSection},
    {"BLS", readBlsSection},
    {"AWB_gain", readAwbGainSection},
    {"CCM", readCcmSection},
    {"DPCC", readDpccSection},
    {"GAMMA", readGammaSection},
    {"V3AM", readV3amSection},
    {"CPROC", readCprocSection},
    {"CNR", readCnrSection},
    {"CNR2", readCnr2Section},
    {"DEMOSAIC", readDemosaicSection},
    {"histogram defaults", programHistogramDefaults},
    {"DEFOG", readDefogSection},
    {"Green_Balance", readGreenBalanceSection},
    {"VSM", readVsmSection},
    {"compand defaults", programCompandCurves},
    {"calibration", loadCalibration},
    {"AE", readAeSection},
};

}  // namespace

int loadConfiguration(const char* fileName, const std::string& bytes) {
    if (!fileName) return kStatusConfiguration;
    if (const int status = loadConfigText(fileName, bytes)) return status;
    // Unknown sections and keys are named, the stages' values checked, and every value
    // set held to its key's range.
    warnConfigNames(fileName, activeBuildProfile().configNames);
    checkStageReadValues();
    checkConfiguredValues(activeBuildProfile().configNames);
    return 0;
}

int applyConfiguration(IspSim* sim, const char* fileName) {
    if (!sim || !fileName) return kStatusConfiguration;
    for (const ConfigStep& step : kConfigSteps) {
        if (const int status = configStep(step.name, step.run)(*sim)) return status;
    }
    return refusedConfigValues();
}
