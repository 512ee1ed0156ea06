// Edge enhancement (instance "EDGE_ENHANCEMENT", ISP_EdgeEnhancement_CTRL/Y_GAIN/UV_GAIN
// 0x3900-0x3908, active copies 0x390C-0x3914): contrast and saturation curves, luma detail
// boost by edge strength and chroma damping on edges, on the 10-bit RGB picture.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement_kernel.h"

namespace algmod {

// What one frame runs with: from the [EDGE_ENHANCEMENT] values (driver mode, every run)
// or, without a driver, from the active registers.
struct EdgeEnhancementSettings {
    int32_t enable = 0;
    ee::Params params;
    float contrast = 1.0f;    // EE_contrast, printed with the curve
    float saturation = 1.0f;  // EE_saturation, printed with the curve
    float sensorGain = 0.0f;  // eeSensorGain, printed only
};

class IspEdgeEnhancement : public IspStage {
public:
    IspEdgeEnhancement(const std::string& name, globalRegiVari* registers);

    // The common set-up, but the finished line goes to the console, not the logger.
    void initMain(ImageInfo& info) override;
    // With the register log open: recomposes the three programmed words from the frame's
    // parameters, stores them into 0x3900-0x3908 and logs them.
    void printRegisters() override;
    // No per-image section: the values are taken again.
    void configureForImage(int imageNumber) override;
    const EdgeEnhancementSettings& settings() const { return settings_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return settings_.enable != 0; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

    // The two steps an earlier version of the block does differently:
    // the contrast and saturation curves of the frame (from EE_contrast, EE_saturation,
    // EE_saturation_dark), and the console set-up lines before the pixel processing
    // (gain, strength, both curves, then printRegisters with the register log open).
    virtual void takeCurves(EdgeEnhancementSettings& settings) const;
    virtual void printSetUp();
    // Pieces of the set-up lines both versions print.
    void printGainAndStrength();
    void printRegistersToOpenLog();

private:

    uint32_t activeCtrl_ = 0;
    uint32_t activeYGain_ = 0;
    uint32_t activeUvGain_ = 0;
    EdgeEnhancementSettings settings_;
};

}  // namespace algmod
