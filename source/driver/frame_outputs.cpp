// The outputs of one frame, held until it completes, and its commit.
#include "driver/frame_outputs.h"

#include <utility>

#include "driver/run_outputs.h"
#include "driver/shared/run_status.h"
#include "driver/shared/sim_context.h"
#include "driver/yuv_video.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/output/held_outputs.h"

namespace {

// Moved in and written from here: a 1920x1080 frame's 3 MB are never copied.
std::vector<uint8_t> videoShare;

}  // namespace

void beginFrameOutputs() {
    videoShare.clear();
    holdOutputNames();
}

void holdVideoShare(std::vector<uint8_t> share) { videoShare = std::move(share); }

int completeFrameOutputs(const std::string& unit) {
    const std::vector<uint8_t> share = std::move(videoShare);
    videoShare.clear();
    if (!checkHeldOutputs()) return kStatusOutputFailed;
    // A share written to a FIFO or a device may wait on its reader, which no signal should
    // wait for; one written to the video's temporary file is part of the frame's naming.
    const bool waitsOnReader = yuvVideoWrittenDirectly();
    if (!share.empty() && waitsOnReader && !appendToYuvVideo(share)) return kStatusOutputFailed;
    const NamingWindow window;
    if (!share.empty() && !waitsOnReader && !appendToYuvVideo(share)) return kStatusOutputFailed;
    if (!nameHeldOutputs(unit)) return kStatusOutputFailed;
    keepYuvVideoShare();
    return 0;
}

void discardFrameOutputs() {
    videoShare.clear();
    cutYuvVideoShare();
    discardFrameDumpFiles();
    discardRunWideFiles();
    dropHeldOutputs();
}
