// The OpenMP team of a run.
#include "driver/thread_team.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>

int teamForLoad(int wanted, int cores, double load) {
    const int busy = load > 0.0 ? static_cast<int>(std::min(load + 0.5, 1e6)) : 0;
    return std::max(1, std::min(wanted, cores - busy));
}

void adaptTeamToLoad() {
    if (std::getenv("OMP_DYNAMIC") != nullptr) return;
    double load[1] = {0.0};
    if (getloadavg(load, 1) != 1) return;
    omp_set_num_threads(teamForLoad(omp_get_max_threads(), omp_get_num_procs(), load[0]));
}
