// Edge enhancement of the earlier build (instance "EDGE_ENHANCEMENT", 0x3900-0x3914): the
// current block without contrast and saturation curves; luma and chroma go from the
// RGB-to-YCbCr conversion straight into the edge map and the detail boost.
#pragma once

#include <string>

#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"

namespace algmod::v1 {

class IspEdgeEnhancement : public algmod::IspEdgeEnhancement {
public:
    IspEdgeEnhancement(const std::string& name, globalRegiVari* registers);

protected:
    // Identity curves: C[b] = 16 b and Sat = 1024 make the lookups return Y, U and V
    // exactly, so the curve step leaves the picture as converted.
    void takeCurves(EdgeEnhancementSettings& settings) const override;
    // Gain and strength lines, then the register log; no curve lines.
    void printSetUp() override;
};

}  // namespace algmod::v1
