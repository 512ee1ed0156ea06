// Where the run looks up the files the configuration names.
#include "driver/name_lookup_note.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vpp_core/parameters.h"

namespace {

bool sameDirectory(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return true;  // nothing to tell apart
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The configuration lies in a folder other than the working directory.
bool configurationElsewhere() {
    const std::string configuration = Parameters::sourceName();
    const size_t slash = configuration.rfind('/');
    if (slash == std::string::npos) return false;
    return !sameDirectory(slash == 0 ? "/" : configuration.substr(0, slash), ".");
}

}  // namespace

std::string workingDirectoryLookup() {
    char directory[4096];
    const char* workingDirectory = getcwd(directory, sizeof directory) ? directory : "(unknown)";
    return std::string("looked up in the working directory ") + workingDirectory + ", not beside the configuration";
}

std::string missingInputNote(const std::string& name) {
    if (name.empty() || name.front() == '/' || !configurationElsewhere()) return "";
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0 || errno != ENOENT) return "";
    return "; names are " + workingDirectoryLookup();
}
