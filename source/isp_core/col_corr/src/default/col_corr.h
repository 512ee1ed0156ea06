// Colour correction (ColCorr, col_corr_coeff0-8 0x05D0-0x05F0, col_corr_offset_r/g/b 0x0648-0x0650).
#pragma once

#include <string>

#include "isp_core/col_corr/src/default/col_corr_kernel.h"
#include "isp_core/common/isp_stage.h"

namespace algmod {

// 3x3 colour-correction matrix and offsets on the RGB picture at 12 bits. No enable
// bit: it always processes.
class Isp64ColCorr : public IspStage {
public:
    Isp64ColCorr(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const colcorr::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    colcorr::Config config_;
    int depth_ = 16;
};

}  // namespace algmod
