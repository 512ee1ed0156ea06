// Where an output's bytes go, decided from its final name when the output is opened, and
// the temporary name a replaced file is written under.
//
// A final name that is a symbolic link stands for the file it leads to (links followed to
// the end): that file is the one replaced, and the link stays. A name that reaches one of
// this process's descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) stands
// for that descriptor: a standard one is written through, any other is the run's own and
// no output (isDescriptorOfTheRun). Any existing file that is not a regular file (a
// device, a FIFO) is written as it is: neither is ever replaced.
#pragma once

#include <string>

struct OutputTarget {
    enum class Kind {
        kRegularFile,  // `path` (as named, or as a link leads), a regular file or none yet: replaced when finished
        kOther,        // `path`, an existing device, FIFO or directory: written directly
        kDescriptor,   // `descriptor`, a descriptor of this process: written directly
        kUnresolved,   // the name could not be followed: `error` says why
    };
    Kind kind = Kind::kUnresolved;
    std::string path;
    int descriptor = -1;
    int error = 0;
};

OutputTarget resolveOutputTarget(const std::string& finalName);

// Whether `target` is a descriptor the run opens itself (above standard error): its file
// is one of the run's own (an input, a temporary file, the lock), never an output.
bool isDescriptorOfTheRun(const OutputTarget& target);

// The temporary name of this process beside `target`, for try `attempt`:
// "<target>.<pid>.partial", then "<target>.<pid>.<attempt>.partial". The file name part
// is shortened (from its end, before the suffix) when the whole would exceed the longest
// file name a directory holds, so a temporary name fits wherever its final name fits.
std::string temporaryNameOf(const std::string& target, int attempt);
