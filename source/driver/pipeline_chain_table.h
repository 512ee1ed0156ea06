// Pipeline assembly: the stages of one frame by instance name, in chain order: the Bayer
// chain after the data reader, and the main output path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vpp_core/processing_module.h"

struct globalRegiVari;

// One stage of a chain: its instance name (also its logger name and configuration
// section) and the factory that builds it for a frame.
struct StageRow {
    const char* name;
    std::unique_ptr<ProcessingModule> (*make)(const std::string& name, globalRegiVari* record);
};

// Instance name of the data reader that heads the Bayer chain.
constexpr const char* kDataReaderName = "dataReader";

// The Bayer chain, "Drc" to "Cproc"; the data reader heads it and the global NullModule
// ends it.
const std::vector<StageRow>& bayerChainRows();

// The main output path, "MRESIZE", "MCovRot", "MI_MP" (path 0); the main-path data
// writer ends it.
const std::vector<StageRow>& mainPathRows();
