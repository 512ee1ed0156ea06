// White-balance measurement (AwbMeas, ISP_CTRL bit 7, 0x0510-0x052C in, 0x0540/0x0544 out):
// counts the near-white pixels of the colour-corrected picture and writes their count and
// component means for the white-balance firmware; the picture passes unchanged.
#pragma once

#include <string>

#include "isp_core/awb_meas/src/default/awb_meas_kernel.h"
#include "isp_core/common/isp_stage.h"

namespace algmod {

class Isp64AwbMeas : public IspStage {
public:
    Isp64AwbMeas(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const awbmeas::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    awbmeas::Config config_;
    uint32_t prop_ = 0;
    uint32_t frames_ = 0;
    uint32_t ref_ = 0x8080;
    uint32_t thresh_ = 0xE9C01010;
};

}  // namespace algmod
