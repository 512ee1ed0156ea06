// Auto-focus measurement (AFM, ISP_AFM_CTRL 0x2000): its enable keeps its reset value 0 in
// this system, so the block prints its settings and hands the Bayer picture on unchanged.
#pragma once

#include <string>

#include "isp_core/common/idle_stage.h"

namespace algmod {

class Isp64Afm : public IdleStage {
public:
    Isp64Afm(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    int bayerPattern() const { return afm_bayer_pat_; }

protected:
    void decodeRegisters() override;

private:
    int afm_bayer_pat_ = 0;
    int afm_enable_ = 0;  // never measured on: nothing writes 0x2000-0x2020
};

}  // namespace algmod
