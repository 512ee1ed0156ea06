// The registry of the run's inputs, by device and inode.
#include "vpp_core/run_inputs.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// Never destroyed: an output discarded by a static destructor at exit may still ask.
std::map<FileIdentity, std::string>& runInputs() {
    static auto* inputs = new std::map<FileIdentity, std::string>;
    return *inputs;
}

std::string inputWithIdentity(const struct stat& info) {
    const auto found = runInputs().find({info.st_dev, info.st_ino});
    return found != runInputs().end() ? found->second : std::string();
}

}  // namespace

void registerRunInput(const std::string& name) {
    struct stat info {};
    if (name.empty() || stat(name.c_str(), &info) != 0) return;
    runInputs().emplace(FileIdentity{info.st_dev, info.st_ino}, name);
}

std::string runInputNamedBy(const std::string& path) {
    struct stat info {};
    if (runInputs().empty() || path.empty() || stat(path.c_str(), &info) != 0) return "";
    return inputWithIdentity(info);
}

std::string runInputOfDescriptor(int fd) {
    struct stat info {};
    if (runInputs().empty() || fstat(fd, &info) != 0) return "";
    return inputWithIdentity(info);
}

void clearRunInputs() { runInputs().clear(); }
