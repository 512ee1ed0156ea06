// The check of the plan of outputs: every entry asked of the one rule, in the order
// planned, and indexed by its place for the entries after it.
#include "vpp_core/output/output_plan_check.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "vpp_core/output/file_place.h"
#include "vpp_core/output/output_places.h"
#include "vpp_core/output/output_target.h"

namespace {

std::string withReason(const std::string& name, int error) { return name + ": " + std::strerror(error); }

PlanFault faultOf(const OutputRefusal& refusal, const PlannedOutput& output) {
    using Kind = OutputRefusal::Kind;
    PlanFault fault;
    fault.output = output;
    switch (refusal.kind) {
        case Kind::kNone: break;
        case Kind::kNoName: fault.kind = PlanFault::Kind::kNoName; break;
        case Kind::kDescriptorOfRun: fault.kind = PlanFault::Kind::kDescriptorOfRun; break;
        case Kind::kInput:
            fault.kind = PlanFault::Kind::kInput;
            fault.input = refusal.input;
            break;
        case Kind::kConsole:
            fault.kind = PlanFault::Kind::kConsole;
            fault.stream = refusal.stream;
            break;
        case Kind::kOtherOutput:
            fault.kind = PlanFault::Kind::kSharedFile;
            fault.other = plannedOutputs()[static_cast<size_t>(refusal.other.entry)];
            break;
        case Kind::kPlannedDirectory: {
            const PlannedDirectory& directory = plannedDirectories()[static_cast<size_t>(refusal.directory)];
            fault.kind = PlanFault::Kind::kDirectory;
            fault.other = output;
            fault.output = PlannedOutput();
            fault.output.name = directory.name;
            fault.output.owner = directory.owner;
            break;
        }
        case Kind::kCannotCreate:
            fault.kind = PlanFault::Kind::kCannotCreate;
            fault.reason = withReason(refusal.path, refusal.error);
            break;
    }
    return fault;
}

// Entry `k` by name.
OutputRefusal checkName(size_t k) {
    const PlannedOutput& output = plannedOutputs()[k];
    if (output.name.empty()) return outputRefusal(k, output.name, OutputPlace(), OutputMoment::kPlan);
    return outputRefusal(k, output.name, outputPlaceOf(output.name), OutputMoment::kPlan);
}

// A pattern entry: the outputs planned by name before it that are one of its names, a
// pattern planned before it that stands for its names, and its directory.
OutputRefusal checkPattern(size_t k) {
    const PlannedOutput& output = plannedOutputs()[k];
    const std::string directory = directoryOf(output.name);
    const std::string prefix = fileNameOf(output.name);
    const FilePlace place = placeOfName(directory);
    OutputRefusal refusal;
    for (const auto& [file, entry] : plannedNamesStartingWith(place, prefix)) {
        if (entry >= k || !patternStandsFor(prefix, output.suffix, file) || outputsMayShare(entry, k)) continue;
        refusal.kind = OutputRefusal::Kind::kOtherOutput;
        refusal.other.entry = static_cast<long>(entry);
        refusal.other.name = plannedOutputs()[entry].name;
        break;
    }
    if (refusal.kind != OutputRefusal::Kind::kOtherOutput) {
        // Another pattern of the same names, met at a name they both stand for.
        FilePlace at = place;
        const std::string sample = prefix + "1x1" + output.suffix;
        at.rest = at.rest.empty() ? sample : at.rest + "/" + sample;
        at.directory = false;
        at.keepsNothing = false;
        OutputPlace where;
        where.target.kind = OutputTarget::Kind::kRegularFile;
        where.target.path = directory == "." ? sample : directory + "/" + sample;
        where.place = at;
        refusal = outputRefusal(k, where.target.path, where, OutputMoment::kPlan);
        if (refusal.kind != OutputRefusal::Kind::kOtherOutput && refusal.kind != OutputRefusal::Kind::kCannotCreate)
            refusal = OutputRefusal();
        if (refusal.kind == OutputRefusal::Kind::kCannotCreate && refusal.error == ENAMETOOLONG)
            refusal = OutputRefusal();  // the size's digits are not known yet
    }
    return refusal;
}

// The names already in the patterns' directories that a pattern stands for, each asked of
// the rule as that pattern's output; the first refused.
PlanFault existingPatternNameFault() {
    for (const auto& [place, directory] : patternDirectories()) {
        DIR* dir = opendir(directory.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
        for (const std::string& name : names) {
            const long matched = patternEntryAt({place, name}, plannedOutputs().size());
            if (matched < 0) continue;
            const size_t k = static_cast<size_t>(matched);
            const std::string path = directory == "." ? name : directory + "/" + name;
            const OutputPlace where = outputPlaceOf(path);
            // Met with every entry, planned before the pattern or after it.
            const OutputRefusal refusal = outputRefusal(k, path, where, OutputMoment::kCommit);
            indexExistingPatternName(where.place, k, path);
            if (refusal) return faultOf(refusal, plannedOutputs()[k]);
        }
    }
    return PlanFault();
}

// Standard output and error are outputs too: neither may be on an input.
PlanFault consoleFault() {
    const ConsolePlaces console = consolePlaces();
    for (const auto& [stream, place] : {std::make_pair(STDOUT_FILENO, console.output),
                                        std::make_pair(STDERR_FILENO, console.error)}) {
        PlanFault fault;
        fault.input = runInputAt(place);
        if (fault.input.empty()) continue;
        fault.kind = PlanFault::Kind::kConsoleOnInput;
        fault.stream = stream;
        return fault;
    }
    return PlanFault();
}

PlanFault directoryFault() {
    const std::vector<PlannedDirectory>& directories = plannedDirectories();
    for (const PlannedDirectory& directory : directories) {
        const OutputRefusal refusal = plannedDirectoryRefusal(directory.name);
        if (!refusal) continue;
        PlanFault fault;
        fault.kind = PlanFault::Kind::kDirectory;
        fault.output.name = directory.name;
        fault.output.owner = directory.owner;
        fault.reason = withReason(refusal.path, refusal.error);
        return fault;
    }
    return PlanFault();
}

}  // namespace

PlanFault findPlanFault(size_t first) {
    // A directory that cannot be made is named before the outputs planned in it.
    if (first == 0) {
        const PlanFault fault = directoryFault();
        if (fault.kind != PlanFault::Kind::kNone) return fault;
    }
    const std::vector<PlannedOutput>& outputs = plannedOutputs();
    for (size_t k = checkedEntryCount(); k < outputs.size(); ++k) {
        const OutputRefusal refusal = outputs[k].pattern ? checkPattern(k) : checkName(k);
        setCheckedEntryCount(k + 1);
        if (refusal && k >= first) return faultOf(refusal, outputs[k]);
    }
    if (first > 0) return PlanFault();
    PlanFault fault = existingPatternNameFault();
    if (fault.kind == PlanFault::Kind::kNone) fault = consoleFault();
    return fault;
}
