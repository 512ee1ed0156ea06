// Pipeline assembly (runIspPipeline): one frame from the raw exposures through the Bayer
// chain and the main output path to the BMP picture, the YUV video and the memory dump.
#pragma once

#include <cstdint>
#include <vector>

class ProcessingModule;
struct IspSim;
struct globalRegiVari;

// The frame geometry and paths of the control registers, as the assembly reads them.
struct PipelineControl {
    uint32_t hdrMode = 0;      // ISP_SENSOR_CTRL bits 8-9 (3: HDR stitching)
    uint32_t outputPaths = 0;  // ISP_SENSOR_CTRL bits 12-14 (bit 0 of these: main path)
    uint32_t inputMode = 0;    // ISP_CTRL bits 1-3 (3: Bayer; the driver always sets it)
    int chainWidth = 0;        // ISP_OUT_H_SIZE_SHD bits 0-14, bit 0 cleared (Bayer input)
    int chainHeight = 0;       // ISP_OUT_V_SIZE_SHD bits 0-13
    bool mainPath() const { return (outputPaths & 1u) != 0; }
};
PipelineControl readPipelineControl(const globalRegiVari& record);

// Runs one frame on the context's buffers and record: builds every stage afresh, fills the
// chain buffer from the first exposure (or, in HDR mode 3, from the stitched exposures), runs the Bayer chain and, when the main path is
// selected, the main path; writes the frame's BMP picture "<outputname>_frame<N>_out0001.bmp"
// and, when the YUV video is requested and open, appends the frame to it; ends with the
// logging summary. Returns 0. A frame with an empty output window is skipped with one line
// (status 0). A frame that cannot run (an output window larger than the acquisition buffer,
// or a resize set-up the main-path resizer cannot run on it) gets an "error:" line and
// status 10; nothing of such a frame is built, processed or written. A frame whose raw
// input cannot be prepared (a failed stitch) ends with an "error:" line and status 10,
// before the chain runs.
int runIspPipeline(IspSim& sim);

// Called after the Bayer chain of every frame has run, with its stages in chain order
// (their images still alive: while an observer is set, no output image is let go early);
// null (the default) for none. Lets whole-run tests look at what each stage handed on.
using ChainObserver = void (*)(const std::vector<ProcessingModule*>& stages);
void setChainObserver(ChainObserver observer);

// Whether a stage's output image gives its storage back once its last reader has run
// (pipeline_image_release.h); on by default. Off keeps every image to the frame's end,
// for tests that compare both.
void setEarlyImageRelease(bool on);
