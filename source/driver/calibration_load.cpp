// The calibration database of a run with a sensor type.
#include "driver/calibration_load.h"

#include <cstdio>

#include "calib/calib_db.h"
#include "driver/file_check.h"
#include "driver/shared/run_status.h"
#include "vpp_core/diagnostics.h"

int loadCalibrationDatabase(const std::string& fileName) {
    if (checkFileExists(fileName.c_str()) != 0) return kStatusConfiguration;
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
