// Where the run looks up the files the configuration names.
#include "driver/name_lookup_note.h"

#include <sys/stat.h>

#include <cerrno>

#include "vpp_core/output/file_place.h"
#include "vpp_core/parameters.h"

namespace {

// The configuration lies in a folder other than the working directory (a folder that
// cannot be looked at is taken for the working directory: nothing to tell apart).
bool configurationElsewhere() {
    const std::string configuration = Parameters::sourceName();
    if (configuration.find('/') == std::string::npos) return false;
    const FilePlace folder = placeOfName(directoryOf(configuration));
    const FilePlace working = placeOfName(".");
    return folder.exists() && working.exists() && !samePlace(folder, working);
}

}  // namespace

std::string workingDirectoryLookup() {
    const std::string path = workingDirectoryPath();
    return std::string("looked up in the working directory ") + (path.empty() ? "(unknown)" : path) +
           ", not beside the configuration";
}

std::string missingInputNote(const std::string& name) {
    if (name.empty() || name.front() == '/' || !configurationElsewhere()) return "";
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0 || errno != ENOENT) return "";
    return "; names are " + workingDirectoryLookup();
}
