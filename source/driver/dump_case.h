// Dump case of a frame: the main-path memory-interface set-up (0x1200, 0x1300-0x1350) that
// the hardware reference needs, and on frame 0 the block list "feature_list.txt" of the
// hardware blocks enabled after configuration and the frame's own driver writes.
#pragma once

#include <string>

struct IspSim;
struct globalRegiVari;

// Writes the memory-interface set-up for a width x height frame, every write logged, and on
// frame index 0 the block list into the dump-case directory. Called every frame while the
// dump case is on.
void writeDumpCase(IspSim* sim, int width, int height, int frameIndex);

// The block list: one line per hardware block, its name, two tabs and 0 or 1, read from
// the registers as they are now.
std::string blockListText(const globalRegiVari& record);

extern const char* const kBlockListFileName;  // "feature_list.txt"

// Makes the dump case's directory `directory` (one level) when it is not there ("" is the
// working directory: nothing to make).
void makeCaseDirectory(const std::string& directory);
// Takes away the directory makeCaseDirectory made, when it is empty again: a run that ends
// before its first frame leaves nothing of its own, directories included.
void removeMadeCaseDirectory();
