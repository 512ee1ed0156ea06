// Video-stabilisation control (Avs): programs nothing in this system; checks the depths
// of its picture and hands it on unchanged.
#pragma once

#include <string>

#include "isp_core/common/idle_stage.h"

namespace algmod {

class IspAvs : public IdleStage {
public:
    IspAvs(const std::string& name, globalRegiVari* registers);

protected:
    void decodeRegisters() override {}
};

}  // namespace algmod
