// 2-D denoise of the earlier build (instance "2DNR"; active words ISP_DENOISE2D_WEIGHT_0_SHD
// .. _23_SHD 0x3A68-0x3AC4, ISP_DENOISE2D_CTRL_SHD 0x3AC8, ISP_DENOISE2D_STRENGTH_SHD 0x3ACC):
// the Bayer non-local-means filter in the shared 2-D denoise shell.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/denoise_2d/src/shared/denoise_2d_shell.h"
#include "isp_core/denoise_2d/src/v1/denoise_2d_nlm.h"

namespace algmod::v1 {

namespace dnr2d {
// Decoded active registers.
struct Config {
    int32_t enable = 0;             // CTRL_SHD bit 0: filter, else copy (bit 1 unused)
    int32_t strength = 0;           // STRENGTH_SHD bits 0-6: blend strength in 1/128
    int32_t pregammaStrength = 0;   // bits 7-13: the pregamma curves apply when >= 1
    nlm::Weights weights{};         // the 60 weights of the 24 active weight words
};
}  // namespace dnr2d

class IspDenoise2D : public Denoise2dShell {
public:
    IspDenoise2D(const std::string& name, globalRegiVari* registers);

    const dnr2d::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.enable != 0; }
    void compute(const Image& input, Image& output) override;

private:
    dnr2d::Config config_;
};

}  // namespace algmod::v1
