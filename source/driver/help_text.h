// The text of "-h" / "--help": the command line, what a run writes, where the
// configuration reference is, and the exit statuses.
#pragma once

#include <string>

std::string helpText(const char* programName);
