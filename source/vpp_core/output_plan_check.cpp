// The check of the plan of outputs: every output compared, in the order planned, with what
// it could meet, each directory looked at once.
#include "vpp_core/output_plan_check.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vpp_core/file_place.h"
#include "vpp_core/output_target.h"

namespace {

// Two outputs may share a file when both are logs (they write one stream) or when they
// are one output planned twice (a record written again replaces itself).
bool mayShare(const PlannedOutput& a, const PlannedOutput& b) {
    if (a.kind == OutputKind::kLog && b.kind == OutputKind::kLog) return true;
    return a.kind == b.kind && a.name == b.name && a.pattern == b.pattern && a.suffix == b.suffix;
}

std::string withReason(const std::string& name, int error) { return name + ": " + std::strerror(error); }

bool isPlannedDirectory(const FilePlace& place) {
    for (const PlannedDirectory& planned : plannedDirectories()) {
        if (samePlace(placeOfName(planned.name), place)) return true;
    }
    return false;
}

// Why the run cannot create files in `directory`, "" when it can (a directory the run
// makes itself is one it can create files in: its own check is its parent's). Asked of the
// place the name leads to, so "case/.." is the working directory even before case/ is made.
std::string directoryProblem(const std::string& directory) {
    const FilePlace place = placeOfName(directory);
    if (!place.exists()) return place.known && isPlannedDirectory(place) ? "" : withReason(directory, ENOENT);
    if (!place.directory) return withReason(directory, ENOTDIR);
    if (const int error = accessOfPlace(directory, W_OK | X_OK)) return withReason(directory, error);
    return "";
}

// A planned directory that exists must take files; one that does not, its parent must
// let the run make it (one level).
std::string plannedDirectoryProblem(const std::string& directory) {
    if (placeOfName(directory).exists()) return directoryProblem(directory);
    std::string trimmed = directory;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return directoryProblem(directoryOf(trimmed));
}

// Where an output's file sits for the patterns: its directory's place and its file name.
using DirectoryEntry = std::pair<FilePlace, std::string>;
struct DirectoryEntryOrder {
    bool operator()(const DirectoryEntry& a, const DirectoryEntry& b) const {
        if (placeBefore(a.first, b.first)) return true;
        if (placeBefore(b.first, a.first)) return false;
        return a.second < b.second;
    }
};

// Walks the plan in order, keeping what each later output is compared with.
class PlanCheck {
public:
    explicit PlanCheck(size_t first) : first_(first), console_(consolePlaces()) {}

    PlanFault run() {
        const std::vector<PlannedOutput>& outputs = plannedOutputs();
        for (size_t k = 0; k < outputs.size(); ++k) {
            fault_ = PlanFault();
            fault_.output = outputs[k];
            if (outputs[k].pattern)
                checkPattern(k);
            else
                checkName(k);
            if (fault_.kind != PlanFault::Kind::kNone && k >= first_) return fault_;
        }
        return existingPatternNameFault();
    }

    PlanFault directoryFault() const {
        for (const PlannedDirectory& directory : plannedDirectories()) {
            const std::string problem = plannedDirectoryProblem(directory.name);
            if (problem.empty()) continue;
            PlanFault fault;
            fault.kind = PlanFault::Kind::kDirectory;
            fault.output.name = directory.name;
            fault.output.owner = directory.owner;
            fault.reason = problem;
            return fault;
        }
        return PlanFault();
    }

private:
    // What the check needs of a directory many outputs share, looked up once.
    struct DirectoryFacts {
        FilePlace place;
        std::string problem;  // why no file can be created there, "" when one can
    };
    const DirectoryFacts& directoryFacts(const std::string& directory) {
        auto found = directories_.find(directory);
        if (found == directories_.end())
            found = directories_.emplace(directory, DirectoryFacts{placeOfName(directory), directoryProblem(directory)})
                        .first;
        return found->second;
    }

    DirectoryEntry directoryEntryOf(const std::string& path) {
        return {directoryFacts(directoryOf(path)).place, fileNameOf(path)};
    }

    // Why the regular file `path` (links followed) cannot be written, "" when it can: a
    // log is written in place (the file, when there, must be writable), any other output
    // is created beside it and renamed over it (its directory must be writable).
    std::string creationProblem(const std::string& path, bool inPlace) {
        if (inPlace && placeOfName(path).exists()) {
            if (const int error = accessOfPlace(path, W_OK)) return withReason(path, error);
            return "";
        }
        return directoryFacts(directoryOf(path)).problem;
    }

    void refuse(PlanFault::Kind kind) {
        if (fault_.kind == PlanFault::Kind::kNone) fault_.kind = kind;
    }

    void meet(size_t earlier, size_t k) {
        const std::vector<PlannedOutput>& outputs = plannedOutputs();
        if (mayShare(outputs[earlier], outputs[k])) return;
        fault_.other = outputs[earlier];
        refuse(PlanFault::Kind::kSharedFile);
    }

    void checkName(size_t k) {
        const PlannedOutput& output = plannedOutputs()[k];
        if (output.name.empty()) return refuse(PlanFault::Kind::kNoName);
        const OutputTarget target = resolveOutputTarget(output.name);
        if (isDescriptorOfTheRun(target)) return refuse(PlanFault::Kind::kDescriptorOfRun);
        if (target.kind == OutputTarget::Kind::kUnresolved) {
            fault_.reason = withReason(output.name, target.error);
            return refuse(PlanFault::Kind::kCannotCreate);
        }
        const FilePlace place = target.kind == OutputTarget::Kind::kDescriptor ? placeOfDescriptor(target.descriptor)
                                                                                : placeOfName(target.path);
        fault_.input = runInputAt(place);
        if (!fault_.input.empty()) return refuse(PlanFault::Kind::kInput);
        fault_.stream = consoleStreamAt(place, console_);
        if (fault_.stream >= 0 && output.kind != OutputKind::kLog) return refuse(PlanFault::Kind::kConsole);
        if (place.known && !place.keepsNothing) {
            const auto placed = byPlace_.emplace(place, k);
            if (!placed.second) meet(placed.first->second, k);
        }
        if (place.directory) {
            fault_.reason = withReason(output.name, EISDIR);
            return refuse(PlanFault::Kind::kCannotCreate);
        }
        if (target.kind != OutputTarget::Kind::kRegularFile) return;
        const DirectoryEntry entry = directoryEntryOf(target.path);
        byEntry_.emplace(entry, k);
        meetPatterns(entry, k);
        fault_.reason = creationProblem(target.path, output.kind == OutputKind::kLog);
        if (!fault_.reason.empty()) refuse(PlanFault::Kind::kCannotCreate);
    }

    // The names already in the patterns' directories that a pattern stands for: one that is
    // a link or a second name of another output's file, or of an input, meets it there.
    PlanFault existingPatternNameFault() {
        const std::vector<PlannedOutput>& outputs = plannedOutputs();
        std::map<FilePlace, size_t, PlaceOrder> existing;  // the first pattern output at each file
        for (const auto& [place, directory] : patternDirectoryNames_) {
            for (const std::string& name : entriesOf(directory)) {
                const long matched = patternEntryOf(patterns_[place], name);
                if (matched < 0) continue;
                const size_t k = static_cast<size_t>(matched);
                fault_ = PlanFault();
                fault_.output = outputs[k];
                const std::string path = directory == "." ? name : directory + "/" + name;
                const FilePlace reached = placeOfName(path);
                fault_.input = runInputAt(reached);
                if (!fault_.input.empty()) {
                    refuse(PlanFault::Kind::kInput);
                } else if (reached.exists()) {
                    const auto named = byPlace_.find(reached);
                    if (named != byPlace_.end()) meet(named->second, k);
                    const auto first = existing.emplace(reached, k);
                    if (!first.second) meet(first.first->second, k);
                } else if (reached.known && reached.rest.find('/') == std::string::npos) {
                    // A link to a file still to come: the name it leads to, in its directory.
                    FilePlace directoryPlace = reached;
                    directoryPlace.rest.clear();
                    const DirectoryEntry entry{directoryPlace, reached.rest};
                    const auto named = byEntry_.find(entry);
                    if (named != byEntry_.end()) meet(named->second, k);
                    meetPatterns(entry, k);
                }
                if (fault_.kind != PlanFault::Kind::kNone && k >= first_) return fault_;
            }
        }
        return PlanFault();
    }

    static std::vector<std::string> entriesOf(const std::string& directory) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(directory.c_str())) {
            while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    // An output named exactly against the patterns planned in its directory.
    void meetPatterns(const DirectoryEntry& entry, size_t k) {
        const auto directory = patterns_.find(entry.first);
        if (directory == patterns_.end()) return;
        const long matched = patternEntryOf(directory->second, entry.second);
        if (matched >= 0) meet(static_cast<size_t>(matched), k);
    }

    void checkPattern(size_t k) {
        const PlannedOutput& output = plannedOutputs()[k];
        const std::string directory = directoryOf(output.name);
        const std::string prefix = fileNameOf(output.name);
        const FilePlace place = directoryFacts(directory).place;
        const auto matches = [&](const std::string& name) { return patternStandsFor(prefix, output.suffix, name); };
        // The outputs planned by name in that directory that start as the pattern does, in
        // order (the files already there, inputs included, are looked at once every output is
        // planned: existingPatternNameFault).
        const auto startsThePattern = [&](const DirectoryEntry& entry) {
            return samePlace(entry.first, place) && entry.second.compare(0, prefix.size(), prefix) == 0;
        };
        for (auto it = byEntry_.lower_bound({place, prefix}); it != byEntry_.end() && startsThePattern(it->first);
             ++it) {
            if (matches(it->first.second)) meet(it->second, k);
        }
        patternDirectoryNames_.emplace(place, directory);
        auto& samePrefix = patterns_[place][prefix];
        const auto planned = samePrefix.emplace(output.suffix, k);
        if (!planned.second) meet(planned.first->second, k);
        fault_.reason = directoryFacts(directory).problem;
        if (!fault_.reason.empty()) refuse(PlanFault::Kind::kCannotCreate);
    }

    size_t first_;
    ConsolePlaces console_;
    std::unordered_map<std::string, DirectoryFacts> directories_;
    PlanFault fault_;
    std::map<FilePlace, size_t, PlaceOrder> byPlace_;
    std::map<DirectoryEntry, size_t, DirectoryEntryOrder> byEntry_;
    std::map<FilePlace, PatternIndex, PlaceOrder> patterns_;
    std::map<FilePlace, std::string, PlaceOrder> patternDirectoryNames_;  // a name of each, as planned
};

}  // namespace

PlanFault findPlanFault(size_t first) {
    PlanCheck check(first);
    // A directory the run cannot make is named, with the key that names it, before the
    // files it would hold.
    if (first == 0) {
        const PlanFault directory = check.directoryFault();
        if (directory.kind != PlanFault::Kind::kNone) return directory;
    }
    return check.run();
}
