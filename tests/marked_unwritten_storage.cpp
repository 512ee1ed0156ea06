// Linked into every test executable: storage taken unwritten holds the marker (see
// vpp_core/unwritten_growth.h), in the test and in the programs it starts, so a stage that
// leaves a sample of an output it declares it writes whole changes its test's result.
#include <cstdlib>

#include "vpp_core/unwritten_growth.h"

namespace {

const bool kMarked = [] {
    setenv("PIPELINE_SIM_MARK_UNWRITTEN", "1", 1);
    unwritten_growth::setMarkerByte(unwritten_growth::kMarkerByte);
    return true;
}();

}  // namespace
