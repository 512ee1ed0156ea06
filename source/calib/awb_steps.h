// White-balance firmware: the seven estimation and adaptation steps run on every frame after
// the first, in table order, each a function of awbContext returning 0 or a status.
#pragma once

#include "calib/awb_context.h"

int awbExposurePrior(AwbContext& ctx);              // indoor/outdoor prior, damping coefficient
int awbSensorRgb(AwbContext& ctx);                  // white-pixel RGB before matrix and gains
int awbIlluminationLikelihood(AwbContext& ctx);     // likelihoods, weights, raw gains
int awbWhitePointProjection(AwbContext& ctx);       // smoothing and projection of the gains
int awbLensShadingAdaptation(AwbContext& ctx);      // target and applied LSC tables
int awbColourCorrectionAdaptation(AwbContext& ctx); // matrix and offsets
int awbWindowAdaptation(AwbContext& ctx);           // adapted measuring window

struct AwbStep {
    const char* name;
    int (*run)(AwbContext& ctx);
};
constexpr int kAwbStepCount = 7;
extern const AwbStep kAwbSteps[kAwbStepCount];

// The four gains divided by min((Gr + Gb) / 2, R, B); 6 when that minimum is below 0.00001.
int awbNormaliseGains(float gains[4]);
