// Checked output files: every file the program writes goes through OutputFile, so a
// failed create, write or close is reported with an "error:" line naming the file and
// counted, and the run can end non-zero instead of leaving a cut file behind.
//
// A regular file is written under a temporary name of this process in its own directory
// ("<name>.<pid>.partial", created exclusively and never through a link) and renamed to its final name only when it was closed complete; an interrupted run
// (SIGINT, SIGTERM) removes the temporary files, so every file with a final name is whole.
// An existing non-regular target (a device such as /dev/null or /dev/full) is written
// directly, opened without waiting on a reader. No output may replace an input of the
// run (run_inputs.h): neither when it is opened nor when it takes its final name.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // close()
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Closes a file still open, then creates `path` for writing ("wb"). False (reported
    // and counted) when it cannot be created; the stream is then null and writes are
    // dropped.
    bool open(const std::string& path);

    bool isOpen() const { return stream_ != nullptr; }

    // The stream to write to; null when the file is not open. A write that fails marks
    // the stream, and close() reports it.
    std::FILE* stream() const { return stream_; }

    // Appends `size` bytes; false when they were not all written (reported at close).
    bool write(const void* data, size_t size);

    // Flushes and closes the file and gives it its final name. False, after the
    // "error:" line, when any write, the flush, the close or the rename failed; the
    // temporary file is then removed. Closing a file that is not open does nothing.
    bool close();

    // Closes and removes what was written, without reporting (an unfinished file of
    // a failed run). The final name is left as it was.
    void discard();

    // The final name of the file last opened.
    const std::string& path() const { return path_; }

    // The temporary name of `path` in this process ("<path>.<pid>.partial"); when that
    // name is taken already (a stale file, a second open of the same name) a numbered
    // variant "<path>.<pid>.<n>.partial" is used instead.
    static std::string temporaryName(const std::string& path);

private:
    void finishStream();
    std::FILE* stream_ = nullptr;
    std::string path_;
    std::string target_;     // path_ from the root: the working directory may change
    std::string temporary_;  // beside target_; empty when the target is written directly
    int slot_ = -1;          // the interrupt clean-up's entry of the temporary name
    bool failed_ = false;
    int writeError_ = 0;  // errno of the first failed write()
};

// Closes the stream a process-wide FILE* names: through `owner` (checked and renamed)
// when `owner` opened it, otherwise with a plain fclose; `stream` becomes null. False
// when the checked close failed.
bool closeOutputStream(OutputFile& owner, std::FILE*& stream);

// Prints "error: cannot write <path>: <reason>" and counts the failure.
void reportOutputFailure(const std::string& path, const char* reason);

// Outputs that failed since the program started (or since the last reset).
int outputFailureCount();
void resetOutputFailures();

// Makes SIGINT and SIGTERM remove the temporary files of the outputs still open and
// then end the process by the signal. Called once by the program's entry.
void removeUnfinishedOutputsOnInterrupt();
