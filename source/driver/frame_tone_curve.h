// Global tone curve and defog of the frame start (isp_wdr_ctrl 0x2A00, segment widths
// 0x2A04-0x2A10, curve points 0x2A14-0x2A94, isp_wdr_deltamin 0x2A9C; colour-processing
// contrast and brightness 0x0804, 0x0808): a fixed curve chosen by the sensor gain.
#pragma once

#include <array>
#include <cstdint>

struct IspSim;

constexpr int kToneCurvePoints = 33;

enum class ToneCurve { Lowlight, Indoor, Outdoor };

// Lowlight above gain 4, indoor above 2, else (also for a gain that is not a number)
// outdoor.
ToneCurve chooseToneCurve(float sensorGain);

// The grid x[0..32] (0, 128, ..., 3968, 4095) and the points y of a curve.
const std::array<int32_t, kToneCurvePoints>& toneCurveGrid();
const std::array<int32_t, kToneCurvePoints>& toneCurvePoints(ToneCurve curve);

// The four ISP_WDR_TONECURVE_DY words: per segment k the code ceil(log2(x[k+1] - x[k])) - 3,
// eight 4-bit codes per word, segment k at bits 4 * (k mod 8).
std::array<uint32_t, 4> toneCurveSegmentWords();

// Chooses the curve by `sensorGain`, prints the choice and programs it, every write logged:
// isp_wdr_ctrl = 3, isp_wdr_deltamin, the segment words, the 33 points (each followed by a
// "before GWDR %d after GWDR %d\n" line), then ISP_CTRL |= 0x200 to make it active at once.
void programToneCurve(IspSim* sim, float sensorGain);

// The defog settings: colour-processing contrast 0xC0 and brightness 0x88, logged.
void programDefogColourProcessing(IspSim* sim);
