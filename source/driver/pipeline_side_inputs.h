// Pipeline assembly: the second inputs of the stages, wired after the chain is initialised
// and before the frame is pushed (each a borrowed image of another stage).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vpp_core/image.h"
#include "vpp_core/processing_module.h"

// One second input: image `image` of stage `source` goes to input `slot` of `receiver`.
struct SideInputRow {
    const char* receiver;
    int slot;
    const char* source;
    // The source's image that is handed over; null while the source's block offers none
    // (a stand-in has no gain, line or grey images).
    const Image* (*image)(ProcessingModule& source);
    void (*attach)(ProcessingModule& receiver, int slot, const Image* image);
};

const std::vector<SideInputRow>& sideInputRows();

// Wires every row; `stageNamed` finds a stage of the frame by instance name ("dataReader"
// included) and returns null for a name the frame does not have. Returns the rows it
// could not wire (a name not found), which is a fault of the tables.
std::vector<std::string> wireSideInputs(const std::function<ProcessingModule*(const std::string&)>& stageNamed);
