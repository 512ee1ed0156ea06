// Demosaic filter of the earlier build (instance "Filt"; ISP_DEMOSAIC 0x05A4, isp_filt_*
// 0x2500-0x254C, isp_cac_ctrl 0x3E50 and the active CAC words): the eleven-step filter in
// the shared filter shell.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/filt/src/shared/filt_stage_base.h"
#include "isp_core/filt/src/v1/filt_steps.h"

namespace algmod::v1 {

// The registers as fetched, whole words (the steps cut out their fields).
struct FiltRegisters {
    int32_t regs_demosaic_th = 0;   // ISP_DEMOSAIC bits 0-7
    int32_t regs_dem_bypass = 0;    // ISP_DEMOSAIC bit 10
    int32_t regs_bayer_pat = 0;
    uint32_t isp_filt_mode = 0;
    int32_t isp_filt_thresh_bl0 = 0, isp_filt_thresh_bl1 = 0, isp_filt_thresh_sh0 = 0, isp_filt_thresh_sh1 = 0;
    uint32_t isp_filt_lum_weight = 0;
    int32_t isp_filt_fac_sh1 = 0, isp_filt_fac_sh0 = 0, isp_filt_fac_mid = 0, isp_filt_fac_bl0 = 0,
            isp_filt_fac_bl1 = 0;
    uint32_t isp_cac_ctrl = 0;      // read directly, not through the active copy
    uint32_t cacActive[7] = {};
};

class Isp64Filt : public FiltStageBase {
public:
    Isp64Filt(const std::string& name, globalRegiVari* registers);

    // Above MESSAGE: one INFO line per fetched field, "m_" and its name.
    void printRegisters() override;

    const FiltRegisters& registers() const { return fields_; }
    const filt::Settings& settings() const { return settings_; }

protected:
    void decodeRegisters() override;
    void compute(const Image& input, Image& output) override;

private:
    FiltRegisters fields_;
    filt::Settings settings_;
};

}  // namespace algmod::v1
