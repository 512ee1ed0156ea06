// The OpenMP team of a run.
#include "driver/thread_team.h"

#include <omp.h>

#include <cstdlib>

void adaptTeamToLoad() {
    if (std::getenv("OMP_DYNAMIC") == nullptr) omp_set_dynamic(1);
}
