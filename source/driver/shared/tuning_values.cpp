// Process-wide configuration values, with the values they hold before configuration.
#include "driver/shared/tuning_values.h"

// Defines the run's configuration values with the defaults they hold until the section readers
// replace them, and builds dump-case paths from the directory among them.
SimConfig simConfig;

std::string outputname;
int start_frame = 0;
int dump_case_enable = 0;
std::string case_directory;
int dump_yuv_video = 0;
FILE* yuvVideoFile = nullptr;
int bayer_pattern = 0;

int reportEnabled = 0;
FILE* reportFile = nullptr;

int sensor_type = 0;
float sensorGain = 8.0f;
float integration_time = 0.016f;
std::string calib_xml_file;
int cac_enable = 0;
int adpf_enable = 0;
int lsc_enable = 0;
int awb_enable = 0;
int cc_enable = 0;
int cpd_expand_enable = 0;
int cpd_compress_enable = 0;

std::string dumpCaseFilePath(const std::string& fileName) { return dumpCaseFilePathIn(case_directory, fileName); }

std::string dumpCaseFilePathIn(const std::string& directory, const std::string& fileName) {
    if (directory.empty()) return fileName;
    // The default "./case/" already ends in the separator.
    if (directory.back() == '/') return directory + fileName;
    // Directory "out" and file "a.txt" give "out/a.txt", and so does "out/".
    return directory + "/" + fileName;
}

// Only the exact value 1 brings in the default; with 2 and no directory the result stays empty,
// and dumpCaseFilePathIn then returns the bare file name.
std::string caseDirectoryOf(int dumpCaseEnable, const std::string& configuredDirectory) {
    return dumpCaseEnable == 1 && configuredDirectory.empty() ? std::string("./case/") : configuredDirectory;
}
