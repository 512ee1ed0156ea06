// White-balance firmware: per frame programs the white-balance gains (0x0538/0x053C or the
// stitching gains 0x33C8-0x33DC), the colour-correction matrix and offsets (0x05D0-0x05F0,
// 0x0648-0x0650), the measurement and histogram windows (0x0510-0x052C, 0x2400-0x2410) and
// the lens-shading tables (0x2200-0x2264), and writes the frame's "_awb_cc.txt" record.
#pragma once

#include <cstdio>
#include <string>

#include "calib/awb_context.h"

struct IspSim;
struct CalibDbStore;

// The stream of the frame's "_awb_cc.txt", a checked output file the driver opens and
// closes around awbDriver; null: nothing written.
extern FILE* awbCcFile;

// Frame 0 creates awbContext from the store and programs illumination 0; later frames read
// the previous frame's measurement and histogram, estimate and adapt, and program the result.
// Returns 0, or the status of a failed frame-0 set-up (awbFailureReason says why). A failing
// later frame programs and writes nothing, warns on stderr and still returns 0.
int awbDriver(IspSim* sim, const CalibDbStore* store, int frameIndex, float integrationTime, float sensorGain);

// Why the last awbDriver call failed ("" after success).
const std::string& awbFailureReason();

// The output step: codes and writes the gains, matrix, offsets, windows and lens-shading
// tables by the switches, appending the file's lines to `text`. 0, or 6 when an offset lies
// outside [-2048, 2047] (the window, histogram and lens-shading writes are then skipped).
int awbOutputStep(IspSim* sim, const AwbContext& ctx, std::string* text);
