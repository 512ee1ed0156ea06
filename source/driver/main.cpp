// pipeline_sim: runs the simulator on the command line's configuration.
#include "driver/build_profile.h"
#include "driver/run_simulator.h"

int main(int argc, char* argv[]) { return runProgram(currentBuildProfile(), argc, argv); }
