// Why an output could not be opened, in the words its user needs: an existing FIFO that
// no process reads yet is named as such (the system's "No such device or address" says
// nothing about a reader); any other failure keeps the system's reason.
#pragma once

#include <string>

#include "vpp_core/output/output_target.h"

// The reason for the failed open of `found` with errno `error` (0 stands for EIO).
std::string outputOpenFailureReason(const OutputTarget& found, int error);
