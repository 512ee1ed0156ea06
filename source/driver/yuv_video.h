// The YUV video: one output for the whole run that grows by one whole frame at each
// frame's end, so that it always holds the frames that completed and nothing of the others.
// A share that cannot be written is taken back, the run then ending with the video of the
// completed frames under its name; a signal that ends the run names it at that length too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates the video `name` (yuvVideoFile is its stream); a failure is reported and counted.
void openYuvVideo(const std::string& name);

// Appends a frame's share and flushes it, as the frame's files take their names. False
// when the video is not open, or, after the "error:" line, when the share could not be
// written: a video under its temporary name then holds the completed frames alone, one
// written directly (a FIFO, a device) is closed.
bool appendToYuvVideo(const std::vector<uint8_t>& share);
// Whether the video is written directly (a FIFO, a device), where a write may wait on a
// reader, rather than under a temporary name.
bool yuvVideoWrittenDirectly();
// The frame's files took their names: its share is one of the completed frames.
void keepYuvVideoShare();
// The frame failed after its share was appended: the share is taken back.
void cutYuvVideoShare();

// Closes the video, giving it its final name; false after the "error:" line.
bool closeYuvVideo();
// Closes it without naming it: a video already there keeps its bytes.
void discardYuvVideo();
