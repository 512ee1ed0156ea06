// What sets one program of the tree apart from the other: the main of each program hands
// its profile to the shared driver (runSimulator), which reads every build difference
// from it and from nothing else.
//
// The current program's profile holds the driver's own tables unchanged; the earlier
// program's lists only what it replaces, by name, so a row added to the chain table or
// the reader order reaches both programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/config_catalogue.h"
#include "driver/pipeline_chain_table.h"

struct IspSim;
struct CalibSensorEntryRules;

// A stage of the Bayer chain built by another factory than the chain table's row of the
// same instance name.
struct ChainSlot {
    const char* name;
    decltype(StageRow::make) make;
};

// A configuration step run in the place of the step of the same name (applyConfiguration's
// order stays that of its table).
struct ReaderSlot {
    const char* name;
    int (*run)(IspSim& sim);
};

// Files of the whole run that a program writes besides the driver's own and that no
// stage of a frame owns (the demosaic's debug files): `names` are checked with the other
// outputs against the run's inputs; `create` runs once the run holds its directory and
// its configuration is read; `finish` (closing and naming them) or `discard` (a run
// that ends before its first frame) runs with the run's other outputs.
struct RunWideFiles {
    std::vector<std::string> names;
    void (*create)();
    void (*finish)();
    void (*discard)();
};

struct BuildProfile {
    const char* programName;
    // The catalogue's mark of the names only this program reads (CurrentOnly or
    // EarlierOnly): the configuration's names are checked against it.
    ConfigPrograms configNames;
    std::vector<ChainSlot> chainSlots;
    // HDR stitching of the exposures into the first exposure buffer (null: the first
    // exposure alone, widened).
    bool (*stitchExposures)(IspSim& sim);
    std::vector<ReaderSlot> readers;
    // Frame start: the DEFOG settings of the dynamic-range block and colour processing,
    // and the 2-D denoise weights for the frame's sigma.
    void (*applyDefog)(IspSim* sim);
    void (*programDenoise2dWeights)(IspSim* sim, double sigma);
    // Which children of the calibration file's "sensor" entry are known without being
    // read, and whether an unknown child ends the read.
    const CalibSensorEntryRules* sensorEntryRules;
    std::vector<RunWideFiles> runWideFiles;
};

// The profile of the program running; the current program's until a main hands over
// another.
const BuildProfile& activeBuildProfile();
void setActiveBuildProfile(const BuildProfile& profile);

// The current program's profile.
const BuildProfile& currentBuildProfile();

// The factory of chain row `row` under the active profile.
decltype(StageRow::make) chainFactory(const StageRow& row);

// The configuration step of name `name` under the active profile, `fallback` unless
// the profile substitutes it.
int (*configStep(const char* name, int (*fallback)(IspSim&)))(IspSim&);
