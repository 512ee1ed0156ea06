// A run's configuration as a test drives it through the program's own steps: the file read
// and checked once, its bytes loaded, the run's outputs planned, the directories it
// planned made and the configuration applied; and the end of such a run through the program's own end (the calibration
// released, every output finished, the plan forgotten).
#pragma once

#include <string>

#include "driver/configure_simulator.h"
#include "driver/file_check.h"
#include "driver/output_plan.h"
#include "driver/run_end.h"
#include "driver/shared/run_status.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/output/run_files.h"

namespace driver_test {

// Configures `sim` from the file `fileName` as a run does before its frames; the status.
inline int configureAsARun(IspSim* sim, const char* fileName) {
    std::string bytes;
    if (readConfigurationFile(fileName, bytes) != 0) return kStatusConfiguration;
    if (const int status = loadConfiguration(fileName, bytes)) return status;
    if (const int status = planRunOutputs(fileName, reportEnabled == 1)) return status;
    makePlannedDirectories();
    return applyConfiguration(sim, fileName);
}

// Ends a run configured with configureAsARun as one that ended well.
inline void finishConfiguredRun() {
    endRun(0, 0);
    clearRunFiles();
}

}  // namespace driver_test
