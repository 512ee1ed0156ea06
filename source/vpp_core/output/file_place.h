// Where a name leads, in a form two names, a descriptor and a file still to come can be
// compared by: the one notion of "the same file" that the run's plan, its input check, the
// loggers' sharing and the console's streams use.
//
// An existing file is known by device and inode (links followed, a descriptor's name
// /dev/stdout or /proc/self/fd/N by the file the descriptor reaches). A file still to be
// created is known by the device and inode of its nearest existing directory and the rest
// of its path below it, taken lexically ("d/../a" and "./a" are "a"): no realpath, no
// absolute path, so a name is placed however long the working directory's own path is.
// The name is walked from the working directory one directory at a time.
#pragma once

#include <sys/types.h>

#include <string>

struct FilePlace {
    bool known = false;  // false: not even the name's first directory could be looked at
    dev_t device = 0;
    ino_t inode = 0;
    // "" when (device, inode) is the file itself; else the path still to be created below
    // the directory (device, inode), its components joined by '/'.
    std::string rest;
    // A memory device (/dev/null, /dev/zero, /dev/full): it keeps nothing written to it,
    // so it is no place two writers could meet in.
    bool keepsNothing = false;
    bool directory = false;  // an existing directory

    bool exists() const { return known && rest.empty(); }
};

// The kernel's own limit on the links followed in one name.
constexpr int kMaxFollowedLinks = 40;

FilePlace placeOfName(const std::string& name);
FilePlace placeOfDescriptor(int fd);

// Whether this process may use the file `name` leads to (walked as placeOfName walks it,
// so "d/../a" asks about "a" even while d is not there) as access(2)'s `mode` says, with
// its effective IDs: 0, or the errno why not (ENOENT when it is still to be created).
int accessOfPlace(const std::string& name, int mode);

// Whether two places are one file: equal identities and equal rests. An unknown place and
// a place that keeps nothing are the same as no other.
bool samePlace(const FilePlace& a, const FilePlace& b);

// A strict order of places, for maps keyed by place (equal exactly when samePlace holds,
// for places that are known and keep something).
bool placeBefore(const FilePlace& a, const FilePlace& b);
struct PlaceOrder {
    bool operator()(const FilePlace& a, const FilePlace& b) const { return placeBefore(a, b); }
};

// What the link `name` (in the directory `at`, or AT_FDCWD) says, of any length; false when
// it is no link.
bool readLinkText(int at, const std::string& name, std::string& text);

// The working directory's absolute path, however long; "" when it cannot be told (it was
// removed, or a directory above it cannot be read).
std::string workingDirectoryPath();

// The directory part of a path ("." without a '/', "/" for a file in the root) and the
// file name after its last '/'.
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);
