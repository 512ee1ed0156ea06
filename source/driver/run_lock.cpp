// The working directory's run lock.
#include "driver/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/shared/run_status.h"
#include "vpp_core/diagnostics.h"

namespace {

std::string workingDirectory() {
    char directory[4096];
    return getcwd(directory, sizeof directory) != nullptr ? std::string(directory) : std::string(".");
}

}  // namespace

RunLock::~RunLock() {
    if (fd_ >= 0) close(fd_);  // closing the only descriptor releases the lock
}

int RunLock::acquire() {
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int reason = fd_ < 0 ? errno : flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (reason == 0) return 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (reason == EWOULDBLOCK) {
        printError("another run is using %s", workingDirectory().c_str());
        return kStatusConfiguration;
    }
    // Only a lock another process holds refuses the run. Where the file system cannot lock
    // a directory (NFS, SMB) every run there would otherwise be refused.
    printWarning("cannot lock %s: %s; a second run there would not be refused", workingDirectory().c_str(),
                 std::strerror(reason));
    return 0;
}
