// Earlier Bayer tone mapping (instance "DrcBayer"): the current stage's class with the
// earlier frame processing, which decodes every WDR3 register field, programs itself and
// computes its own strength under wdr3CurveUpdate, and logs its registers.
#pragma once

#include <string>

#include "isp_core/drc_bayer/src/default/drc_bayer.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer_fields.h"

namespace algmod::v1 {

class IspDrcBayer : public algmod::IspDrcBayer {
public:
    IspDrcBayer(const std::string& name, globalRegiVari* registers);

    // Each enabled frame: its statistics and block curves, the statistics registers, and the
    // samples mapped through the previous enabled frame's curves (the first enabled frame
    // after a reset or a disabled frame passes the samples through, reduced to 12 bits).
    // Prints nothing to the console but the wrong-block-size lines.
    void procMain(Image* input) override;

    // With the register log open: the decoded parameters packed back into 0x3500-0x3604,
    // stored and logged ("0 %08x  %08x \n"); INFO lines at log level 7 or more.
    void printRegisters() override;

    const Wdr3StageParams& stageParameters() const { return stage_; }

private:
    void passDisabled(const Image& input, Image& output);
    void processEnabled(const Image& input, Image& output);

    Wdr3StageParams stage_;
};

}  // namespace algmod::v1
