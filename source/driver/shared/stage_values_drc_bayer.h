// Process-wide state of the Bayer block tone mapping (DrcBayer): the block averages and
// block curves of the last enabled frame, which the next enabled frame applies. One set
// for the whole process and every sensor index; zero until the first enabled frame.
#pragma once

constexpr int kWdr3LastBlocks = 1024;      // 32 x 32 blocks
constexpr int kWdr3LastCurvePoints = 20;   // curve points at the 20-bit bin edges

extern int wdr3LastBlockAverage[kWdr3LastBlocks];                       // 10-bit scale
extern int wdr3LastBlockCurve[kWdr3LastBlocks][kWdr3LastCurvePoints];   // 20-bit scale
