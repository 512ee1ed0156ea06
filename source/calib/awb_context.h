// White-balance firmware: the cross-frame state record `awbContext` (created on frame 0 from
// the calibration store, freed by the driver's clean-up).
#pragma once

#include <cstdint>
#include <vector>

#include "calib/calib_db_records.h"

constexpr int kAwbMaxIlluminations = 32;
constexpr int kAwbLscTables = 4;  // red, greenR, greenB, blue
constexpr int kAwbHistogramBins = 16;

// The six bytes of a white-balance measuring window.
struct AwbWindow {
    uint8_t maxY;
    uint8_t refCr;
    uint8_t minY;
    uint8_t refCb;
    uint8_t maxC;
    uint8_t minC;
};

// An LSC profile of an illumination with the sector gradients computed for it.
struct AwbLscRef {
    const CalibDbLscProfile* profile;
    uint16_t gradients[16];  // 8 X, then 8 Y
};

// Result of an illumination's estimation step 3.
enum AwbDecision : int { kAwbDecisionNone = 0, kAwbDecisionBest = 1, kAwbDecisionBlend = 2, kAwbDecisionAll = 3 };

struct AwbContext {
    // Image
    uint16_t width;
    uint16_t height;
    char resolutionName[kCalibResolutionNameLength + 1];
    int resolutionIndex;  // -1 when the store has no index for the name
    const CalibDbStore* store;

    // Measurement settings: the fixed measuring window and the adapted one.
    int measMode;  // 1: YCbCr means
    AwbWindow measWindow;
    AwbWindow adaptedWindow;
    uint32_t whiteMax;
    uint32_t whiteMin;

    // The selected globals and their region settings.
    const CalibDbAwbGlobals* globals;
    float regionSize;

    // Illuminations in store order, their CC profiles (largest saturation first) and their
    // LSC profiles per resolution index (largest vignetting first).
    int illuminationCount;
    const CalibDbAwbIllumination* illuminations[kAwbMaxIlluminations];
    int ccCount[kAwbMaxIlluminations];
    const CalibDbCcProfile* cc[kAwbMaxIlluminations][kCalibCcProfileSlots];
    int lscCount[kCalibLscResolutionSlots][kAwbMaxIlluminations];
    AwbLscRef lsc[kCalibLscResolutionSlots][kAwbMaxIlluminations][kCalibLscProfileSlots];

    // Damping filter
    float dampCoefAdd;
    float dampCoefSub;
    float dampFilterThreshold;
    float dampingCoefMin;
    float dampingCoefMax;
    uint16_t filterSize;  // 1-50
    float expPriorMiddle;
    std::vector<float> ring;
    uint16_t ringPosition;

    // Measurement of the frame
    uint32_t whiteCount;
    uint8_t meanY;
    uint8_t meanCb;
    uint8_t meanCr;
    uint32_t bins[kAwbHistogramBins];
    int evaluation;  // 1 below whiteMin, 3 in range, 2 at or above whiteMax

    // Programmed state read back
    float currentGains[4];  // R, Gr, Gb, B
    float currentMatrix[9];

    // Exposure
    float sensorGain;
    float integrationTime;

    // Estimation
    int doorClass;  // 1 indoor, 2 outdoor, 3 in between
    float dampingCoef;
    float indoorProbability;
    float outdoorProbability;
    float sensorRgb[3];
    float rgb[3];
    float likelihood[kAwbMaxIlluminations];
    float probability[kAwbMaxIlluminations];
    float weight[kAwbMaxIlluminations];
    float saturation[kAwbMaxIlluminations];
    int best;
    int decision;
    float rg;
    float bg;
    float rgProj;
    int outsideRegion;
    float filteredGains[4];

    // Results
    float gains[4];  // R, Gr, Gb, B
    float matrix[9];
    float offsets[3];
    float illuminationMatrix[kAwbMaxIlluminations][9];
    float illuminationOffsets[kAwbMaxIlluminations][3];
    float blendedMatrix[9];
    float blendedOffsets[3];
    float vignetting;
    uint16_t lscGradients[16];  // 8 X, then 8 Y
    uint16_t lscSizes[16];      // 8 X, then 8 Y
    uint16_t lscTarget[kAwbLscTables][kCalibLscSamples];
    uint16_t lscApplied[kAwbLscTables][kCalibLscSamples];

    // Dark-scene saturation
    float darkLow;
    float darkHigh;
    float saturationFactor;
    float saturationDamping;
};

// Null until frame 0 creates it.
extern AwbContext* awbContext;

// Frees awbContext (and its damping history) and clears the pointer.
void awbRelease();
