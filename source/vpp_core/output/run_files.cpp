// The run's inputs, by place and the names they were read by, and the plan of its outputs:
// its entries, the opens it lets through and the console it knows.
#include "vpp_core/output/run_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vpp_core/output/output_places.h"

namespace {

// Each input's names by its place, the first one used in messages.
using RunInputs = std::map<FilePlace, std::vector<std::string>, PlaceOrder>;

// The plan, with its outputs indexed by name for the opens: names exactly, patterns by
// their text before the size and after it.
struct Plan {
    // In the order planned; a position here is the entry number that both indexes below and every
    // caller use, so entries are only appended.
    std::vector<PlannedOutput> outputs;
    std::vector<PlannedDirectory> directories;
    std::unordered_map<std::string, size_t> byName;
    // First part, then text after the size, then the entry number.
    PatternIndex byPattern;
};

// Never destroyed: an output discarded by a static destructor at exit may still ask.
RunInputs& runInputs() {
    static auto* inputs = new RunInputs;
    return *inputs;
}

// Made on first use and left undestroyed, for the same reason as the inputs.
Plan& plan() {
    static auto* made = new Plan;
    return *made;
}

// Lower case only: "1f" passes, "1F" and an empty text do not.
bool isHexText(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Splits `text`, what follows a pattern's first part, into a size "<w>x<h>" and what
// follows it (`after`).
bool splitAtSize(const std::string& text, std::string& after) {
    // For "780x438.yuv" the scan stops at the dot, giving the size "780x438" and `after` ".yuv".
    // The scan takes every character a size may hold, so a suffix has to start with some other
    // character to be told apart from it.
    const size_t end = text.find_first_not_of("0123456789abcdefx");
    // Nothing follows the size, so no suffix can be compared.
    if (end == std::string::npos) return false;
    const std::string size = text.substr(0, end);
    const size_t x = size.find('x');
    // Both sides of the first "x" must be plain hexadecimal: "x438" fails on its empty width,
    // "10x20x30" on the second "x" left in its height.
    if (x == std::string::npos || !isHexText(size.substr(0, x)) || !isHexText(size.substr(x + 1))) return false;
    after = text.substr(end);
    return true;
}

// The plan's entry for `name`: its own, or the pattern it is a name of; -1 when none.
long entryNamed(const Plan& made, const std::string& name) {
    // An exact name wins over a pattern that would also match it.
    const auto named = made.byName.find(name);
    return named != made.byName.end() ? static_cast<long>(named->second) : patternEntryOf(made.byPattern, name);
}

}  // namespace

std::string runInputAt(const FilePlace& place) {
    if (!place.exists() || place.keepsNothing) return "";
    const auto found = runInputs().find(place);
    if (found == runInputs().end()) return "";
    // One name still leading here is enough, but the first registered is returned: with "a"
    // removed and its link-mate "b" still in place, the answer is "a".
    for (const std::string& name : found->second) {
        if (samePlace(placeOfName(name), place)) return found->second.front();
    }
    return "";
}

bool patternStandsFor(const std::string& prefix, const std::string& suffix, const std::string& name) {
    std::string after;
    return name.compare(0, prefix.size(), prefix) == 0 && splitAtSize(name.substr(prefix.size()), after) &&
           after == suffix;
}

long patternEntryOf(const PatternIndex& patterns, const std::string& name) {
    // Several first parts can begin one name, so a failed one does not end the search:
    // "in_10x20.yuv" fits "in_" with size 10x20 and "in_1" with size 0x20. When both hold ".yuv",
    // "in_" wins, being earlier in the map's order.
    for (const auto& [prefix, suffixes] : patterns) {
        std::string after;
        if (name.compare(0, prefix.size(), prefix) != 0 || !splitAtSize(name.substr(prefix.size()), after)) continue;
        const auto found = suffixes.find(after);
        if (found != suffixes.end()) return static_cast<long>(found->second);
    }
    return -1;
}

bool registerRunInput(const std::string& name) {
    const FilePlace place = placeOfName(name);
    if (!place.exists() || place.keepsNothing) return false;
    // The first registration creates the list; later names go behind it, which keeps the front one
    // for messages.
    runInputs()[place].push_back(name);
    return true;
}

std::string runInputNamedBy(const std::string& path) {
    if (runInputs().empty()) return "";
    return runInputAt(placeOfName(path));
}

std::string runInputOfDescriptor(int fd) {
    if (runInputs().empty()) return "";
    return runInputAt(placeOfDescriptor(fd));
}

void clearRunFiles() {
    runInputs().clear();
    // Assigned in place: a reference from plannedOutputs() stays valid but now shows an empty
    // list, and entry numbers taken earlier mean nothing.
    plan() = Plan();
    clearOutputPlaces();
}

bool operator==(const OutputKind& a, const OutputKind& b) {
    // Compares the text, as equal names may sit at different addresses; neither name may be null.
    return a.writtenInPlace == b.writtenInPlace && std::strcmp(a.name, b.name) == 0;
}

bool operator!=(const OutputKind& a, const OutputKind& b) { return !(a == b); }

std::string PlannedOutput::shownName() const { return pattern ? name + "<w>x<h>" + suffix : name; }

void planRunOutput(OutputKind kind, const std::string& name, const std::string& owner) {
    // The count before the append is the new entry's number. A name planned twice keeps its first
    // entry in the index, while both stay in the list for the check to see.
    plan().byName.emplace(name, plan().outputs.size());
    PlannedOutput& output = plan().outputs.emplace_back();
    output.kind = kind;
    output.name = name;
    output.owner = owner;
    indexPlannedOutput(plan().outputs.size() - 1);
}

void planRunOutputPattern(OutputKind kind, const std::string& prefix, const std::string& suffix,
                          const std::string& owner) {
    // As with names, a repeated pair of first part and suffix keeps its first entry here.
    plan().byPattern[prefix].emplace(suffix, plan().outputs.size());
    PlannedOutput& output = plan().outputs.emplace_back();
    output.kind = kind;
    output.name = prefix;
    output.owner = owner;
    output.pattern = true;
    output.suffix = suffix;
    indexPlannedOutput(plan().outputs.size() - 1);
}

void planRunDirectory(const std::string& name, const std::string& owner) {
    plan().directories.push_back({name, owner});
    indexPlannedDirectory(placeOfName(name), plan().directories.size() - 1);
}

const std::vector<PlannedOutput>& plannedOutputs() { return plan().outputs; }

const std::vector<PlannedDirectory>& plannedDirectories() { return plan().directories; }

size_t plannedOutputCount() { return plan().outputs.size(); }

long plannedEntryOf(const std::string& name) { return entryNamed(plan(), name); }

std::string describedOutput(const std::string& name) {
    const long entry = entryNamed(plan(), name);
    // An unplanned name still gives a usable message text.
    if (entry < 0) return name;
    const PlannedOutput& output = plan().outputs[static_cast<size_t>(entry)];
    return std::string(output.kind.name) + " " + name + " of " + output.owner;
}

const char* unplannedOutputRefusal(long entry, bool log) {
    if (entry < 0) return "internal error: the run did not plan this output";
    // A non-negative entry is used as an index unchecked, so it must come from the current plan.
    if (plan().outputs[static_cast<size_t>(entry)].kind.writtenInPlace != log)
        return log ? "internal error: the run planned this output as no log"
                   : "internal error: the run planned this output as a log";
    return nullptr;
}

ConsolePlaces consolePlaces() { return {placeOfDescriptor(STDOUT_FILENO), placeOfDescriptor(STDERR_FILENO)}; }

int consoleStreamAt(const FilePlace& place, const ConsolePlaces& console) {
    // Standard output is asked first, so it is the answer when both streams write to one file, as
    // after "2>&1".
    if (samePlace(place, console.output)) return STDOUT_FILENO;
    return samePlace(place, console.error) ? STDERR_FILENO : -1;
}

int consoleStreamAt(const FilePlace& place) { return consoleStreamAt(place, consolePlaces()); }

// Anything but STDERR_FILENO, -1 included, reads as standard output, so callers rule out -1 first.
const char* consoleStreamName(int stream) { return stream == STDERR_FILENO ? "standard error" : "standard output"; }
