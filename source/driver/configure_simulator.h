// Configuration of a run: loads the INI file and runs the section readers in their
// fixed order.
#pragma once

struct IspSim;

// One step of the configuration: a section reader, the dump-case opening or the
// calibration load. A non-zero status ends the configuration with that status.
struct ConfigStep {
    const char* name;
    int (*run)(IspSim& sim);
};

// Loads `fileName` into the configuration store and runs every configuration step in
// order. Returns 0, 10 for a null argument, or the first non-zero status of a step.
int configureSimulator(IspSim* sim, const char* fileName);
