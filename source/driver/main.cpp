// pipeline_sim: runs the simulator on the command line's configuration.
#include "driver/build_profile.h"
#include "driver/run_simulator.h"
#include "driver/thread_team.h"

int main(int argc, char* argv[]) {
    waitPassivelyUnlessTold(argv);
    return runProgram(currentBuildProfile(), argc, argv);
}
