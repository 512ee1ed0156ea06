// The OpenMP team of a run.
#pragma once

// Unless the environment sets OMP_DYNAMIC, shrinks the team at start-up to the cores the
// one-minute load average leaves free (at least one). Every stage writes the same bytes for
// any team, and a team larger than the free cores waits at the end of every row loop for a
// member the system has put aside: on a loaded machine eight threads would run slower than
// one. (The runtime's own dynamic teams follow the fifteen-minute average, too slowly.)
void adaptTeamToLoad();

// The team for `wanted` threads on `cores` cores under the load average `load`.
int teamForLoad(int wanted, int cores, double load);
