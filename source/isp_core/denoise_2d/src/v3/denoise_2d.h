// 2-D block-matching denoise (instance "2DNR", ISP_DENOISE2D_CTRL 0x3A00, ISP_DENOISE2D_STRENGTH
// 0x3A04): a non-local-means filter of the Bayer frame over 8x8 RGB blocks, blended back into
// every Bayer site by the strength.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/denoise_2d/src/shared/denoise_2d_shell.h"

namespace algmod {

namespace dnr2d {
// Decoded programmed registers (the active copies are not read).
struct Config {
    int32_t enable = 0;                       // ISP_DENOISE2D_CTRL bit 0: filter, else copy
    int32_t strength = 0;                     // ISP_DENOISE2D_STRENGTH bits 0-6, in 1/128
    int32_t DENOISE2D_pregamma_strength = 0;  // bits 7-13, printed only
};
}  // namespace dnr2d

// The sigma comes from the process-wide denoise2dSigma at every enabled frame; the weight
// registers 0x3A08-0x3AC4 are not read (the stage has its own weight table).
class IspDenoise2D : public Denoise2dShell {
public:
    IspDenoise2D(const std::string& name, globalRegiVari* registers);

    const dnr2d::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    // Always runs: the banner line precedes the bypass as well.
    bool isEnabled() const override { return true; }
    void compute(const Image& input, Image& output) override;

private:
    dnr2d::Config config_;
};

}  // namespace algmod
