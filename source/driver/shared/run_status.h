// Statuses with which a run of pipeline_sim ends (0 = success). Each means one thing;
// the README's exit-status table lists them.
#pragma once

constexpr int kStatusMissingOptionValue = 2;  // "-pf" without a file: the process ends at once
constexpr int kStatusOutOfMemory = 5;         // memory for the context or a frame could not be had
constexpr int kStatusFatal = 6;               // a stage ended the frame with a FATAL message
constexpr int kStatusConfiguration = 10;      // refused configuration, input or state file, or a busy directory
constexpr int kStatusOutputFailed = 12;       // an output (standard output too) could not be created or written
constexpr int kStatusCalibration = 14;        // the calibration firmware failed (its own code in the message)
constexpr int kStatusUsage = 15;              // too few or too many arguments
