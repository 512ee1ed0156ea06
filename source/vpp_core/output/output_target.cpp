// Following an output's final name to the file it stands for; temporary names.
#include "vpp_core/output/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "vpp_core/output/file_place.h"

namespace {

// Whether `path` is an entry of this process's descriptor directory (however it is
// spelled: /dev/fd/N, /proc/self/fd/N, /proc/<pid>/fd/N); `descriptor` is then N.
bool isDescriptorOfThisProcess(const std::string& path, int& descriptor) {
    const std::string name = fileNameOf(path);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string directory = directoryOf(path);
    const FilePlace place = placeOfName(directory);
    if (!samePlace(place, placeOfName("/proc/self/fd")) && !samePlace(place, placeOfName("/proc/thread-self/fd")))
        return false;
    descriptor = std::atoi(name.c_str());
    return true;
}

// Where the link `path` leads, from the link's own directory when relative.
bool followLink(std::string& path) {
    std::string next;
    if (!readLinkText(AT_FDCWD, path, next)) return false;
    path = !next.empty() && next[0] == '/' ? next : directoryOf(path) + "/" + next;
    return true;
}

}  // namespace

OutputTarget resolveOutputTarget(const std::string& finalName) {
    OutputTarget target;
    // The name stays relative to the working directory, which the run never changes: made
    // absolute it could pass the longest path the system takes where the name itself fits.
    std::string current = finalName;
    for (int links = 0; links <= kMaxFollowedLinks; ++links) {
        if (isDescriptorOfThisProcess(current, target.descriptor)) {
            target.kind = OutputTarget::Kind::kDescriptor;
            return target;
        }
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            // No file there yet: it is created. Any other failure (a missing directory
            // included) shows when the file is created.
            target.kind = OutputTarget::Kind::kRegularFile;
            target.path = current;
            return target;
        }
        if (S_ISLNK(info.st_mode)) {
            if (!followLink(current)) {
                target.error = errno;
                return target;
            }
            continue;
        }
        target.kind = S_ISREG(info.st_mode) ? OutputTarget::Kind::kRegularFile : OutputTarget::Kind::kOther;
        target.path = current;
        return target;
    }
    target.error = ELOOP;
    return target;
}

bool isDescriptorOfTheRun(const OutputTarget& target) {
    return target.kind == OutputTarget::Kind::kDescriptor && target.descriptor > STDERR_FILENO;
}

std::string temporaryNameOf(const std::string& target, int attempt) {
    std::string suffix = "." + std::to_string(getpid());
    if (attempt > 0) suffix += "." + std::to_string(attempt);
    suffix += ".partial";
    const size_t nameStart = target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1;
    std::string name = target.substr(nameStart);
    if (name.size() + suffix.size() > NAME_MAX) name.resize(NAME_MAX - suffix.size());
    return target.substr(0, nameStart) + name + suffix;
}
