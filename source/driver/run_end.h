// The end of a run once its frames are over: the calibration released, then every output
// of the run finished, or discarded when the run failed before it completed a frame.
#pragma once

// `status` is the run's (0 or its failure), `completedFrames` the frames that completed:
// a run that fails before completing one leaves every file it found as it was.
void endRun(int status, int completedFrames);
