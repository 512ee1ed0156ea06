// Ellipse white-balance measurement (AwbMeas64, 0x2C00-0x2D24): nothing programs the block
// (its enable, bit 0 of 0x2C00, stays 0), so it prints its fields and hands the picture on
// unchanged; it writes no result register and no status bit.
#pragma once

#include <string>
#include <vector>

#include "isp_core/common/idle_stage.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

class Isp64AwbMeas64 : public IdleStage {
public:
    Isp64AwbMeas64(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;

protected:
    void decodeRegisters() override;

private:
    std::vector<FieldLine> fields_;  // every decoded field, in register order
};

}  // namespace algmod
