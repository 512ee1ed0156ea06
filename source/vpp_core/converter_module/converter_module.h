// ConverterModule: adapts images to a target colour format, luma/chroma bit
// depth and frame/field layout through a short chain of conversion steps built
// at init; each step owns its output image.
//
// Targets come from the owner (set before init) and/or from the configuration
// section named after the instance: `format`, `interlaced`, `bits`,
// `lumaBits`, `chromaBits`.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "vpp_core/converter_module/conversion_function.h"
#include "vpp_core/processing_module.h"

class ConverterModule : public ProcessingModule {
public:
    static constexpr int kMaxSteps = 4;
    // The depths the `bits`, `lumaBits` and `chromaBits` keys are meant to take.
    static constexpr int kMinBits = 1;
    static constexpr int kMaxBits = 16;

    // With `skipConfig` the module reads no configuration section and leaves its
    // logger unconfigured.
    ConverterModule(const std::string& name, bool skipConfig);
    ~ConverterModule() override;

    // Targets an owner sets before init (configure may override them).
    void setTargetFormat(int format);
    void setTargetInterlaced(bool interlaced);
    void setTargetLumaBits(int bits);
    void setTargetChromaBits(int bits);

    // Colour format named like "P_COLOR_I422", "p420", "rgb", "gray" or "4:2:2
    // planar"; false for names it cannot place (411 among them). `ownName`, when given,
    // tells whether the name is one of the format's own names, in any case: its enumerator
    // ("P_COLOR_RGB") or its short name ("RGB"); a looser name ("rgb8", "4:2:2 planar") is
    // placed by its parts.
    static bool parseColorFormat(const std::string& name, int& format, bool* ownName = nullptr);

    void configure() override;
    void initMain(ImageInfo& info) override;
    void procMain(Image* image) override;
    void deinitMain() override { releaseMain(); }
    void releaseMain() override;

    int getStepCount() const { return stepCount_; }

private:
    void addStep(ImageInfo& info, int format, std::unique_ptr<ConversionFunction> step);
    bool addYuvFormatStep(ImageInfo& info, int targetFormat);
    void runChain(int depth);
    void readBitsKey(const char* key, bool luma, bool chroma);

    bool skipConfig_;
    bool formatSet_ = false;
    bool interlacedSet_ = false;
    bool lumaBitsSet_ = false;
    bool chromaBitsSet_ = false;
    int targetFormat_ = P_COLOR_DONT_CARE;
    bool targetInterlaced_ = false;
    int targetLumaBits_ = -1;
    int targetChromaBits_ = -1;

    ImageInfo inputInfo_;                                 // what the chain was built for
    std::array<Image*, kMaxSteps + 1> images_{};          // [0] borrowed input, [k] owned output of step k
    std::array<std::unique_ptr<ConversionFunction>, kMaxSteps + 1> steps_{};
    int stepCount_ = 0;
};
