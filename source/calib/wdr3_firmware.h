// WDR3 firmware: at every frame start (while wdr3FirmwareConfig.useDriver is set)
// programs the WDR3 register block 0x3500-0x3604 from the acquisition size and
// updates its strengths from the previous frame's statistics (0x3534, 0x3538).
#pragma once

#include <cstdint>

#include "calib/wdr3_layout.h"
#include "driver/shared/tuning_values_sections.h"

struct IspSim;

// What programWdr3Registers leaves for updateWdr3Parameters of the same frame.
struct Wdr3FirmwareState {
    bool programmed;  // false: the acquisition was below 32 x 32 and the frame is skipped
    wdr3::Wdr3BlockLayout layout;
    wdr3::Wdr3Parameters params;
    uint32_t frameAverage;  // statistics read last
    uint32_t frameStd;
};
extern Wdr3FirmwareState wdr3FirmwareState;

// Writes the 64 words of the register block (each logged) and prints the block layout
// and the tables. An acquisition below 32 pixels in either direction has no block
// layout: the frame is skipped with a WARNING line and nothing is written.
void programWdr3Registers(IspSim* sim, const Wdr3FirmwareConfig& config);

// Reads the frame statistics, limits the derived strength, maximum gain and global
// strength by the configuration, prints the parameter lines, writes
// ISP_WDR3_STRENGTH, ISP_WDR3_PIXEL_SLOPE, ISP_WDR3_ENTROPY_SLOPE and ISP_CTRL |= 0x200
// (each logged; the last one commits them to their active copies). Does nothing on a
// skipped frame. Returns 0.
int updateWdr3Parameters(IspSim* sim, const Wdr3FirmwareConfig& config);
