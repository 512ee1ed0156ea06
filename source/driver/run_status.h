// Statuses with which a run of pipeline_sim ends (0 = success).
#pragma once

constexpr int kStatusMissingOptionValue = 2;  // "-pf" without a file: the process ends at once
constexpr int kStatusConfiguration = 10;      // configuration file missing, or a refused configuration
constexpr int kStatusUsage = 15;              // too few or too many arguments
constexpr int kStatusFatal = 6;               // a stage ended the frame with a FATAL message
constexpr int kStatusOutputFailed = 12;       // an output file could not be created or written
// Out of memory for the simulator context: kStatusOutOfMemory (5), driver/shared/sim_context.h.
