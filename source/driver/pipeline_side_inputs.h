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
    // The source's image for `slot` that is handed over; null when the source offers none.
    const Image* (*image)(ProcessingModule& source, int slot);
    void (*attach)(ProcessingModule& receiver, int slot, const Image* image);
};

const std::vector<SideInputRow>& sideInputRows();

// Wires every row; `stageNamed` finds a stage of the frame by instance name ("dataReader"
// included) and returns null for a name the frame does not have; `inputOf` gives the format
// of the image a stage receives down the chain (null: not known). A source image that is
// missing or smaller than the receiver's input is an ERROR line, and the receiver gets no
// image in that slot, so it never reads outside a plane. Returns the rows it could not
// wire (a name not found), which is a fault of the tables.
std::vector<std::string> wireSideInputs(const std::function<ProcessingModule*(const std::string&)>& stageNamed,
                                        const std::function<const ImageInfo*(const std::string&)>& inputOf = {});
