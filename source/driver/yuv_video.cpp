// The YUV video, a frame at a time.
#include "driver/yuv_video.h"

#include "driver/shared/tuning_values.h"
#include "vpp_core/output/output_file.h"

namespace {

// Holds the one video output of the run and mirrors its stream in yuvVideoFile, where null means
// that no share can be appended. After a successful append the caller either keeps the share,
// which moves the whole mark, or cuts back to that mark.
OutputFile yuvVideoOutput;

}  // namespace

void openYuvVideo(const std::string& name) {
    closeOutputStream(yuvVideoOutput, yuvVideoFile);
    yuvVideoOutput.open(name);
    yuvVideoFile = yuvVideoOutput.stream();
}

bool appendToYuvVideo(const std::vector<uint8_t>& share) {
    if (yuvVideoFile == nullptr) return false;
    const bool appended = yuvVideoOutput.appendPart(share.data(), share.size());
    // A failed append can close the output, so the shared pointer is cleared with it.
    if (!yuvVideoOutput.isOpen()) yuvVideoFile = nullptr;
    return appended;
}

bool yuvVideoWrittenDirectly() { return yuvVideoOutput.writtenDirectly(); }

void keepYuvVideoShare() { yuvVideoOutput.markWhole(); }

void cutYuvVideoShare() {
    yuvVideoOutput.cutToWhole();
    if (!yuvVideoOutput.isOpen()) yuvVideoFile = nullptr;
}

bool closeYuvVideo() { return closeOutputStream(yuvVideoOutput, yuvVideoFile); }

void discardYuvVideo() { discardOutputStream(yuvVideoOutput, yuvVideoFile); }
