// How the OpenMP team waits for work.
#pragma once

// Unless the environment says how the team waits (OMP_WAIT_POLICY or GOMP_SPINCOUNT), starts
// the program again (the same `argv`) with OMP_WAIT_POLICY=passive: a thread that runs out of
// work then sleeps at once instead of spinning. On cores shared with other work, spinning
// threads take the time the working ones need, and a team of eight ran several times slower
// than one thread; when the cores are free, a sleeping thread costs only its wake-up at the
// next loop. The OpenMP runtime reads the setting once, when the program is loaded, hence
// the new start. Returns (and the run goes on as it is) when the setting is given or the
// new start fails.
void waitPassivelyUnlessTold(char* argv[]);
