// pipeline_sim_v1: the earlier program, the shared driver run with the earlier profile.
#include <unistd.h>

#include <cstdio>

#include "driver/console_pause.h"
#include "driver/run_simulator.h"
#include "driver_v1/v1_build_profile.h"

int main(int argc, char* argv[]) {
    const int status = runSimulator(v1::earlierBuildProfile(), argc, argv);
    if (status != 0) {
        std::printf("\n-----------------Run simulator failed!-----------------\n\n");
        std::fflush(stdout);
        pauseForKey(STDIN_FILENO);
    }
    return processExitStatus(status);
}
