// Denoise pre-filter (instance "Dpf", registers 0x2800-0x2870).
#pragma once

#include <array>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/dpf/src/default/dpf_kernel.h"

namespace algmod {

// Edge-preserving bilateral filter on the Bayer mosaic. It does not read the image pushed to
// it (the defect-pixel stage's carrier, h + 2 rows), only that image's numbers: its pixels come
// from the defect-pixel stage's gain image and five line images, wired in before the frame
// runs. Its output is the h-row Bayer frame, 16 bits deep.
class Isp64Dpf : public IspStage {
public:
    static constexpr int kInputCount = 6;

    Isp64Dpf(const std::string& name, globalRegiVari* registers);

    // Inputs, borrowed, set after init and before the frame runs: slot 0 the gain output image
    // of "Dpcc", slots 1 .. 5 its line images 0 .. 4. Slot 0 may stay unset (no shading gains);
    // the line images must be set.
    void setInputImage(int slot, const Image* image);
    const Image* getInputImage(int slot) const;

    // Section name "DPF_<n>" only; reads no key and decodes the registers again.
    void configureForImage(int imageNumber) override;
    void procMain(Image* input) override;
    void printRegisters() override;

    const dpf::Config& config() const { return config_; }

protected:
    // Registers and active copies, then the register print.
    void decodeRegisters() override;
    bool isEnabled() const override { return dpf::filterRuns(config_.isp_dpf_mode); }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    dpf::Inputs wiredInputs() const;

    std::array<const Image*, kInputCount> inputs_{};
    dpf::Config config_;
};

}  // namespace algmod
