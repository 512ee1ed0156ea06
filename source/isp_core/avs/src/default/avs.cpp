// Video-stabilisation control (Avs).
#include "isp_core/avs/src/default/avs.h"

namespace algmod {
namespace {

// The second entry is the message for a picture whose luma and chroma depths differ. The output is
// not forced to grey, so the picture keeps its format.
const IdleBlock kAvsBlock = {
    {"===> IspAvs::initMain finished", "===> IspAvs::procMain finished", "", SizeLines::InputOutput},
    "bitrange luma and chroma not equal",
    /*grayOutput=*/false,
};

}  // namespace

IspAvs::IspAvs(const std::string& name, globalRegiVari* registers) : IdleStage(name, registers, kAvsBlock) {}

}  // namespace algmod
