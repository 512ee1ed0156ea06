// pipeline_sim: runs the simulator on the command line's configuration.
#include <unistd.h>

#include <cstdio>

#include "driver/build_profile.h"
#include "driver/console_pause.h"
#include "driver/run_simulator.h"

int main(int argc, char* argv[]) {
    const int status = runSimulator(currentBuildProfile(), argc, argv);
    if (status != 0) {
        std::printf("\n-----------------Run simulator failed!-----------------\n\n");
        std::fflush(stdout);
        pauseForKey(STDIN_FILENO);
    }
    return processExitStatus(status);
}
