// Final names held back until a frame completes: the held files and removals.
#include "vpp_core/held_outputs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "vpp_core/output_file.h"
#include "vpp_core/run_files.h"

namespace {

struct HeldFile {
    std::string temporary;
    std::string target;
    std::string path;
    int slot;
};

// What waits for the release. At exit whatever still waits is removed, never named: a
// run that ends inside a frame leaves that frame's files out.
class HeldOutputs {
public:
    ~HeldOutputs() { drop(); }

    void drop() {
        for (HeldFile& file : files) {
            unlink(file.temporary.c_str());
            forgetUnfinishedOutput(file.slot);
        }
        files.clear();
        removals.clear();
        held = false;
    }

    std::mutex lock;  // outputs may be closed on any thread
    bool held = false;
    std::vector<HeldFile> files;
    std::vector<std::string> removals;
};

HeldOutputs heldOutputs;

// Gives `file` its final name; false after the "error:" line, the temporary file removed.
bool giveFinalName(HeldFile& file) {
    const char* refusal = moveIntoPlace(file.temporary, file.target);
    if (refusal != nullptr) {
        unlink(file.temporary.c_str());
        reportOutputFailure(file.path, refusal);
    }
    forgetUnfinishedOutput(file.slot);
    return refusal == nullptr;
}

}  // namespace

void holdOutputNames() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    heldOutputs.held = true;
}

bool outputNamesHeld() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    return heldOutputs.held;
}

void holdFinishedOutput(const std::string& temporary, const std::string& target, const std::string& path, int slot) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    heldOutputs.files.push_back({temporary, target, path, slot});
}

void removeOutputFile(const std::string& path) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    if (heldOutputs.held)
        heldOutputs.removals.push_back(path);
    else
        std::remove(path.c_str());
}

bool removalHeld(const std::string& path) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    const std::vector<std::string>& removals = heldOutputs.removals;
    return std::find(removals.begin(), removals.end(), path) != removals.end();
}

bool releaseHeldOutputs() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    for (const std::string& path : heldOutputs.removals) std::remove(path.c_str());
    heldOutputs.removals.clear();
    bool named = true;
    std::vector<HeldFile>& files = heldOutputs.files;
    size_t k = 0;
    while (named && k < files.size()) named = giveFinalName(files[k++]);
    files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(k));
    heldOutputs.drop();
    return named;
}

void dropHeldOutputs() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    heldOutputs.drop();
}
