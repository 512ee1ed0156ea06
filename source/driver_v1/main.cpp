// pipeline_sim_v1: the earlier program, the shared driver run with the earlier profile.
#include "driver/run_simulator.h"
#include "driver_v1/v1_build_profile.h"

int main(int argc, char* argv[]) { return runProgram(v1::earlierBuildProfile(), argc, argv); }
