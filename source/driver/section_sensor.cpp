// Section `SENSOR`: the sensor type, its gain and exposure time, the calibration file
// and the firmware switches.
#include "driver/config_access.h"
#include "driver/section_readers.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/shared/tuning_values.h"

void readSensorSection() {
    selectConfigSection("SENSOR");
    sensor_type = getConfigInt("sensor_type", 0);
    // Beyond the float range a value becomes infinite rather than an undefined conversion.
    sensorGain = tuning::narrowToFloat(getConfigDouble("sensorGain", 8.0));
    integration_time = tuning::narrowToFloat(getConfigDouble("integration_time", 0.016));
    calib_xml_file = getConfigString("calib_xml_file");
    cac_enable = getConfigInt("cac_enable", 0);
    adpf_enable = getConfigInt("adpf_enable", 0);
    lsc_enable = getConfigInt("lsc_enable", 0);
    awb_enable = getConfigInt("awb_enable", 0);
    cc_enable = getConfigInt("cc_enable", 0);
    cpd_expand_enable = getConfigInt("cpd_expand_enable", 0);
    cpd_compress_enable = getConfigInt("cpd_compress_enable", 0);
}
