// 3A firmware simulation (3AM): what the firmware keeps for the whole process.
#pragma once

#include "isp_core/v3am/src/default/v3am_firmware.h"
#include "isp_core/v3am/src/default/v3am_shading_model.h"

namespace v3am {

struct ProcessState {
    Gains previousGains{1.0f, 1.0f, 1.0f, 1.0f};  // r, gr, gb, b of the last white balance
    ShadingModel shadingModel{};                   // rebuilt by every firmware initialisation
};

// The one state record of the process.
ProcessState& processState();

// Back to the start of a process (tests).
void resetProcessState();

}  // namespace v3am
