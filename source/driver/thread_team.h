// The OpenMP team of a run.
#pragma once

// Unless the environment sets OMP_DYNAMIC, lets the OpenMP runtime shrink the team when the
// machine is busy (it takes the cores the load average leaves free). Every stage writes the
// same bytes for any team, and a team larger than the free cores waits at the end of every
// row loop for a member the system has put aside: on a loaded machine eight threads would
// run slower than one.
void adaptTeamToLoad();
