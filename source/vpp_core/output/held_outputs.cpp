// Final names held back until a frame completes: the held files and removals, their check
// and their naming.
#include "vpp_core/output/held_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "vpp_core/output/file_place.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/output/run_files.h"
#include "vpp_core/output/temporary_files.h"

namespace {

struct HeldFile {
    std::string temporary;
    std::string target;
    std::string path;
    int entry;
};

// What waits for the naming. At exit whatever still waits is removed, never named: a
// run that ends inside a frame leaves that frame's files out.
class HeldOutputs {
public:
    ~HeldOutputs() { drop(); }

    void drop() {
        for (HeldFile& file : files) {
            unlink(file.temporary.c_str());
            forgetUnfinishedOutput(file.entry);
        }
        files.clear();
        removals.clear();
        held = false;
    }

    // Why `files[k]` cannot take its final name, or "" when it can: its temporary file must
    // still be there, and the rule let its final name through, the frame's other files
    // (`taken`: the place of each final name asked of so far) included.
    std::string refusalOf(size_t k, std::map<FilePlace, size_t, PlaceOrder>& taken) const {
        const HeldFile& file = files[k];
        const FilePlace place = placeOfName(file.target);
        const std::string refusal = finalNameRefusal(file.path, file.temporary, file.target, place);
        if (!refusal.empty()) return refusal;
        if (!place.known || place.keepsNothing) return "";
        const auto first = taken.emplace(place, k);
        const HeldFile& other = files[first.first->second];
        if (first.second || other.path == file.path) return "";
        return "it is the file of the " + describedOutput(other.path);
    }

    // Whether a held file takes `path` as its name: its removal is then not made.
    bool named(const std::string& path) const {
        return std::any_of(files.begin(), files.end(),
                           [&](const HeldFile& file) { return file.path == path || file.target == path; });
    }

    std::mutex lock;  // outputs may be closed on any thread
    bool held = false;
    std::vector<HeldFile> files;
    std::vector<std::string> removals;
};

HeldOutputs heldOutputs;

// Removes `path`: a missing file is no error, one that stays is reported with `afterwards`
// (what the run did all the same) and counted as an output failure.
void removeReportingFailure(const std::string& path, const std::string& afterwards) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return;
    reportRemovalFailure(path, (std::strerror(errno) + afterwards).c_str());
}

// ", "-separated names of `files[0]` .. `files[count - 1]`.
std::string namesOf(const std::vector<HeldFile>& files, size_t count) {
    std::string names;
    for (size_t k = 0; k < count; ++k) names += (k == 0 ? "" : ", ") + files[k].path;
    return names;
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

void holdFinishedOutput(const std::string& temporary, const std::string& target, const std::string& path, int entry) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    heldOutputs.files.push_back({temporary, target, path, entry});
}

void removeOutputFile(const std::string& path) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    if (heldOutputs.held)
        heldOutputs.removals.push_back(path);
    else
        removeReportingFailure(path, "");
}

bool removalHeld(const std::string& path) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    const std::vector<std::string>& removals = heldOutputs.removals;
    return std::find(removals.begin(), removals.end(), path) != removals.end();
}

bool checkHeldOutputs() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    std::map<FilePlace, size_t, PlaceOrder> taken;
    for (size_t k = 0; k < heldOutputs.files.size(); ++k) {
        const std::string refusal = heldOutputs.refusalOf(k, taken);
        if (!refusal.empty()) {
            reportOutputFailure(heldOutputs.files[k].path, refusal.c_str());
            return false;
        }
    }
    return true;
}

bool nameHeldOutputs(const std::string& unit) {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    std::vector<HeldFile>& files = heldOutputs.files;
    for (size_t k = 0; k < files.size(); ++k) {
        const int refused = moveIntoPlace(files[k].temporary, files[k].target);
        if (refused != 0) {
            std::string reason = namingFailureText(refused);
            if (k > 0)
                reason += "; " + unit + " is incomplete: " + namesOf(files, k) +
                          (k == 1 ? " took its name before it" : " took their names before it");
            reportOutputFailure(files[k].path, reason.c_str());
            files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(k));
            heldOutputs.drop();
            return false;
        }
        forgetUnfinishedOutput(files[k].entry);
    }
    const std::string afterwards = "; " + unit + " is complete, and the file stays as it was";
    for (const std::string& path : heldOutputs.removals) {
        if (!heldOutputs.named(path)) removeReportingFailure(path, afterwards);
    }
    files.clear();
    heldOutputs.drop();
    return true;
}

void dropHeldOutputs() {
    const std::lock_guard<std::mutex> guard(heldOutputs.lock);
    heldOutputs.drop();
}
