// Why an output could not be opened.
#include "vpp_core/output/output_open_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

std::string outputOpenFailureReason(const OutputTarget& found, int error) {
    if (error == 0) error = EIO;
    // A FIFO opened for writing without waiting fails so while it has no reader.
    struct stat info {};
    if (error == ENXIO && found.kind == OutputTarget::Kind::kOther && stat(found.path.c_str(), &info) == 0 &&
        S_ISFIFO(info.st_mode)) {
        return "no process is reading FIFO " + found.path;
    }
    return std::strerror(error);
}
