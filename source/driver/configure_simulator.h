// Configuration of a run: loads the INI file's bytes and runs the section readers in
// their fixed order.
#pragma once

#include <string>

struct IspSim;

// One step of the configuration: a section reader, the dump-case opening or the
// calibration load. A non-zero status ends the configuration with that status.
struct ConfigStep {
    const char* name;
    int (*run)(IspSim& sim);
};

// Reads the configuration: loads `bytes`, the whole file `fileName` as the caller read and
// checked it, into the configuration store and names unknown sections and keys. Creates
// nothing. Returns 0, or 10 (a null name included).
int loadConfiguration(const char* fileName, const std::string& bytes);

// Configures the run from the loaded configuration of `fileName`: runs every
// configuration step in order (they create the run's video, report and dump case, which
// the run's output plan has checked before). Returns 0, 10 for a null argument, or the
// first non-zero status of a step.
int applyConfiguration(IspSim* sim, const char* fileName);
