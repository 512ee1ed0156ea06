// Chroma noise reduction (instance "Cnr", ISP_CTRL bit 17, cnr_threshold_c1/c2 0x0658-0x065C):
// the colour differences B - G and R - G at 12 bits take the median of their 3x3
// neighbourhood wherever it is flat; green passes unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

constexpr uint32_t CNR_THRESHOLD_C1 = 0x0658;
constexpr uint32_t CNR_THRESHOLD_C2 = 0x065C;

struct CnrConfig {
    int32_t cnr_enable = 0;
    int32_t cnr_threshold_c1 = 0;  // used for the B - G plane
    int32_t cnr_threshold_c2 = 0;  // used for the R - G plane
};

// Colour difference of one sample pair at 12 bits, with an offset of 4096 (1..8191).
constexpr int32_t cnrDifference(int32_t colour, int32_t green) { return (colour >> 4) - (green >> 4) + 4096; }

// The component filter: the border keeps its difference; inside, where the 3x3
// neighbourhood (each value >> 2) has |column-sum difference| + |row-sum difference|
// below `threshold`, the 3x3 median replaces it.
void cnrComponentFilter(const ImageComponent& difference, ImageComponent& out, int32_t threshold);

// Green back onto a filtered difference plane, in place: 12-bit value clipped to 0..4095, << 4.
void cnrAddGreen(ImageComponent& plane, const ImageComponent& green);

class Isp64Cnr : public IspStage {
public:
    Isp64Cnr(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const CnrConfig& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return config_.cnr_enable != 0; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    CnrConfig config_;
};

}  // namespace algmod
