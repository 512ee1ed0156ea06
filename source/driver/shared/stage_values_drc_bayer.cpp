// Process-wide state of the Bayer block tone mapping (DrcBayer).
#include "driver/shared/stage_values_drc_bayer.h"

int wdr3LastBlockAverage[kWdr3LastBlocks] = {};
int wdr3LastBlockCurve[kWdr3LastBlocks][kWdr3LastCurvePoints] = {};
