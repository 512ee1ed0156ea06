// The profile of the running program and the lookups the shared driver makes in it.
#include "driver/build_profile.h"

#include <cstring>


namespace {

const BuildProfile* activeProfile = nullptr;

}  // namespace

const BuildProfile& activeBuildProfile() { return activeProfile != nullptr ? *activeProfile : currentBuildProfile(); }

void setActiveBuildProfile(const BuildProfile& profile) { activeProfile = &profile; }

decltype(StageRow::make) chainFactory(const StageRow& row) {
    for (const ChainSlot& slot : activeBuildProfile().chainSlots) {
        if (std::strcmp(slot.name, row.name) == 0) return slot.make;
    }
    return row.make;
}

int (*configStep(const char* name, int (*fallback)(IspSim&)))(IspSim&) {
    for (const ReaderSlot& slot : activeBuildProfile().readers) {
        if (std::strcmp(slot.name, name) == 0) return slot.run;
    }
    return fallback;
}
