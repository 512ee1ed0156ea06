// Reading a file that must be a regular file: opened without waiting (a FIFO would hold
// the run until a writer came, a device might never end) and kept only when it is one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

enum class FileKind { kMissing, kRegular, kDirectory, kOther };

// Opens `name` for binary reading without waiting on it and keeps it open only when it
// is a regular file; `kind` says what was found and `size` its byte count. When it
// returns null with kMissing, errno holds the system's reason.
std::FILE* openRegularFile(const std::string& name, FileKind& kind, uint64_t& size);

// Why a file openRegularFile refused cannot be read, for "NAME: reason" messages: the
// system's own text for `error` (kMissing: "No such file or directory", "Permission
// denied"), "Is a directory", or "Not a regular file (a pipe or a device cannot be read
// as one)".
std::string openFailureReason(FileKind kind, int error);

// Thrown by a reader of a state file the run keeps across frames when that name is a
// pipe, a device or a directory; the run ends refusing it. The message is the text of
// the "error:" line.
class XNotRegularFile : public std::runtime_error {
public:
    explicit XNotRegularFile(const std::string& name)
        : std::runtime_error(name + " is not a regular file (a pipe or a device cannot be read as one)") {}
};

// openRegularFile for a state file: null when the file is missing or waits for its
// removal (held_outputs.h), XNotRegularFile when it is anything but a regular file.
std::FILE* openStateFile(const std::string& name);
