// Calibration database records: the plain data the XML reader fills and the firmware reads.
#pragma once

#include <cstddef>
#include <cstdint>

// Character limits of the text fields. Every text array is one longer than its limit so a
// value cut at the limit still ends in a NUL; stores and comparisons never look past the limit.
constexpr size_t kCalibDateLength = 15;
constexpr size_t kCalibCreatorLength = 10;
constexpr size_t kCalibTextLength = 20;           // most names and the header texts
constexpr size_t kCalibResolutionNameLength = 15; // resolution names and references to them
constexpr size_t kCalibLscNameLength = 25;
constexpr size_t kCalibBlsNameLength = 10;

constexpr size_t kCalibCcProfileSlots = 10;       // names in an illumination's CC profile list
constexpr size_t kCalibLscResolutionSlots = 4;    // resolutions with an LSC profile list
constexpr size_t kCalibLscProfileSlots = 5;       // names per resolution in that list
constexpr size_t kCalibLscSamples = 17 * 17;      // one lens-shading gain grid

struct CalibDbResolution {
  CalibDbResolution* next;
  char name[kCalibResolutionNameLength + 1];
  uint16_t width;
  uint16_t height;
  uint16_t framerate;
  uint32_t id;
};

struct CalibDbAecGlobals {
  float SetPoint;
  float ClmTolerance;
  float DampOver;
  float DampUnder;
  float DampOverVideo;
  float DampUnderVideo;
  float aFpsMaxGain;
};

struct CalibDbEcmPriorityScheme {
  CalibDbEcmPriorityScheme* next;
  char name[kCalibTextLength + 1];
  float OffsetT0Fac;
  float SlopeA0;
};

struct CalibDbEcmProfile {
  CalibDbEcmProfile* next;
  char name[kCalibTextLength + 1];
  CalibDbEcmPriorityScheme* prioritySchemes;  // owned
};

// The fifteen curve arrays are owned by the record; each pair shares the count of its
// leading array (afRg1 with afMaxDist1, ..., afFade2 with the six region arrays).
struct CalibDbAwbGlobals {
  CalibDbAwbGlobals* next;
  char name[kCalibTextLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  float SVDMeanValue[3];
  float PCAMatrix[6];
  float CenterLine[3];
  float K_Factor;
  float* afRg1;
  float* afMaxDist1;
  float* afRg2;
  float* afMaxDist2;
  uint16_t afRg1Count;
  uint16_t afRg2Count;
  float* afGlobalFade1;
  float* afGlobalGainDistance1;
  float* afGlobalFade2;
  float* afGlobalGainDistance2;
  uint16_t afGlobalFade1Count;
  uint16_t afGlobalFade2Count;
  float* afFade2;
  float* afCbMinRegionMax;
  float* afCrMinRegionMax;
  float* afMaxCSumRegionMax;
  float* afCbMinRegionMin;
  float* afCrMinRegionMin;
  float* afMaxCSumRegionMin;
  uint16_t afFade2Count;
  float fRgProjIndoorMin;
  float fRgProjOutdoorMin;
  float fRgProjMax;
  float fRgProjMaxSky;
  char awb_clip_outdoor[kCalibTextLength + 1];
  float RegionSize;
  float RegionSizeInc;
  float RegionSizeDec;
  float DampCoefAdd;
  float DampCoefSub;
  float DampFilterThreshold;
  float DampingCoefMin;
  float DampingCoefMax;
  float DampingCoefInit;
  uint16_t ExpPriorFilterSizeMax;
  float ExpPriorMiddle;
};

// satGains/sat and vigGains/vig are owned by the record.
struct CalibDbAwbIllumination {
  CalibDbAwbIllumination* next;
  char name[kCalibTextLength + 1];
  int doorType;  // 1 indoor, 0 outdoor
  int awbType;   // 0 manual, 1 automatic
  float manualccMatrix[9];
  float manualccOffsets[3];
  float manualWB[4];
  float GaussianMeanValue[2];
  float invCovMatrix[4];
  float GaussianScalingFactor;
  float tau[2];
  uint16_t satCount;
  float* satGains;
  float* sat;
  uint16_t vigCount;
  float* vigGains;
  float* vig;
  int ccProfileCount;
  char CC_PROFILE_LIST[kCalibCcProfileSlots][kCalibTextLength + 1];
  int alscCount;  // aLSC cells placed in the tables below
  int lscProfileCount[kCalibLscResolutionSlots];
  char LSC_PROFILE_LIST[kCalibLscResolutionSlots][kCalibLscProfileSlots][kCalibLscNameLength + 1];
};

struct CalibDbLscProfile {
  CalibDbLscProfile* next;
  char name[kCalibLscNameLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  char illumination[kCalibTextLength + 1];
  float vignetting;
  uint16_t LSC_sectors;
  uint16_t LSC_No;
  uint16_t LSC_Xo;
  uint16_t LSC_Yo;
  uint16_t LSC_SECT_SIZE_X[8];
  uint16_t LSC_SECT_SIZE_Y[8];
  uint16_t LSC_SAMPLES_red[kCalibLscSamples];
  uint16_t LSC_SAMPLES_greenR[kCalibLscSamples];
  uint16_t LSC_SAMPLES_greenB[kCalibLscSamples];
  uint16_t LSC_SAMPLES_blue[kCalibLscSamples];
};

struct CalibDbCcProfile {
  CalibDbCcProfile* next;
  char name[kCalibTextLength + 1];
  float saturation;
  float ccMatrix[9];
  float ccOffsets[3];
  float wb[4];
};

struct CalibDbBlsProfile {
  CalibDbBlsProfile* next;
  char name[kCalibBlsNameLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  uint16_t blsData[4];
};

struct CalibDbCacProfile {
  CalibDbCacProfile* next;
  char name[kCalibTextLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  uint8_t x_normshift;
  uint8_t x_normfactor;
  uint8_t y_normshift;
  uint8_t y_normfactor;
  float red_parameters[3];
  float blue_parameters[3];
  int16_t x_offset;
  int16_t y_offset;
};

struct CalibDbDpfProfile {
  CalibDbDpfProfile* next;
  char name[kCalibTextLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  uint16_t NLL_SEGMENTATION;
  uint16_t nll_coeff_n[17];
  uint16_t SigmaGreen;
  uint16_t SigmaRedBlue;
  float Gradient;
  float Offset;
  float NlGains[4];
};

struct CalibDbDpccProfile {
  CalibDbDpccProfile* next;
  char name[kCalibTextLength + 1];
  char resolution[kCalibResolutionNameLength + 1];
  uint32_t ISP_DPCC_MODE;
  uint32_t ISP_DPCC_OUT_MODE;
  uint32_t ISP_DPCC_SET_USE;
  uint32_t ISP_DPCC_METHODS_SET1;
  uint32_t ISP_DPCC_METHODS_SET2;
  uint32_t ISP_DPCC_METHODS_SET3;
  uint32_t ISP_DPCC_LINE_THRESH_1;
  uint32_t ISP_DPCC_LINE_MAD_FAC_1;
  uint32_t ISP_DPCC_PG_FAC_1;
  uint32_t ISP_DPCC_RND_THRESH_1;
  uint32_t ISP_DPCC_RG_FAC_1;
  uint32_t ISP_DPCC_LINE_THRESH_2;
  uint32_t ISP_DPCC_LINE_MAD_FAC_2;
  uint32_t ISP_DPCC_PG_FAC_2;
  uint32_t ISP_DPCC_RND_THRESH_2;
  uint32_t ISP_DPCC_RG_FAC_2;
  uint32_t ISP_DPCC_LINE_THRESH_3;
  uint32_t ISP_DPCC_LINE_MAD_FAC_3;
  uint32_t ISP_DPCC_PG_FAC_3;
  uint32_t ISP_DPCC_RND_THRESH_3;
  uint32_t ISP_DPCC_RG_FAC_3;
  uint32_t ISP_DPCC_RO_LIMITS;
  uint32_t ISP_DPCC_RND_OFFS;
};

struct CalibDbStore {
  char creation_date[kCalibDateLength + 1];
  char creator[kCalibCreatorLength + 1];
  char generator_version[kCalibTextLength + 1];
  char sensor_name[kCalibTextLength + 1];
  char sample_name[kCalibTextLength + 1];
  CalibDbResolution* resolutions;
  CalibDbAwbGlobals* awbGlobals;
  CalibDbAecGlobals* aecGlobals;  // the first "AEC" entry's settings, never replaced
  CalibDbEcmProfile* ecmProfiles;
  CalibDbAwbIllumination* illuminations;
  CalibDbLscProfile* lscProfiles;
  CalibDbCcProfile* ccProfiles;
  CalibDbBlsProfile* blsProfiles;
  CalibDbCacProfile* cacProfiles;
  CalibDbDpfProfile* dpfProfiles;
  CalibDbDpccProfile* dpccProfiles;
  uint32_t afpsDefault;
};
