// Video-stabilisation measurement (Vsm, 0x2F00-0x2F18 in, 0x2F1C/0x2F20 out): the shift of
// the picture content since the last measured frame of the same sensor; the picture
// passes unchanged.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/vsm/src/default/vsm_kernel.h"

namespace algmod {

class IspVsm : public IspStage {
public:
    IspVsm(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const vsm::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    vsm::Shifts measure(const Image& input);

    uint32_t mode_ = 0;
    bool measureOn_ = false;  // isp_vsm_mode bit 0
    vsm::Config config_;
};

}  // namespace algmod
