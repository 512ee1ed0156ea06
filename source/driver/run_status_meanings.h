// The statuses a run of either program ends with, and what each means: the one table
// the help text prints.
#pragma once

#include <vector>

struct RunStatusMeaning {
    int status;
    const char* meaning;
    const char* statusText = nullptr;  // printed in place of the number when a rule gives the status
};

// In ascending order of status.
const std::vector<RunStatusMeaning>& runStatusMeanings();
