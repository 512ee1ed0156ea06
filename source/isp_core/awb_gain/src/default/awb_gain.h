// White-balance gain and green equilibration (Awb_gain, ISP_CTRL bit 7, 0x0538, 0x053C).
#pragma once

#include <string>

#include "isp_core/awb_gain/src/default/awb_gain_kernel.h"
#include "isp_core/common/isp_stage.h"

namespace algmod {

// Multiplies every Bayer sample by the white-balance gain of its colour position, after
// equalising the two green populations when `green_balance_enable` is 1. Always runs: with
// the gains off the samples are only re-aligned from the input to the output depth.
class Isp64AwbGain : public IspStage {
public:
    Isp64AwbGain(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    void configureForImage(int imageNumber) override;
    const awbgain::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    awbgain::Config config_;
};

}  // namespace algmod
