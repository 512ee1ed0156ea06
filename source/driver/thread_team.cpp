// How the OpenMP team waits for work.
#include "driver/thread_team.h"

#include <unistd.h>

#include <cstdlib>

void waitPassivelyUnlessTold(char* argv[]) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
    execv("/proc/self/exe", argv);
    unsetenv("OMP_WAIT_POLICY");  // not started again: the run goes on with the runtime's default
}
