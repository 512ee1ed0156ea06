// Process-wide configuration values: what the section readers read once at
// configuration and the per-frame driver, the stages and the firmware read later.
#pragma once

#include <cstdio>
#include <string>

// The input frames of the run (section `read` and the sections HDR0..HDR2).
struct SimConfig {
    int width = 0;                  // replaced by the size of a loaded PGM, VAW or DNG input
    int height = 0;
    int exposureBits[3] = {0, 0, 0};  // `bit` of HDR0..HDR2: depth of headerless inputs
    int frames = 1;                 // frames of the run loop; 0 or less runs none
    std::string inputFileName[3];   // `filename` of HDR0..HDR2; empty = exposure absent
};

extern SimConfig simConfig;

// Section `read`.
extern std::string outputname;       // names the report and the pictures
extern int start_frame;              // added to the frame index in per-frame file names
extern int dump_case_enable;         // non-zero: register log, block list, input dump
extern std::string case_directory;   // directory of the dump case; "./case/" for enable 1
extern int dump_yuv_video;           // non-zero: `yuvVideoFile` is written every frame
extern FILE* yuvVideoFile;           // null when not requested or not creatable
extern int bayer_pattern;            // Bayer phase 0..3 (ISP_ACQ_PROP bits 3-4)

// Text report: switched on by "-rpt", written by the section readers.
extern int reportEnabled;
extern FILE* reportFile;

// Section `SENSOR`.
extern int sensor_type;              // non-zero: calibration database and firmware
extern float sensorGain;             // analog gain; replaced by each loaded DNG
extern float integration_time;       // exposure time in seconds; replaced by each DNG
extern std::string calib_xml_file;
extern int cac_enable;
extern int adpf_enable;
extern int lsc_enable;
extern int awb_enable;
extern int cc_enable;
extern int cpd_expand_enable;
extern int cpd_compress_enable;

// The file name of the dump case's `fileName`: inside `case_directory`, or in the
// working directory when no directory is configured. Every dump-case file is
// named through this one helper, so the separator is the same everywhere.
std::string dumpCaseFilePath(const std::string& fileName);
// The same for a given case directory (the configuration's, before it is read).
std::string dumpCaseFilePathIn(const std::string& directory, const std::string& fileName);
// The case directory the `read` keys give: "./case/" for dump_case_enable 1 without one.
std::string caseDirectoryOf(int dumpCaseEnable, const std::string& configuredDirectory);
