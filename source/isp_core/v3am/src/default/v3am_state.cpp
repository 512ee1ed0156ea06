// 3A firmware simulation (3AM): the process-wide state record.
#include "isp_core/v3am/src/default/v3am_state.h"

namespace v3am {

ProcessState& processState() {
    static ProcessState state;
    return state;
}

void resetProcessState() { processState() = ProcessState{}; }

}  // namespace v3am
