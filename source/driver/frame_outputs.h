// The outputs of one frame, finished together once the frame has completed: the files it
// writes keep their temporary names until then (held_outputs.h), the state files it
// removes stay, and its share of the YUV video waits in memory, so that a frame that
// fails leaves every output, a FIFO or a device included, as the frames before it left it.
#pragma once

#include <cstdint>
#include <vector>

// A frame starts: the files it closes from now on are held.
void beginFrameOutputs();

// The frame's share of the YUV video, written when the frame completes.
void holdVideoShare(std::vector<uint8_t> share);

// The frame has completed: its share of the video is written and flushed, then its
// removals are made and its files named. 0, or kStatusOutputFailed after the "error:"
// line of the output that failed (the frame's files not yet named are then removed).
int completeFrameOutputs();

// The frame failed: its held files and video share are dropped, its register log and
// input dump discarded, and so are the run-wide files it may have begun (the demosaic's
// debug files), so that nothing it wrote keeps a name.
void discardFrameOutputs();
