// Lens-shading correction (Lsc, isp_lsc_ctrl 0x2200 .. isp_lsc_status 0x2268, gain grids
// behind the data ports 0x2214-0x2220).
#pragma once

#include <memory>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/lsc/src/default/lsc_registers.h"

namespace algmod {

// Multiplies every Bayer sample by the gain of its colour, interpolated over 16 x 16 sectors
// from a 17 x 17 grid, and keeps the applied gains in a second image (16-bit gray), which
// the defect-pixel stage reads.
class IspLsc4 : public IspStage {
public:
    IspLsc4(const std::string& name, globalRegiVari* registers);

    void procMain(Image* input) override;
    void configureForImage(int imageNumber) override;
    void printRegisters() override;

    // The gain image of the last frame ((gain x 4) & 0xFFC0, 0x4000 = 1.0); exists from
    // initMain to releaseMain.
    Image* getGainImage() const { return gainImage_.get(); }
    const lsc::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.enabled(); }
    void checkInputFormat(const ImageInfo& info) override;
    void createOwnedImages(const ImageInfo& outputFormat) override;
    void releaseOwnedImages() override { gainImage_.reset(); }
    void compute(const Image& input, Image& output) override;

private:
    lsc::Config config_;
    std::unique_ptr<Image> gainImage_;
};

}  // namespace algmod
