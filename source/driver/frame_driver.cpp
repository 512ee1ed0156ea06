// Per-frame driver as the run loop calls it.
#include "driver/frame_driver.h"

#include "driver/frame_prepare.h"
#include "driver/frame_start.h"

int runFrameDriver(IspSim& context, int frameIndex) {
    if (const int status = prepareFrame(&context, frameIndex)) return status;
    return startFrame(&context, frameIndex);
}
