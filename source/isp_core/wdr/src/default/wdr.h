// Tone-curve wide dynamic range (instance "Wdr", isp_wdr_ctrl 0x2A00, active dy words and
// curve points of 0x2A04-0x2A94): a 33-point global tone curve on the pixel's luminance,
// applied to R, G and B as one gain.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/wdr/src/default/wdr_kernel.h"

namespace algmod {

class Isp64Wdr : public IspStage {
public:
    Isp64Wdr(const std::string& name, globalRegiVari* registers);

    void procMain(Image* input) override;
    void printRegisters() override;
    const wdr::Config& config() const { return config_; }
    const wdr::Tables& tables() const { return tables_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.isp_wdr_ctrl == wdr::kControlOn; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    wdr::Config config_;
    wdr::Tables tables_{};
};

}  // namespace algmod
