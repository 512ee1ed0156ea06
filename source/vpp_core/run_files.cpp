// The run's inputs, by device and inode and the names they were read by, and its planned
// outputs.
#include "vpp_core/run_files.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "vpp_core/output_target.h"

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// Never destroyed: an output discarded by a static destructor at exit may still ask.
// Each input's names, the first one used in messages.
std::map<FileIdentity, std::vector<std::string>>& runInputs() {
    static auto* inputs = new std::map<FileIdentity, std::vector<std::string>>;
    return *inputs;
}

std::vector<PlannedOutput>& plannedOutputs() {
    static auto* outputs = new std::vector<PlannedOutput>;
    return *outputs;
}

bool identityOf(const std::string& name, FileIdentity& identity) {
    struct stat info {};
    if (name.empty() || stat(name.c_str(), &info) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// The input that has `identity`, while one of its names still leads to it: a file whose
// names were all removed or replaced is no input any more, and a new file that happens to
// get its freed inode is not one either.
std::string inputWithIdentity(const FileIdentity& identity) {
    const auto found = runInputs().find(identity);
    if (found == runInputs().end()) return "";
    for (const std::string& name : found->second) {
        FileIdentity now;
        if (identityOf(name, now) && now == identity) return found->second.front();
    }
    return "";
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where an output's bytes land, comparable between outputs: an existing regular file by
// its identity, a file still to be created by its place from the root with its directory
// resolved ("./a", "d/../a" and "a" are one place). Devices, FIFOs and descriptors are
// written as they are and share nothing (`regular` false).
struct OutputPlace {
    bool regular = false;
    bool exists = false;
    FileIdentity identity;
    std::string path;
};

OutputPlace placeOf(const std::string& name) {
    OutputPlace place;
    const OutputTarget target = resolveOutputTarget(name);
    if (target.kind != OutputTarget::Kind::kRegularFile) return place;
    place.regular = true;
    place.exists = identityOf(target.path, place.identity);
    if (place.exists) return place;
    place.path = target.path;
    char directory[PATH_MAX];
    if (realpath(directoryOf(target.path).c_str(), directory) != nullptr)
        place.path = std::string(directory) + "/" + target.path.substr(target.path.rfind('/') + 1);
    return place;
}

}  // namespace

void registerRunInput(const std::string& name) {
    FileIdentity identity;
    if (!identityOf(name, identity)) return;
    runInputs()[identity].push_back(name);
}

std::string runInputNamedBy(const std::string& path) {
    FileIdentity identity;
    if (runInputs().empty() || !identityOf(path, identity)) return "";
    return inputWithIdentity(identity);
}

std::string runInputOfDescriptor(int fd) {
    struct stat info {};
    if (runInputs().empty() || fstat(fd, &info) != 0) return "";
    return inputWithIdentity({info.st_dev, info.st_ino});
}

void clearRunFiles() {
    runInputs().clear();
    plannedOutputs().clear();
}

void planRunOutput(const std::string& name, const std::string& kind, const std::string& owner) {
    if (!name.empty()) plannedOutputs().push_back({name, kind, owner});
}

RunFileClash findRunFileClash() {
    RunFileClash clash;
    // The first output planned at each file: a later one of another kind clashes with it.
    std::map<FileIdentity, size_t> byIdentity;
    std::map<std::string, size_t> byPath;
    const std::vector<PlannedOutput>& outputs = plannedOutputs();
    for (size_t k = 0; k < outputs.size(); ++k) {
        clash.input = runInputNamedBy(outputs[k].name);
        const OutputPlace place = placeOf(outputs[k].name);
        size_t first = k;
        if (place.regular && place.exists) first = byIdentity.emplace(place.identity, k).first->second;
        if (place.regular && !place.exists) first = byPath.emplace(place.path, k).first->second;
        if (clash.input.empty() && outputs[first].kind == outputs[k].kind) continue;
        clash.found = true;
        clash.output = outputs[k];
        if (clash.input.empty()) clash.other = outputs[first];
        return clash;
    }
    return clash;
}

std::string logWrittenAt(const std::string& name) {
    FileIdentity identity;
    bool known = false;
    for (const PlannedOutput& output : plannedOutputs()) {
        if (output.kind != "log") continue;
        if (!known && !identityOf(name, identity)) return "";
        known = true;
        FileIdentity log;
        if (identityOf(output.name, log) && log == identity) return output.owner;
    }
    return "";
}

bool outputsMeet(const std::string& a, const std::string& b) {
    const OutputPlace first = placeOf(a);
    const OutputPlace second = placeOf(b);
    if (!first.regular || !second.regular || first.exists != second.exists) return false;
    return first.exists ? first.identity == second.identity : first.path == second.path;
}
