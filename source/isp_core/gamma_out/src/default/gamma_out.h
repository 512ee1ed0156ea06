// Output gamma (instance "Gamma_Out", ISP_CTRL bit 11, isp64_gamma_out_y0-y16 0x05F8-0x0638):
// a 17-point curve over 16 logarithmic segments maps 12-bit RGB to 10 bits (<< 6).
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

struct GammaOutConfig {
    int32_t gamma_out_enable = 0;
    // The curve points (10 bits), at the reset values until the registers are decoded.
    int32_t y[17] = {0, 73, 137, 183, 223, 287, 340, 387, 429, 502, 565, 623, 723, 810, 888, 959, 1023};
};

// One 16-bit sample through the curve: 12-bit input (s >> 4), 10-bit output << 6.
int32_t gammaOutSample(const GammaOutConfig& config, int32_t sample);

class Isp64Gamma_Out : public IspStage {
public:
    Isp64Gamma_Out(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const GammaOutConfig& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.gamma_out_enable != 0; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    GammaOutConfig config_;
};

}  // namespace algmod
