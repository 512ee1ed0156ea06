// 2-D denoise (instance "2DNR"): the stage shell both builds' filters share: the
// constructor with the stage's texts and the input format checks. Each build's filter
// derives from it and supplies its registers and its frame filter.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

class Denoise2dShell : public IspStage {
public:
    Denoise2dShell(const std::string& name, globalRegiVari* registers, OutputWrites outputWrites);

protected:
    // Equal luma and chroma depths of 8, 10, 12, 16 or 20 bits, one Bayer plane.
    void checkInputFormat(const ImageInfo& info) override;
};

}  // namespace algmod
