// The outputs of one frame, committed together once the frame has completed: the files it
// writes keep their temporary names until then (held_outputs.h), the state files it
// removes stay, and its share of the YUV video waits in memory, so that a frame that
// fails leaves every output, a FIFO or a device included, as the frames before it left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A frame starts: the files it closes from now on are held.
void beginFrameOutputs();

// The frame's share of the YUV video, written when the frame completes.
void holdVideoShare(std::vector<uint8_t> share);

// The frame `unit` ("frame 3") has completed: its commit. First every held file's final
// name is checked, with nothing named. Then, in a naming window that no signal cuts
// (ending_signals.h), the video share is appended (before the window when the video is a
// FIFO or a device, written directly), the files take their names and the removals are
// made, and the share becomes one of the video's completed frames. 0, or
// kStatusOutputFailed after the "error:" line of what failed; discardFrameOutputs then
// takes back the rest of the frame. A removal that failed is reported and counted as an
// output failure, the frame complete.
int completeFrameOutputs(const std::string& unit);

// The frame failed: its held files are dropped and its video share taken back, its
// register log and input dump discarded, and so are the run-wide files it may have begun
// (the demosaic's debug files), so that nothing it wrote keeps a name.
void discardFrameOutputs();
