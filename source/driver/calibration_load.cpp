// The calibration database of a run with a sensor type.
#include "driver/calibration_load.h"

#include <cstdio>

#include "calib/calib_db.h"
#include "driver/config_place.h"
#include "driver/file_check.h"
#include "driver/name_lookup_note.h"
#include "driver/shared/run_status.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/diagnostics.h"

namespace {

// Where the run looked for the calibration file named by [SENSOR] calib_xml_file.
void explainMissingCalibration(const std::string& fileName) {
    if (fileName.empty()) {
        printError("%s needs a calibration file, and calib_xml_file is not set",
                   configValueStatement("SENSOR", "sensor_type", std::to_string(sensor_type)).c_str());
        return;
    }
    const std::string key = configValueStatement("SENSOR", "calib_xml_file", fileName);
    if (fileName.front() == '/') {
        printError("%s names the calibration file", key.c_str());
        return;
    }
    printError("%s is %s", key.c_str(), workingDirectoryLookup().c_str());
}

}  // namespace

int loadCalibrationDatabase(const std::string& fileName) {
    if (checkFileExists(fileName.c_str()) != 0) {
        explainMissingCalibration(fileName);
        return kStatusConfiguration;
    }
    // The reader's diagnostics go to stderr: what the driver printed comes first.
    std::fflush(stdout);
    switch (CalibDb::LoadCalibDb(fileName)) {
    case CalibDbReadResult::Ok:
        return 0;
    case CalibDbReadResult::EntryFailed:
        // A half-read store would drive the firmware with whatever came before the
        // failing entry: refuse the run instead.
        printError("the calibration file %s could not be read completely", fileName.c_str());
        return kStatusConfiguration;
    case CalibDbReadResult::Unreadable:
    case CalibDbReadResult::NotCalibrationFile:
        break;
    }
    printError("%s is not a calibration data file.", fileName.c_str());
    return kStatusConfiguration;
}
