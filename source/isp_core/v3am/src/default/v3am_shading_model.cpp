// 3A firmware simulation (3AM): the lens-shading model.
#include "isp_core/v3am/src/default/v3am_shading_model.h"

#include <cmath>

namespace v3am {
namespace {

constexpr int kCentre = 8;
constexpr double kRadius = 11.32;  // about the distance from the centre to a corner

}  // namespace

ShadingModel buildShadingModel() {
    ShadingModel model{};
    for (int i = 0; i < kLightSources; ++i) {
        float strength = static_cast<float>(0.5 - (i / 6.0) * 0.3);
        for (int j = 0; j < kShadingChannels; ++j) {
            strength = static_cast<float>(strength + 0.01);
            for (int k = 0; k < kShadingGrid; ++k)
                for (int m = 0; m < kShadingGrid; ++m) {
                    const double radius = std::sqrt(static_cast<double>((k - kCentre) * (k - kCentre) +
                                                                        (m - kCentre) * (m - kCentre)));
                    model[i][j][k][m] = static_cast<float>(1.0 / (1.0 - (radius / kRadius) * strength));
                }
        }
    }
    return model;
}

}  // namespace v3am
