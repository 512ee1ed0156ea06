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
    if (fd_ < 0) {
        printError("cannot lock %s: %s", workingDirectory().c_str(), std::strerror(errno));
        return kStatusConfiguration;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
    const int reason = errno;
    close(fd_);
    fd_ = -1;
    if (reason == EWOULDBLOCK)
        printError("another run is using %s", workingDirectory().c_str());
    else
        printError("cannot lock %s: %s", workingDirectory().c_str(), std::strerror(reason));
    return kStatusConfiguration;
}
