// The index of the places of the run's outputs: maps keyed by place, each question a
// look-up, a hit checked against the names that reach it.
#include "vpp_core/output/output_places.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "vpp_core/output/output_target.h"

namespace {

// Sorts by the directory's place first and by file name within it, so the entries of one directory
// lie side by side in name order. plannedNamesStartingWith and indexMadeDirectory depend on this:
// they jump to a first key with lower_bound and stop at the first entry that no longer fits.
struct DirectoryEntryOrder {
    bool operator()(const DirectoryEntry& a, const DirectoryEntry& b) const {
        if (placeBefore(a.directory, b.directory)) return true;
        if (placeBefore(b.directory, a.directory)) return false;
        return a.file < b.file;
    }
};

// An entry of the plan at a place, with the name (links followed) it reached it by.
struct PlannedAt {
    // Index into plannedOutputs(), compared with the `before` limit in outputAt.
    size_t entry;
    std::string path;
};

// The patterns of one directory, with a name that reaches it.
struct PlannedPatterns {
    std::string directoryName;
    PatternIndex patterns;
};

// A file of the run, with the names that reach it while it is that output's.
struct RunFile {
    std::string name;
    std::string temporaryPath;
    std::string finalPath;
};

// The maps filled by emplace keep what was put at a key first, while runFiles is overwritten by
// the latest file. The mutex is not recursive, so no function here may call another that locks
// while it holds the lock.
struct Places {
    std::mutex lock;  // outputs open and take their names on any thread
    size_t checked = 0;
    std::map<FilePlace, PlannedAt, PlaceOrder> planned;
    std::map<DirectoryEntry, size_t, DirectoryEntryOrder> plannedEntries;
    std::map<FilePlace, PlannedPatterns, PlaceOrder> patterns;
    std::vector<std::pair<FilePlace, std::string>> patternDirectories;
    std::map<FilePlace, size_t, PlaceOrder> directories;
    std::map<FilePlace, RunFile, PlaceOrder> runFiles;
    // Keyed by device: the longest file name is asked once per file system and then remembered.
    std::map<dev_t, long> longestNames;
};

// Never destroyed: an output discarded by a static destructor at exit may still ask.
Places& places() {
    static auto* made = new Places;
    return *made;
}

// Places the name afresh on the file system, so the answer may change between calls. An empty path
// reaches nothing, which lets callers pass the fields of a record that was not found.
bool stillReaches(const std::string& path, const FilePlace& place) {
    return !path.empty() && samePlace(placeOfName(path), place);
}

}  // namespace

// Takes no lock itself, since each indexing function it calls does. A pattern is indexed by its
// directory alone, and a name that cannot be resolved is left out.
void indexPlannedOutput(size_t entry) {
    const PlannedOutput& output = plannedOutputs()[entry];
    if (output.name.empty()) return;
    if (output.pattern) {
        const std::string directory = directoryOf(output.name);
        indexPlannedPattern(placeOfName(directory), directory, entry);
        return;
    }
    const OutputTarget target = resolveOutputTarget(output.name);
    if (target.kind == OutputTarget::Kind::kUnresolved) return;
    if (target.kind == OutputTarget::Kind::kDescriptor) {
        indexPlannedPlace(placeOfDescriptor(target.descriptor), entry, output.name);
        return;
    }
    indexPlannedPlace(placeOfName(target.path), entry, target.path);
    // Only a regular file is also listed by directory and file name; a descriptor, a device or a
    // FIFO is known by its place alone.
    if (target.kind == OutputTarget::Kind::kRegularFile)
        indexPlannedEntry({placeOfName(directoryOf(target.path)), fileNameOf(target.path)}, entry);
}

size_t checkedEntryCount() {
    const std::lock_guard<std::mutex> guard(places().lock);
    return places().checked;
}

void setCheckedEntryCount(size_t count) {
    const std::lock_guard<std::mutex> guard(places().lock);
    places().checked = count;
}

void indexPlannedPlace(const FilePlace& place, size_t entry, const std::string& path) {
    // A file that keeps nothing, such as /dev/null, may take several outputs without one harming
    // another, so it never counts as held.
    if (!place.known || place.keepsNothing) return;
    const std::lock_guard<std::mutex> guard(places().lock);
    // The first entry indexed at a place stays. If entry 2 and then entry 5 lead to one file, the
    // place keeps 2, and outputAt(place, 5) finds it.
    places().planned.emplace(place, PlannedAt{entry, path});
}

void indexPlannedEntry(const DirectoryEntry& at, size_t entry) {
    const std::lock_guard<std::mutex> guard(places().lock);
    places().plannedEntries.emplace(at, entry);
}

void indexPlannedPattern(const FilePlace& directory, const std::string& directoryName, size_t entry) {
    const PlannedOutput& output = plannedOutputs()[entry];
    const std::lock_guard<std::mutex> guard(places().lock);
    Places& made = places();
    // When the directory is already there, emplace changes nothing and returns the existing
    // element, so further patterns join it under the directory name recorded first.
    const auto added = made.patterns.emplace(directory, PlannedPatterns{directoryName, {}});
    if (added.second) made.patternDirectories.emplace_back(directory, directoryName);
    added.first->second.patterns[fileNameOf(output.name)].emplace(output.suffix, entry);
}

// Records the existing file's own name, which outputAt then reports in place of the pattern.
void indexExistingPatternName(const FilePlace& place, size_t entry, const std::string& name) {
    indexPlannedPlace(place, entry, name);
}

void indexPlannedDirectory(const FilePlace& place, size_t directory) {
    if (!place.known) return;
    const std::lock_guard<std::mutex> guard(places().lock);
    places().directories.emplace(place, directory);
}

// A place that does not exist yet is held as a device, an inode and the rest of the path. Once the
// directory is made it has an inode of its own, so what was indexed below the old place is added
// again under the new one. The old keys stay.
void indexMadeDirectory(const FilePlace& before, const FilePlace& made) {
    if (!before.known || before.exists() || !made.exists()) return;
    const std::lock_guard<std::mutex> guard(places().lock);
    Places& index = places();
    // The slash keeps siblings out: with before.rest "a", the rest "a/b/x" is inside and "ab/x" is
    // not.
    const std::string below = before.rest + "/";
    FilePlace from = before;
    from.rest = below;
    const auto inside = [&](const FilePlace& place) {
        return place.known && !place.keepsNothing && place.device == before.device && place.inode == before.inode &&
               place.rest.compare(0, below.size(), below) == 0;
    };
    // Cuts the directory's part off the rest: with below "a/", "a/b/x" becomes "b/x" under the
    // made directory's device and inode.
    const auto movedInto = [&](const std::string& rest) {
        FilePlace now = made;
        now.rest = rest.substr(below.size());
        now.directory = false;
        return now;
    };
    // Collected first and inserted afterwards, so the walk cannot meet keys it has just added.
    std::vector<std::pair<FilePlace, PlannedAt>> moved;
    for (auto it = index.planned.lower_bound(from); it != index.planned.end() && inside(it->first); ++it)
        moved.emplace_back(movedInto(it->first.rest), it->second);
    for (const auto& [place, at] : moved) index.planned.emplace(place, at);
    std::vector<std::pair<DirectoryEntry, size_t>> entries;
    for (auto it = index.plannedEntries.lower_bound({before, ""});
         it != index.plannedEntries.end() && samePlace(it->first.directory, before); ++it)
        entries.emplace_back(DirectoryEntry{made, it->first.file}, it->second);
    for (const auto& [at, entry] : entries) index.plannedEntries.emplace(at, entry);
    const auto patterns = index.patterns.find(before);
    if (patterns != index.patterns.end()) index.patterns.emplace(made, patterns->second);
}

void indexRunFile(const FilePlace& place, const std::string& name, const std::string& temporaryPath,
                  const std::string& finalPath) {
    if (!place.exists() || place.keepsNothing) return;
    const std::lock_guard<std::mutex> guard(places().lock);
    // Assigned rather than emplaced, so a later file at the same device and inode replaces the
    // record of an earlier one.
    places().runFiles[place] = RunFile{name, temporaryPath, finalPath};
}

// Planned entries are asked first, and only those below `before` count: with before 3, entries 0
// to 2 can hold the place. A file already opened by the run is reported whatever its entry. A
// holder returned as constructed means nobody holds it.
PlaceHolder outputAt(const FilePlace& place, size_t before) {
    PlaceHolder holder;
    if (!place.known || place.keepsNothing) return holder;
    PlannedAt at{0, ""};
    RunFile file;
    {
        const std::lock_guard<std::mutex> guard(places().lock);
        Places& made = places();
        const auto planned = made.planned.find(place);
        if (planned != made.planned.end() && planned->second.entry < before) at = planned->second;
        const auto written = made.runFiles.find(place);
        if (written != made.runFiles.end()) file = written->second;
    }
    // Looked at outside the lock: the names are walked. A planned name that leads elsewhere
    // now (its directory was removed, and its inode taken by another) holds nothing here.
    if (!at.path.empty() && stillReaches(at.path, place)) {
        const PlannedOutput& output = plannedOutputs()[at.entry];
        holder.entry = static_cast<long>(at.entry);
        holder.name = output.pattern ? at.path : output.name;
        return holder;
    }
    // A rename keeps the inode, so one record serves both stages: the temporary name leads here
    // until the commit, the final name after it. A log has no temporary name and is found by its
    // final one.
    holder.beingWritten = stillReaches(file.temporaryPath, place);
    if (!holder.beingWritten && !stillReaches(file.finalPath, place)) return holder;
    holder.entry = plannedEntryOf(file.name);
    holder.name = file.name;
    return holder;
}

long patternEntryAt(const DirectoryEntry& at, size_t before) {
    std::string directoryName;
    long entry = -1;
    {
        const std::lock_guard<std::mutex> guard(places().lock);
        const auto directory = places().patterns.find(at.directory);
        if (directory == places().patterns.end()) return -1;
        entry = patternEntryOf(directory->second.patterns, at.file);
        directoryName = directory->second.directoryName;
    }
    if (entry < 0 || static_cast<size_t>(entry) >= before) return -1;
    // The directory name is walked again outside the lock, because the place may since have passed
    // to another directory.
    return samePlace(placeOfName(directoryName), at.directory) ? entry : -1;
}

std::vector<std::pair<std::string, size_t>> plannedNamesStartingWith(const FilePlace& directory,
                                                                      const std::string& prefix) {
    std::vector<std::pair<std::string, size_t>> names;
    const std::lock_guard<std::mutex> guard(places().lock);
    const auto& entries = places().plannedEntries;
    // The prefix itself is the lowest name that can match. For "run", the walk takes "run" and
    // "run1.log" and stops at "rust"; an empty prefix lists the whole directory.
    for (auto it = entries.lower_bound({directory, prefix});
         it != entries.end() && samePlace(it->first.directory, directory) &&
         it->first.file.compare(0, prefix.size(), prefix) == 0;
         ++it)
        names.emplace_back(it->first.file, it->second);
    return names;
}

long plannedDirectoryAt(const FilePlace& place) {
    long directory = -1;
    {
        const std::lock_guard<std::mutex> guard(places().lock);
        const auto found = places().directories.find(place);
        if (found == places().directories.end()) return -1;
        directory = static_cast<long>(found->second);
    }
    return stillReaches(plannedDirectories()[static_cast<size_t>(directory)].name, place) ? directory : -1;
}

std::vector<std::pair<FilePlace, std::string>> patternDirectories() {
    const std::lock_guard<std::mutex> guard(places().lock);
    // Returned as a copy, so the caller can go through it without the lock.
    return places().patternDirectories;
}

long longestNameIn(const FilePlace& place, const std::string& directory) {
    constexpr long kUsualLongest = 255;
    if (!place.exists()) return kUsualLongest;
    {
        const std::lock_guard<std::mutex> guard(places().lock);
        const auto known = places().longestNames.find(place.device);
        if (known != places().longestNames.end()) return known->second;
    }
    const long asked = pathconf(directory.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or when there is no limit; 255 is then used and remembered for
    // the device.
    const long longest = asked > 0 ? asked : kUsualLongest;
    const std::lock_guard<std::mutex> guard(places().lock);
    // The lock was released while asking, so two threads may both get here; the first value stored
    // stays.
    places().longestNames.emplace(place.device, longest);
    return longest;
}

// longestNames is kept, as it describes file systems and not the plan.
void clearOutputPlaces() {
    const std::lock_guard<std::mutex> guard(places().lock);
    Places& made = places();
    made.checked = 0;
    made.planned.clear();
    made.plannedEntries.clear();
    made.patterns.clear();
    made.patternDirectories.clear();
    made.directories.clear();
    made.runFiles.clear();
}
