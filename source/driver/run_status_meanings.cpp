// The statuses of a run and their meanings.
#include "driver/run_status_meanings.h"

#include "driver/shared/run_status.h"

namespace {

const std::vector<RunStatusMeaning> kMeanings = {
    {0, "success: every output written completely"},
    // Not the program's own: the OpenMP runtime ends the process, with its own line.
    {1, "the OpenMP runtime could not start its threads and ended the process (its own \"libgomp:\" line)"},
    {kStatusMissingOptionValue, "-pf is the last of two or three arguments (no file name follows it)"},
    {kStatusOutOfMemory, "out of memory, or a frame that would not fit the address-space limit"},
    {kStatusFatal, "a stage stopped the frame with a FATAL message"},
    {kStatusConfiguration, "refused configuration, input or state file, an output the run cannot write as "
                           "planned (an input, another output's file, the console's file, no name, a missing or "
                           "read-only directory), or another run in the working directory"},
    {kStatusOutputFailed, "an output could not be created or written (standard output included)"},
    {kStatusCalibration, "calibration or control firmware failure"},
    {kStatusUsage, "usage error: fewer than two or more than three arguments (pipeline_sim -pf alone included)"},
    // Not the program's own either: the shell's status of a process a signal ended.
    {128, "ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 131 SIGQUIT, ...): unfinished outputs and "
          "the running frame's files are removed, completed frames' files, their video and the logs stay",
     "128+N"},
};

}  // namespace

const std::vector<RunStatusMeaning>& runStatusMeanings() { return kMeanings; }
