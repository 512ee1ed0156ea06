// Checked output files: every file the program writes goes through OutputFile, so a
// failed create, write or close is reported with an "error:" line naming the file and
// counted, and the run can end non-zero instead of leaving a cut file behind.
//
// A regular file is written under a temporary name of this process in its target's
// directory ("<name>.<pid>.partial", created exclusively and never through a link) and
// renamed over its target only when it was closed complete; a run ended by a signal
// removes the temporary files (temporary_files.h), so every file with a final name is
// whole: an output that grows by whole parts (the video) takes its name at its last whole
// length instead. A final name that is a link is followed to its target, and the link
// stays; a log that reaches the file of the process's own standard output or error (by
// any name: /dev/stdout, a link, the file's own name) is written through that C stream, in
// order with the program's text there, and any other output that reaches it is refused;
// a name of any descriptor above standard error is refused (the run opens those itself);
// standard input (or a standard stream on a file that keeps nothing, /dev/null) and an
// existing file that is not a regular file (a device such as /dev/null or /dev/full, a
// FIFO) are written directly, a file opened without waiting on a reader (output_target.h).
// An output is opened only under a name the run's plan holds for it (run_files.h). No
// output may replace an input of the run: neither when it is opened nor when it takes its
// final name.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "vpp_core/output/file_place.h"

class OutputFile {
public:
    OutputFile() = default;
    // discard(): only close() gives a file its final name, so an output that the run did
    // not finish (a static destructor at exit, the runtime's exit) never replaces one.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Closes a file still open, then creates `path` for writing ("wb"). False (reported
    // and counted) when it cannot be created; the stream is then null and writes are
    // dropped.
    bool open(const std::string& path);

    // The same for a log, which records the run as it goes: written straight to its
    // final name (a regular file there is truncated, opened without following a link once
    // the name is resolved, and checked on the open descriptor against the run's inputs),
    // so what was written and flushed stays whatever ends the run; it is never removed.
    bool openLog(const std::string& path);

    bool isOpen() const { return stream_ != nullptr; }
    // Open, and written directly (a device, a FIFO, a log) rather than under a temporary name.
    bool writtenDirectly() const { return stream_ != nullptr && temporary_.empty(); }

    // The stream to write to; null when the file is not open. A write that fails marks
    // the stream, and close() reports it.
    std::FILE* stream() const { return stream_; }

    // Appends `size` bytes; false when they were not all written (reported at close).
    bool write(const void* data, size_t size);

    // Writes what the stream holds; false when that failed (reported at close).
    bool flush();

    // For an output that grows by whole parts (the video, a frame at a time): appends
    // `size` bytes and flushes them. False when they were not all written, after the
    // "error:" line (counted): a file under a temporary name then holds what it held before
    // the part and stays open; a file written directly (a FIFO, a device) keeps what reached
    // it and is closed.
    bool appendPart(const void* data, size_t size);
    // What was appended so far is whole: from now on a signal that ends the run gives the
    // file its final name at this length instead of removing it.
    void markWhole();
    // Takes back what was appended since the last markWhole() (from a temporary file; what
    // was written directly stays written).
    void cutToWhole();

    // Flushes and closes the file and gives it its final name, in a naming window
    // (ending_signals.h): a signal meanwhile takes effect once the file has its name. False,
    // after the "error:" line, when any write, the flush, the close or the rename failed;
    // the temporary file is then removed. Closing a file that is not open does nothing.
    bool close();

    // Closes and removes what was written, without reporting (an unfinished file of
    // a failed run). The final name is left as it was; a file written directly (a log, a
    // device) keeps what it was given.
    void discard();

    // The final name of the file last opened.
    const std::string& path() const { return path_; }

    // The file the open reached (the console's for a log written through it, the
    // temporary file for an output renamed when complete); unknown when the open failed.
    const FilePlace& place() const { return place_; }

private:
    enum class Placement { kReplacedWhenComplete, kWrittenInPlace };
    bool openAs(const std::string& path, Placement placement);
    // The stream over `fd`: stdio's buffer, and every write the buffer makes checked
    // here, so the first failure's reason (EPIPE, EFBIG, ENOSPC) is known at the close,
    // whoever wrote through the stream. Null (fd closed, errno set) on failure.
    // With `console`, `fd` is standard output or error, written through its C stream
    // (stdout, stderr) and left open at the close.
    std::FILE* attach(int fd, bool console);
    static ssize_t writeToDescriptor(void* cookie, const char* data, size_t size);
    static int closeDescriptor(void* cookie);
    static ssize_t writeToConsole(void* cookie, const char* data, size_t size);
    static int leaveConsole(void* cookie);
    void finishStream();
    // Drops what the stream and the temporary file hold beyond the whole length; false when
    // the file could not be cut.
    bool cutBack();
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    std::string path_;
    FilePlace place_;
    std::string target_;     // the regular file replaced at close, as resolved; empty when written directly
    std::string temporary_;  // beside target_; empty when the target is written directly
    int entry_ = -1;         // the temporary name's entry among the unfinished outputs
    bool failed_ = false;
    int writeError_ = 0;  // errno of the first failed write
    off_t wholeLength_ = 0;  // appendPart: the length at the last markWhole()
    off_t partLength_ = 0;   // appended since
    bool kept_ = false;      // a signal names it at wholeLength_ (temporary_files.h)

    // While a frame holds the final names (held_outputs.h), close() hands the complete
    // file, under its temporary name, to the hold instead of renaming it; true.
    bool holdFinalName();
};

// A process-wide FILE* (the register log, the video, the report ...) is a view of its
// OutputFile's stream, set from stream() when the file is opened. Closes the file through
// `owner` (checked and renamed) and clears the view; false when the close failed.
bool closeOutputStream(OutputFile& owner, std::FILE*& stream);

// The same without naming the file: `owner` discards what it opened.
void discardOutputStream(OutputFile& owner, std::FILE*& stream);

// Why a complete file cannot take its final name: an error number, or this one (the file
// at the final name is an input of the run).
constexpr int kFinalNameIsInput = -1;
// The words of such a reason, for the "error:" line.
const char* namingFailureText(int reason);

// Why the complete file `temporary` of the output `name` may not take its final name
// `target` (the name as resolved when it was opened): the temporary file is gone, or the
// rule refuses the final name at the commit (output_rule.h); "" when it may.
std::string finalNameRefusal(const std::string& name, const std::string& temporary, const std::string& target);
// The same for a caller that placed the final name already: `targetPlace`, where `target`
// leads now.
std::string finalNameRefusal(const std::string& name, const std::string& temporary, const std::string& target,
                             const FilePlace& targetPlace);

// Gives the complete file `temporary` its final name `target`: 0 when it took it, else why
// not (kFinalNameIsInput: the file there became an input since the check, or the rename's
// error number); the temporary file is then left for the caller to remove.
int moveIntoPlace(const std::string& temporary, const std::string& target);

// Prints "error: cannot write <path>: <reason>" and counts the failure.
void reportOutputFailure(const std::string& path, const char* reason);
// Prints "error: cannot remove <path>: <reason>" and counts the failure.
void reportRemovalFailure(const std::string& path, const char* reason);

// Outputs that failed since the program started (or since the last reset).
int outputFailureCount();
void resetOutputFailures();
