// Weighted histogram (Hist64, 0x2E04-0x2ED0): its mode field stays 0 in this system, so
// the block measures nothing; it hands the picture on unchanged and writes its 32 bins as
// 0 with the histogram done bit.
#pragma once

#include <string>
#include <vector>

#include "isp_core/common/idle_stage.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

class Isp64Hist : public IdleStage {
public:
    Isp64Hist(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    // The picture its input selection names; kept, never read while the mode is 0.
    void setSecondInput(const Image* image) { secondInput_ = image; }

protected:
    void decodeRegisters() override;
    void writeResults() override;

private:
    std::vector<FieldLine> fields_;
    const Image* secondInput_ = nullptr;
};

}  // namespace algmod
