// Logger: per-object log lines with a fixed header, level filtering, run-wide
// counts, the extra dump log, and fatal lines that end processing by exception.
//
// Everything goes through C stdio; std::cout carries only the calibration reader's
// trace, never log output.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include "vpp_core/output/output_file.h"

// A smaller value is more severe. A line prints when its level is at or below
// the logger's level; a line at or below `fatalityLevel` (other than
// LOG_DEFAULT) throws XFatalError after it has been printed and counted.
enum LogLevel : int {
    LOG_DEFAULT = 0,
    LOG_FATAL = 1,
    LOG_ERROR = 2,
    LOG_WARNING = 3,
    LOG_CONFIG = 4,
    LOG_OUTPUT = 5,
    LOG_MESSAGE = 6,
    LOG_INFO = 7,
    LOG_DEBUG = 8,
    LOG_DEBUG2 = 9,
};
constexpr int LOG_LEVEL_COUNT = 10;

// Thrown by a logger for a line at or below the fatality level; the message is
// the complete log line, header and final newline included. The run catches it and
// ends with its FATAL status.
class XFatalError : public std::runtime_error {
public:
    explicit XFatalError(const std::string& line) : std::runtime_error(line) {}
};

// The FATAL of an allocation that failed (an image plane): the run ends as out of memory.
class XOutOfMemory : public XFatalError {
public:
    explicit XOutOfMemory(const std::string& line) : XFatalError(line) {}
};

// Thrown right after a FATAL line, to leave a function in case that line returned.
class XDummy : public std::runtime_error {
public:
    XDummy() : std::runtime_error("internal error - this exception must never occur") {}
};

class Logger {
public:
    // Level from `defaultLogLevel` at construction, no file of its own.
    explicit Logger(std::string name);
    Logger(std::string name, int level);
    ~Logger();  // closes the logger's own file
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // printf-style line "%-20s | %-8s | <message>", cut to 253 characters, trailing
    // white space removed, one newline added.
    void print(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void vprint(int level, const char* format, va_list args) const;

    // Prints a FATAL line and never returns: XFatalError from the line itself,
    // XDummy should the line not have thrown.
    [[noreturn]] void fatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Reads `logFile` (empty: no file of its own), `logLevel` and `logEnableStdout` from
    // the configuration section that bears the logger's name, when there is one (it stays
    // selected).
    void configure();

    // Whether a line of this level would print; test it before costly arguments.
    bool isEnabled(int level) const { return level <= level_; }
    int getLevel() const { return level_; }
    void setLevel(int level) { level_ = level; }
    const std::string& getName() const { return name_; }
    bool hasOwnFile() const { return file_ != nullptr; }

private:
    bool writesToStdout() const;
    void closeOwnFile();

    std::string name_;
    int level_;
    OutputFile* file_ = nullptr;  // the logger's own log, shared with every writer of its file
    bool stdoutSet_ = false;     // the logger's own section gave a valid logEnableStdout
    bool stdoutEnabled_ = true;  // that choice, used only while stdoutSet_
};

// Process-wide logging state (values before the entry point as given here).
extern int defaultLogLevel;                 // LOG_MESSAGE: level of every new logger
extern int fatalityLevel;                   // LOG_FATAL
extern bool defaultLogEnableStdout;         // true
extern FILE* globalLogFile;                 // run log, shared by loggers without a file
                                            // (the stream of a checked log file)
extern std::string extraDumpLogName;        // "xtraDump.log"
extern FILE* extraDumpLogFile;              // OUTPUT lines' message text (checked output)
extern int logLineCounts[LOG_LEVEL_COUNT];  // [0] every printed line, [1..9] per level
extern std::string firstWarning;            // whole line of the first WARNING before any ERROR
extern std::string firstError;              // whole line of the first ERROR
extern std::set<std::string> moduleRegistry;  // instance names of initialised modules

extern Logger mainLogger;        // "main", level 10: prints every level
extern Logger parametersLogger;  // "Parameters", level LOG_MESSAGE

// Counts a line printed outside the loggers (the project's own "error:" and "warning:"
// lines, at LOG_ERROR and LOG_WARNING) as a logger counts its own, so the run's summary
// covers every error and warning it printed. `line` is the whole line as printed.
void countPrintedLine(int level, const std::string& line);

// Printed name of a level; "???" for values outside 0..9.
const char* getLogLevelName(int level);

// Level named by `key` in the current configuration section (info, I, debug2,
// D2, ...); absent, empty, "def"... or unknown values keep `current`.
int readLogLevel(const std::string& key, int current);
// The level `value` names as readLogLevel reads it: `current` for the empty value and
// the spellings "def" to "default". False (and `current`) for a value whose first letter
// names no level, numbers included.
bool logLevelOfValue(const std::string& value, int current, int& level);

// Reads the section "main" into the process-wide state and opens the run log
// (named by its logFile key, else `defaultFileName`; none when empty).
void initLogging(const std::string& defaultFileName);

// Prints the run-wide summary when asked, closes the run log and the extra dump
// log; true when an ERROR or FATAL line has been counted.
bool closeLogging(bool printSummary);

// Logs are written straight to their final names: what is flushed stays whatever ends
// the run. Writes what standard output (flushConsole), the run log, the extra dump log
// and every logger's own file hold.
void flushLogs();

// Closes the run log and the extra dump log, whatever step of a frame left them open.
void closeLogFiles();
