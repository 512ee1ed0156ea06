// Auto-exposure measurement (AEM, aem_conf 0x2600, window 0x2678-0x2684, means
// 0x2614-0x2674): 25 block means of the picture or of the Bayer side image for the
// exposure firmware; the picture passes unchanged.
#pragma once

#include <string>

#include "isp_core/aem/src/default/aem_kernel.h"
#include "isp_core/common/isp_stage.h"

namespace algmod {

class Isp64Aem : public IspStage {
public:
    Isp64Aem(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    // The grey image of the Bayer tone mapping, borrowed; set by the pipeline assembly.
    void setSideInput(const Image* image) { sideInput_ = image; }
    const Image* sideInput() const { return sideInput_; }
    const aem::Grid& grid() const { return grid_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void compute(const Image& input, Image& output) override;

private:
    // Whether the frame is measured; prints why not when it is not.
    bool measures(const ImageInfo& info) const;

    uint32_t conf_ = 0;
    aem::Grid grid_;
    const Image* sideInput_ = nullptr;
};

}  // namespace algmod
