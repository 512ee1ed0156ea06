// The one rule for where an output may go, asked at the plan, at every open and at the
// commit.
#include "vpp_core/output/output_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "vpp_core/output/run_files.h"

namespace {

OutputRefusal refused(OutputRefusal::Kind kind) {
    OutputRefusal refusal;
    refusal.kind = kind;
    return refusal;
}

OutputRefusal cannotCreate(const std::string& path, int error) {
    OutputRefusal refusal = refused(OutputRefusal::Kind::kCannotCreate);
    refusal.path = path;
    refusal.error = error;
    return refusal;
}

// What the rule needs of a directory: where it is, and why no file can be created in it
// (0 when one can; a directory the run makes counts as one that can, at the plan).
struct DirectoryFacts {
    FilePlace place;
    int error = 0;
    bool sticky = false;
    uid_t owner = 0;
};

DirectoryFacts directoryFacts(const std::string& directory, OutputMoment moment) {
    DirectoryFacts facts;
    facts.place = placeOfName(directory);
    if (!facts.place.exists()) {
        const bool madeFirst = moment == OutputMoment::kPlan && plannedDirectoryAt(facts.place) >= 0;
        facts.error = madeFirst ? 0 : ENOENT;
        return facts;
    }
    if (!facts.place.directory) {
        facts.error = ENOTDIR;
        return facts;
    }
    facts.error = accessOfPlace(directory, W_OK | X_OK);
    struct stat info {};
    if (facts.error == 0 && stat(directory.c_str(), &info) == 0) {
        facts.sticky = (info.st_mode & S_ISVTX) != 0;
        facts.owner = info.st_uid;
    }
    return facts;
}

// Whether a sticky directory keeps this process from replacing the file `path` there:
// only the file's owner, the directory's owner or a privileged process may.
bool stickyKeepsOut(const DirectoryFacts& facts, const std::string& path) {
    if (!facts.sticky) return false;
    const uid_t self = geteuid();
    struct stat info {};
    if (self == 0 || facts.owner == self || lstat(path.c_str(), &info) != 0) return false;
    return info.st_uid != self;
}

// A component ".." steps out of the directory before it: that directory must be there, or
// be one the run makes. The name of the first that is neither, or "".
std::string missingDirectoryBeforeParent(const std::string& path) {
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 2)) {
        const bool component = (at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/');
        if (!component || at == 0) continue;
        std::string before = path.substr(0, at - 1);
        if (before.empty()) continue;  // "/..": the root's parent is the root
        const FilePlace place = placeOfName(before);
        if (place.directory && place.exists()) continue;
        if (!place.exists() && plannedDirectoryAt(place) >= 0) continue;
        return before;
    }
    return "";
}

// Whether the file `path` (links followed) may be created or replaced there: a log is
// written in place (a file there must be writable), any other output is created beside its
// name and renamed over it.
OutputRefusal directoryRefusal(const PlannedOutput& output, const std::string& path, const FilePlace& place,
                               OutputMoment moment) {
    const std::string outside = missingDirectoryBeforeParent(path);
    if (!outside.empty()) return cannotCreate(outside, ENOENT);
    const std::string directory = directoryOf(path);
    const DirectoryFacts facts = directoryFacts(directory, moment);
    if (output.kind.writtenInPlace && place.exists()) {
        if (const int error = accessOfPlace(path, W_OK)) return cannotCreate(path, error);
    } else {
        if (facts.error != 0) return cannotCreate(directory, facts.error);
        if (place.exists() && stickyKeepsOut(facts, path)) return cannotCreate(path, EPERM);
    }
    if (static_cast<long>(fileNameOf(path).size()) > longestNameIn(facts.place, directory))
        return cannotCreate(path, ENAMETOOLONG);
    return OutputRefusal();
}

// Another output's file at `place` that entry `entry` may not share, at the plan only one
// planned before it.
PlaceHolder otherOutputAt(size_t entry, const FilePlace& place, OutputMoment moment) {
    const size_t before = moment == OutputMoment::kPlan ? entry : plannedOutputs().size();
    PlaceHolder holder = outputAt(place, before);
    if (!holder.found() && place.known && !place.exists()) {
        // A file still to come: the pattern its name is one of, in its directory.
        FilePlace directory = place;
        const size_t slash = place.rest.rfind('/');
        directory.rest = slash == std::string::npos ? "" : place.rest.substr(0, slash);
        const std::string file = slash == std::string::npos ? place.rest : place.rest.substr(slash + 1);
        const long pattern = patternEntryAt({directory, file}, before);
        if (pattern >= 0) {
            holder.entry = pattern;
            holder.name = plannedOutputs()[static_cast<size_t>(pattern)].shownName();
        }
    }
    if (!holder.found()) return holder;
    return outputsMayShare(static_cast<size_t>(holder.entry), entry) ? PlaceHolder() : holder;
}

// The rule for what any name or descriptor reaches: `place`.
OutputRefusal placeRefusal(size_t entry, const FilePlace& place, OutputMoment moment) {
    const PlannedOutput& output = plannedOutputs()[entry];
    OutputRefusal refusal;
    refusal.input = runInputAt(place);
    if (!refusal.input.empty()) {
        refusal.kind = OutputRefusal::Kind::kInput;
        return refusal;
    }
    refusal.stream = consoleStreamAt(place);
    if (refusal.stream >= 0 && !output.kind.writtenInPlace) {
        refusal.kind = OutputRefusal::Kind::kConsole;
        return refusal;
    }
    refusal.other = otherOutputAt(entry, place, moment);
    if (refusal.other.found()) {
        refusal.kind = OutputRefusal::Kind::kOtherOutput;
        return refusal;
    }
    refusal.directory = plannedDirectoryAt(place);
    if (refusal.directory >= 0) {
        refusal.kind = OutputRefusal::Kind::kPlannedDirectory;
        return refusal;
    }
    return OutputRefusal();
}

}  // namespace

bool outputsMayShare(size_t a, size_t b) {
    const PlannedOutput& first = plannedOutputs()[a];
    const PlannedOutput& second = plannedOutputs()[b];
    if (a == b || (first.kind.writtenInPlace && second.kind.writtenInPlace)) return true;
    return first.kind == second.kind && first.name == second.name && first.pattern == second.pattern &&
           first.suffix == second.suffix;
}

OutputPlace outputPlaceOf(const std::string& name) {
    OutputPlace where;
    where.target = resolveOutputTarget(name);
    if (where.target.kind == OutputTarget::Kind::kDescriptor)
        where.place = placeOfDescriptor(where.target.descriptor);
    else if (where.target.kind != OutputTarget::Kind::kUnresolved)
        where.place = placeOfName(where.target.path);
    return where;
}

OutputRefusal outputRefusal(size_t entry, const std::string& name, const OutputPlace& where, OutputMoment moment) {
    if (name.empty()) return refused(OutputRefusal::Kind::kNoName);
    if (isDescriptorOfTheRun(where.target)) return refused(OutputRefusal::Kind::kDescriptorOfRun);
    if (where.target.kind == OutputTarget::Kind::kUnresolved) return cannotCreate(name, where.target.error);
    if (OutputRefusal refusal = placeRefusal(entry, where.place, moment)) return refusal;
    if (where.place.directory) return cannotCreate(name, EISDIR);
    if (where.target.kind != OutputTarget::Kind::kRegularFile) return OutputRefusal();
    return directoryRefusal(plannedOutputs()[entry], where.target.path, where.place, moment);
}

OutputRefusal openedOutputRefusal(size_t entry, const std::string& name, int fd) {
    const FilePlace place = placeOfDescriptor(fd);
    if (OutputRefusal refusal = placeRefusal(entry, place, OutputMoment::kOpen)) return refusal;
    if (place.directory) return cannotCreate(name, EISDIR);
    return OutputRefusal();
}

OutputRefusal plannedDirectoryRefusal(const std::string& directory) {
    std::string trimmed = directory;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const FilePlace place = placeOfName(trimmed);
    if (place.exists()) {
        if (!place.directory) return cannotCreate(trimmed, ENOTDIR);
        if (const int error = accessOfPlace(trimmed, W_OK | X_OK)) return cannotCreate(trimmed, error);
        return OutputRefusal();
    }
    // A name that is there and leads nowhere (a link to nothing) cannot be made a directory.
    struct stat info {};
    if (lstat(trimmed.c_str(), &info) == 0) return cannotCreate(trimmed, EEXIST);
    const std::string outside = missingDirectoryBeforeParent(trimmed);
    if (!outside.empty()) return cannotCreate(outside, ENOENT);
    const std::string parent = directoryOf(trimmed);
    const DirectoryFacts facts = directoryFacts(parent, OutputMoment::kPlan);
    if (facts.error != 0) return cannotCreate(parent, facts.error);
    if (static_cast<long>(fileNameOf(trimmed).size()) > longestNameIn(facts.place, parent))
        return cannotCreate(trimmed, ENAMETOOLONG);
    return OutputRefusal();
}

std::string describedHolder(const PlaceHolder& holder) {
    const PlannedOutput& output = plannedOutputs()[static_cast<size_t>(holder.entry)];
    return std::string("the ") + output.kind.name + " " + holder.name + " of " + output.owner;
}

std::string refusalText(const OutputRefusal& refusal, const std::string& name) {
    using Kind = OutputRefusal::Kind;
    switch (refusal.kind) {
        case Kind::kNone: return "";
        case Kind::kNoName: return "it has no name";
        case Kind::kDescriptorOfRun: return "it names a descriptor the run opens itself";
        case Kind::kInput: return "it is an input of this run";
        case Kind::kConsole: return std::string("it is the file ") + consoleStreamName(refusal.stream) + " writes to";
        case Kind::kOtherOutput:
            return "it is the file of " + describedHolder(refusal.other) +
                   (refusal.other.beingWritten ? ", still being written" : "");
        case Kind::kPlannedDirectory: {
            const PlannedDirectory& directory = plannedDirectories()[static_cast<size_t>(refusal.directory)];
            return "it is the directory " + directory.name + " of " + directory.owner;
        }
        case Kind::kCannotCreate:
            return refusal.path == name ? std::strerror(refusal.error)
                                        : refusal.path + ": " + std::strerror(refusal.error);
    }
    return "";
}
