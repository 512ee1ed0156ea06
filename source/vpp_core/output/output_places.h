// Where the run's outputs are, indexed by place, so that the one rule (output_rule.h) costs
// the same at the ten-thousandth frame as at the first: nothing it asks walks the plan or
// the files written so far.
//
// Indexed are the plan's entries (by the place each name reached when it was checked, and
// by its directory and file name), its patterns (by their directory), the directories the
// run makes, and the files the run is writing or has written (by device and inode, with the
// names that reach them). A file's record answers only while one of its names still leads
// to it: a file the run replaced since (its inode freed, perhaps taken by another file) is
// no output's any more.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "vpp_core/output/file_place.h"
#include "vpp_core/output/run_files.h"

// A file's place in its directory: the directory's place and the file's name there.
struct DirectoryEntry {
    FilePlace directory;
    std::string file;
};

// Whose file a place is.
struct PlaceHolder {
    long entry = -1;    // the plan's entry; -1: no output's
    std::string name;   // the output's name (a pattern's with its size)
    bool beingWritten = false;  // still under its temporary name

    bool found() const { return entry >= 0; }
};

// ---- Filled as the plan is made, entry by entry ----

// Entry `entry` of the plan by the place its name reaches now (a pattern by its
// directory), as the run planned it (run_files.h).
void indexPlannedOutput(size_t entry);

// The entries the plan's check asked of the rule so far (output_plan_check.h).
size_t checkedEntryCount();
void setCheckedEntryCount(size_t count);

// The place entry `entry` reaches (`path`: the name, links followed, it reaches it by).
void indexPlannedPlace(const FilePlace& place, size_t entry, const std::string& path);
// The entry as a file of its directory (a regular file or one still to come).
void indexPlannedEntry(const DirectoryEntry& at, size_t entry);
// A pattern entry in its directory (`directoryName`: a name that reaches it).
void indexPlannedPattern(const FilePlace& directory, const std::string& directoryName, size_t entry);
// A name that is there already and that a pattern entry stands for.
void indexExistingPatternName(const FilePlace& place, size_t entry, const std::string& name);
// A directory the run makes (its index in plannedDirectories()).
void indexPlannedDirectory(const FilePlace& place, size_t directory);
// The run made the directory that was still to come at `before` and is `made` now: what
// was planned in it is found by its new place too.
void indexMadeDirectory(const FilePlace& before, const FilePlace& made);

// ---- Filled as the run writes ----

// The file at `place` is the output `name`'s, reached by `path` while it is being written
// (its temporary name, "" for a file written in place) and by `finalPath` once named.
void indexRunFile(const FilePlace& place, const std::string& name, const std::string& temporaryPath,
                  const std::string& finalPath);

// ---- Asked by the rule ----

// The first entry planned at `place` (checked: its name still reaches it), or the file of
// the run there. At the plan only entries before `before` count.
PlaceHolder outputAt(const FilePlace& place, size_t before);
// The pattern entry (planned before `before`) that stands for `at`, or -1.
long patternEntryAt(const DirectoryEntry& at, size_t before);
// The entries planned by name in `directory` whose file name starts with `prefix`.
std::vector<std::pair<std::string, size_t>> plannedNamesStartingWith(const FilePlace& directory,
                                                                      const std::string& prefix);
// The directory the run makes at `place` (its index), or -1.
long plannedDirectoryAt(const FilePlace& place);
// The patterns' directories (their places, and a name of each), in order.
std::vector<std::pair<FilePlace, std::string>> patternDirectories();

// The longest file name the directory `directory` (at `place`) takes: its file system's,
// looked up once per file system; 255 when it cannot be asked.
long longestNameIn(const FilePlace& place, const std::string& directory);

// Forgets every record (with the plan: clearRunFiles).
void clearOutputPlaces();
