// Auto-focus measurement (AFM).
#include "isp_core/afm/src/default/afm.h"

#include "driver/shared/register_map.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

// Unlike Avs, this block supplies no text for unequal luma and chroma depths, and it asks for a
// grey output because it carries a Bayer picture.
const IdleBlock kAfmBlock = {
    {"===> Isp64Afm::initMain finished", "===> Isp64Afm::procMain finished", "", SizeLines::ImageSize,
     /*printRegistersOnConfigure=*/true},
    /*depthMismatch=*/nullptr,
    /*grayOutput=*/true,
};

}  // namespace

Isp64Afm::Isp64Afm(const std::string& name, globalRegiVari* registers) : IdleStage(name, registers, kAfmBlock) {}

void Isp64Afm::decodeRegisters() {
    afm_bayer_pat_ = bayerPatternCode();
    // Only bit 0 counts as the enable. The value is kept but not printed; printRegisters() logs
    // the pattern alone.
    afm_enable_ = static_cast<int>(registerBits(registerFile(), reg::ISP_AFM_CTRL) & 1u);
}

void Isp64Afm::printRegisters() {
    logger.print(LOG_INFO, "%s", logger.getName().c_str());
    logger.print(LOG_INFO, "afm_bayer_pat = 0x%x", afm_bayer_pat_);
}

}  // namespace algmod
