// Demosaic filter v2.2 (instance "Filt", registers 0x3E00-0x3E68): Bayer mosaic to RGB
// with sharpening, moire and purple-fringe suppression and chromatic-aberration correction.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/filt/src/shared/filt_stage_base.h"
#include "isp_core/filt/src/v2/filt_config.h"
#include "isp_core/filt/src/v2/filt_debug_files.h"
#include "isp_core/filt/src/v2/filt_registers.h"

namespace algmod {

class Isp64Filt : public FiltStageBase {
public:
    Isp64Filt(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;

    // The debug files this stage fills on its first demosaic; the working directory's
    // files by default. Tests hand in their own.
    void setDebugFiles(dmsc::FiltDebugFiles* files) { debugFiles_ = files; }

    const dmsc::FiltConfig& config() const { return config_; }
    const dmsc::CacConfig& cacConfig() const { return cac_; }

protected:
    void decodeRegisters() override;
    void compute(const Image& input, Image& output) override;

private:
    dmsc::DmscRegisters fields_;
    uint32_t cacActive_[7] = {};
    dmsc::FiltConfig config_;
    dmsc::CacConfig cac_;
    dmsc::FiltDebugFiles* debugFiles_;
};

}  // namespace algmod
