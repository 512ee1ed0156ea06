// Edge enhancement of the earlier build (instance "EDGE_ENHANCEMENT", 0x3900-0x3914): no
// curves, a shorter set-up print.
#include "isp_core/edge_enhancement/src/v1/edge_enhancement.h"

namespace algmod::v1 {
namespace {

// The curves under which the lookups change nothing: the contrast knots on the line
// y = x (16 per knot) and a saturation factor of 1.0 (1024) everywhere.
ee::Curve identityContrast() {
    ee::Curve c{};
    for (int b = 0; b < ee::kCurvePointCount; ++b) c[b] = 16 * b;
    return c;
}

ee::Curve unitSaturation() {
    ee::Curve c{};
    c.fill(1024);
    return c;
}

}  // namespace

IspEdgeEnhancement::IspEdgeEnhancement(const std::string& name, globalRegiVari* registers)
    : algmod::IspEdgeEnhancement(name, registers) {}

void IspEdgeEnhancement::takeCurves(EdgeEnhancementSettings& settings) const {
    settings.params.contrast = identityContrast();
    settings.params.saturation = unitSaturation();
}

void IspEdgeEnhancement::printSetUp() {
    printGainAndStrength();
    printRegistersToOpenLog();
}

}  // namespace algmod::v1
