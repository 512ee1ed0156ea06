// Lens-shading correction (Lsc, 0x2200-0x2268): decoded registers and gain grids, their
// printed lines and the per-image section "LSC_<n>".
#pragma once

#include <cstdint>
#include <string>

#include "driver/shared/register_file.h"
#include "isp_core/lsc/src/default/lsc_kernel.h"
#include "vpp_core/logger.h"

namespace algmod::lsc {

// Register words as read (0x2200-0x2268) and the values derived from them.
struct Registers {
    int32_t isp_lsc_ctrl = 0;  // control word as programmed; printed only
    int32_t isp_lsc_r_table_addr = 0, isp_lsc_gr_table_addr = 0, isp_lsc_b_table_addr = 0, isp_lsc_gb_table_addr = 0;
    int32_t isp_lsc_r_table_data = 0, isp_lsc_gr_table_data = 0, isp_lsc_b_table_data = 0, isp_lsc_gb_table_data = 0;
    // Two sectors per word: the even one in the low half, the odd one from bit 16.
    int32_t isp_lsc_xgrad_01 = 0, isp_lsc_xgrad_23 = 0, isp_lsc_xgrad_45 = 0, isp_lsc_xgrad_67 = 0;
    int32_t isp_lsc_ygrad_01 = 0, isp_lsc_ygrad_23 = 0, isp_lsc_ygrad_45 = 0, isp_lsc_ygrad_67 = 0;
    int32_t isp_lsc_xsize_01 = 0, isp_lsc_xsize_23 = 0, isp_lsc_xsize_45 = 0, isp_lsc_xsize_67 = 0;
    int32_t isp_lsc_ysize_01 = 0, isp_lsc_ysize_23 = 0, isp_lsc_ysize_45 = 0, isp_lsc_ysize_67 = 0;
    int32_t isp_lsc_status = 0;  // bit 0 correction on, bit 1 active grid set
    int32_t isp_lsc_table_sel = 0;      // status bit 1
    int32_t isp_lsc_bayer_pattern = 0;  // pattern code of the frame
    int32_t acqControlBits = 0;         // ISP_ACQ_PROP bits 0-2: kept, no effect
};

struct Config {
    Registers registers;
    Sectors sectors{};
    int32_t grids[kGridSets][kColours][kGridPoints][kGridPoints] = {};  // 12-bit, 1024 = 1.0
    int32_t paramInit[kColours] = {};  // initial values a per-image section may give; printed only

    bool enabled() const { return (registers.isp_lsc_status & 1) != 0; }
    const GainGrids& activeGrids() const { return grids[registers.isp_lsc_table_sel & 1]; }
};

// Reads the registers, the Bayer pattern and both grid sets of every colour from the port
// tables (set 0 in entries 0-288, set 1 in 289-577, rows of 17), then derives.
void decodeRegisters(const globalRegiVari& record, Config& config);

// The grid set selection and the 16-entry sector arrays (entries 8-15 mirror 7-0).
void deriveSectors(Config& config);

// Per-image section: the register keys (names as the fields), the grid entries
// "TD_R_lscparam_<k>", "TD_GR_..", "TD_B_..", "TD_GB_.." (k indexes a colour's 578-entry
// table) and "lscParamInitR" .. "lscParamInitGb". Absent keys leave the values alone.
void readImageSection(const std::string& section, Config& config);

// The register lines (INFO) and the grids and sector arrays (standard output, at every level).
void printRegisters(const Logger& logger, const Config& config);

}  // namespace algmod::lsc
