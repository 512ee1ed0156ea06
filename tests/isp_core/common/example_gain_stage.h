// Example gain stage (registers 0x3F00-0x3F08): the smallest stage built on the skeleton,
// kept as the pattern the real stages follow. Gain in Q4.4 on every sample, a signed
// offset on the red positions, clip to the image depth, clip count in a result register.
#pragma once

#include <cstdint>

#include "isp_core/common/isp_stage.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

// Register addresses of the block.
constexpr uint32_t ISP_EXAMPLE_CTRL = 0x3F00;        // bit 0 enable, bits 4-5 mode (printed only)
constexpr uint32_t ISP_EXAMPLE_GAIN = 0x3F04;        // bits 0-7 gain Q4.4, bits 16-24 red offset (signed)
constexpr uint32_t ISP_EXAMPLE_CLIP_COUNT = 0x3F08;  // result: samples clipped in the last frame

// Decoded registers: one member per hardware field, named after it.
struct ExampleGainConfig {
    int32_t isp_example_enable = 0;
    int32_t isp_example_mode = 0;
    int32_t isp_example_gain = 16;  // Q4.4: 16 = 1.0
    int32_t isp_example_red_offset = 0;
};

// The field table: decodes, prints (prefix "m_cfg_") and names the per-image keys.
inline constexpr RegisterField<ExampleGainConfig> kExampleGainFields[] = {
    {"isp_example_enable", ISP_EXAMPLE_CTRL, 0, 1, false, &ExampleGainConfig::isp_example_enable, FieldFormat::Unsigned},
    {"isp_example_mode", ISP_EXAMPLE_CTRL, 4, 2, false, &ExampleGainConfig::isp_example_mode, FieldFormat::Hex},
    {"isp_example_gain", ISP_EXAMPLE_GAIN, 0, 8, false, &ExampleGainConfig::isp_example_gain, FieldFormat::Hex2},
    {"isp_example_red_offset", ISP_EXAMPLE_GAIN, 16, 9, true, &ExampleGainConfig::isp_example_red_offset,
     FieldFormat::Signed},
};

// The kernel, a pure function of the config and the planes: out = clip(round(in * gain / 16)
// + offset on red). Returns the number of clipped samples.
uint32_t applyExampleGain(const ExampleGainConfig& config, int patternCode, const ImageComponent& input,
                          ImageComponent& output);

class IspExampleGain : public IspStage {
public:
    IspExampleGain(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    void configureForImage(int imageNumber) override;
    const ExampleGainConfig& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.isp_example_enable != 0; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    ExampleGainConfig config_;
    int patternCode_ = 0;
};

}  // namespace algmod
