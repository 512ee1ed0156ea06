// The calibration database of a run with a sensor type.
#include "driver/calibration_load.h"

#include <cstdio>

#include "calib/calib_db.h"
#include "driver/file_check.h"
#include "driver/run_status.h"

int loadCalibrationDatabase(const std::string& fileName) {
    if (checkFileExists(fileName.c_str()) != 0) return kStatusConfiguration;
    if (CalibDb::CreateCalibDb(fileName)) return 0;
    std::printf("error: the calibration file %s could not be read completely\n", fileName.c_str());
    return kStatusConfiguration;
}
