// pipeline_sim: runs the simulator on the command line's configuration.
#include <unistd.h>

#include <cstdio>

#include "driver/console_pause.h"
#include "driver/run_simulator.h"
#include "vpp_core/output_file.h"

int main(int argc, char* argv[]) {
    removeUnfinishedOutputsOnInterrupt();
    const int status = runSimulator(argc, argv);
    if (status != 0) {
        std::printf("\n-----------------Run simulator failed!-----------------\n\n");
        std::fflush(stdout);
        pauseForKey(STDIN_FILENO);
    }
    return processExitStatus(status);
}
