// The earlier program's build profile: the current one with its stage versions, readers,
// frame-start pieces, calibration sensor-entry rules and reset values.
#pragma once

struct BuildProfile;

namespace v1 {
const BuildProfile& earlierBuildProfile();
}  // namespace v1
