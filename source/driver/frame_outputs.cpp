// The outputs of one frame, held until it completes.
#include "driver/frame_outputs.h"

#include <utility>

#include "driver/run_outputs.h"
#include "driver/section_readers.h"
#include "driver/shared/run_status.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/held_outputs.h"

namespace {

// Moved in and written from here: a 1920x1080 frame's 3 MB are never copied.
std::vector<uint8_t> videoShare;

}  // namespace

void beginFrameOutputs() {
    videoShare.clear();
    holdOutputNames();
}

void holdVideoShare(std::vector<uint8_t> share) { videoShare = std::move(share); }

int completeFrameOutputs() {
    const std::vector<uint8_t> share = std::move(videoShare);
    videoShare.clear();
    if (!share.empty() && !appendToYuvVideo(share)) {
        dropHeldOutputs();
        return kStatusOutputFailed;
    }
    return releaseHeldOutputs() ? 0 : kStatusOutputFailed;
}

void discardFrameOutputs() {
    videoShare.clear();
    discardFrameDumpFiles();
    discardRunWideFiles();
    dropHeldOutputs();
}
