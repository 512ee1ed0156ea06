// Logger: line composition, counting, output routing, fatal lines, and the
// process-wide logging set-up read from the configuration section "main".
#include "vpp_core/logger.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <utility>

#include "vpp_core/diagnostics.h"
#include "vpp_core/output/file_place.h"
#include "vpp_core/parameters.h"

int defaultLogLevel = LOG_MESSAGE;
int fatalityLevel = LOG_FATAL;
bool defaultLogEnableStdout = true;
FILE* globalLogFile = nullptr;
std::string extraDumpLogName = "xtraDump.log";
FILE* extraDumpLogFile = nullptr;
int logLineCounts[LOG_LEVEL_COUNT] = {};
std::string firstWarning;
std::string firstError;
std::set<std::string> moduleRegistry;

Logger mainLogger("main", 10);
Logger parametersLogger("Parameters", LOG_MESSAGE);

namespace {

// Header and message together keep at most this many characters; the newline
// makes a line of at most 254.
constexpr size_t kMaxLineText = 253;

const char* const kLevelNames[LOG_LEVEL_COUNT] = {
    "DEFAULT", "FATAL", "ERROR", "WARNING", "CONFIG", "OUTPUT", "MESSAGE", "INFO", "DEBUG", "DEBUG2",
};

bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The logs open in this run, each with the file it reaches and how many of the run log,
// the extra dump log and the loggers write it: outputs that name one file (by one name, a
// link or a second name, the console's file included) write one stream, their lines in
// order as one log, instead of each truncating it and writing at its own offset. Never
// destroyed: a logger destroyed at exit still takes its file out.
struct OpenLog {
    OutputFile file;
    int holders = 0;
};
std::list<OpenLog>& openLogs() {
    static auto* logs = new std::list<OpenLog>;
    return *logs;
}

// The log `name` reaches, opened when no other writer has it open yet; null (reported
// and counted) when it cannot be opened.
OutputFile* acquireLog(const std::string& name) {
    const FilePlace place = placeOfName(name);
    for (OpenLog& log : openLogs()) {
        if (!samePlace(log.file.place(), place)) continue;
        ++log.holders;
        return &log.file;
    }
    OpenLog& log = openLogs().emplace_back();
    if (!log.file.openLog(name)) {
        log.file.close();
        openLogs().pop_back();
        return nullptr;
    }
    log.holders = 1;
    return &log.file;
}

// The last writer's release closes the log (a failed close is reported there); `log`
// becomes null.
void releaseLog(OutputFile*& log) {
    for (auto it = openLogs().begin(); log != nullptr && it != openLogs().end(); ++it) {
        if (&it->file != log || --it->holders > 0) continue;
        it->file.close();
        openLogs().erase(it);
        break;
    }
    log = nullptr;
}

// The run log and the extra dump log, whose streams the process-wide pointers designate.
OutputFile* globalLog = nullptr;
OutputFile* extraDumpLog = nullptr;

// Opens `log` as `name`; the process-wide `stream` is a view of its stream.
void openProcessLog(OutputFile*& log, std::FILE*& stream, const std::string& name) {
    log = acquireLog(name);
    stream = log != nullptr ? log->stream() : nullptr;
}

void closeProcessLog(OutputFile*& log, std::FILE*& stream) {
    stream = nullptr;
    releaseLog(log);
}

void closeGlobalLog() { closeProcessLog(globalLog, globalLogFile); }
void closeExtraDumpLog() { closeProcessLog(extraDumpLog, extraDumpLogFile); }

// Appends `text` to `log` when it is open; a failed write is reported with the file's
// name when it closes.
void appendText(OutputFile* log, const char* text) {
    if (log != nullptr) log->write(text, std::strlen(text));
}

void writeText(const char* text, bool toStdout) {
    if (toStdout) std::fputs(text, stdout);
    appendText(globalLog, text);
}

}  // namespace

void countPrintedLine(int level, const std::string& line) {
    if (level >= 1 && level < LOG_LEVEL_COUNT) {
        if (level == LOG_WARNING && logLineCounts[LOG_WARNING] == 0 && logLineCounts[LOG_ERROR] == 0)
            firstWarning = line;
        if (level == LOG_ERROR && logLineCounts[LOG_ERROR] == 0) firstError = line;
        ++logLineCounts[level];
    }
    ++logLineCounts[0];
}

const char* getLogLevelName(int level) {
    return level >= 0 && level < LOG_LEVEL_COUNT ? kLevelNames[level] : "???";
}

Logger::Logger(std::string name) : Logger(std::move(name), defaultLogLevel) {}

Logger::Logger(std::string name, int level) : name_(std::move(name)), level_(level) {}

Logger::~Logger() { closeOwnFile(); }

void Logger::closeOwnFile() { releaseLog(file_); }

bool Logger::writesToStdout() const { return stdoutSet_ ? stdoutEnabled_ : defaultLogEnableStdout; }

void Logger::print(int level, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    vprint(level, format, args);
    va_end(args);
}

void Logger::fatal(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    vprint(LOG_FATAL, format, args);
    va_end(args);
    throw XDummy();
}

void Logger::vprint(int level, const char* format, va_list args) const {
    if (level > level_) return;

    // Room for kMaxLineText characters, the newline and the terminator.
    char line[kMaxLineText + 2];
    const int headerWritten =
        std::snprintf(line, kMaxLineText + 1, "%-20s | %-8s | ", name_.c_str(), getLogLevelName(level));
    const size_t headerLength = headerWritten < 0 ? 0 : std::min<size_t>(headerWritten, kMaxLineText);
    line[headerLength] = '\0';
    if (headerLength < kMaxLineText) {
        // A formatting failure leaves the message empty.
        if (std::vsnprintf(line + headerLength, kMaxLineText + 1 - headerLength, format, args) < 0)
            line[headerLength] = '\0';
    }
    size_t length = strnlen(line, kMaxLineText);
    while (length > 0 && isTrailingSpace(line[length - 1])) --length;
    line[length++] = '\n';
    line[length] = '\0';

    countPrintedLine(level, line);

    if (writesToStdout()) std::fputs(line, stdout);
    if (file_ != nullptr)
        file_->write(line, length);
    else
        appendText(globalLog, line);

    if (level == LOG_OUTPUT) {
        if (extraDumpLog == nullptr && !extraDumpLogName.empty()) {
            openProcessLog(extraDumpLog, extraDumpLogFile, extraDumpLogName);
            if (extraDumpLogFile == nullptr)
                mainLogger.print(LOG_ERROR, "cannot open extra dump log file `%s'", extraDumpLogName.c_str());
        }
        // The message text behind the header (just the newline when the header
        // lost its trailing blank to an empty message).
        appendText(extraDumpLog, line + std::min(headerLength, length - 1));
    }

    if (level != LOG_DEFAULT && level <= fatalityLevel) {
        closeLogFiles();
        // The exception ends the run's step (the run turns it into its FATAL status and
        // then finishes or discards its files): every C stream is flushed first (the other
        // loggers' files, the register log, the video file), so each holds what was
        // written up to this line.
        std::fflush(nullptr);
        throw XFatalError(line);
    }
}

void Logger::configure() {
    if (!Parameters::hasSection(name_)) return;
    Parameters::selectSection(name_);
    std::string fileName;
    if (Parameters::getValue("logFile", fileName)) {
        closeOwnFile();
        // An empty name asks for no file of the logger's own, as it does for the run log.
        if (!fileName.empty()) file_ = acquireLog(fileName);
        if (file_ == nullptr && !fileName.empty()) print(LOG_ERROR, "cannot open log file `%s'", fileName.c_str());
    }
    level_ = readLogLevel("logLevel", level_);
    bool enable = true;
    stdoutSet_ = Parameters::getBool("logEnableStdout", enable);
    if (stdoutSet_) stdoutEnabled_ = enable;
}

bool logLevelOfValue(const std::string& value, int current, int& level) {
    level = current;
    if (value.empty()) return true;

    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "def", "defa", ... "default" keep the level, while "d" and "de" mean DEBUG.
    static const std::string kDefault = "DEFAULT";
    if (upper.size() >= 3 && upper.size() <= kDefault.size() && kDefault.compare(0, upper.size(), upper) == 0)
        return true;

    switch (upper[0]) {
        case 'F': level = LOG_FATAL; return true;
        case 'E': level = LOG_ERROR; return true;
        case 'W': level = LOG_WARNING; return true;
        case 'C': level = LOG_CONFIG; return true;
        case 'O': level = LOG_OUTPUT; return true;
        case 'M': level = LOG_MESSAGE; return true;
        case 'I': level = LOG_INFO; return true;
        case 'D': level = upper.back() == '2' ? LOG_DEBUG2 : LOG_DEBUG; return true;
        default: return false;
    }
}

int readLogLevel(const std::string& key, int current) {
    std::string value;
    if (!Parameters::getValue(key, value)) value = getLogLevelName(current);
    int level = current;
    logLevelOfValue(value, current, level);
    return level;
}

void initLogging(const std::string& defaultFileName) {
    std::string fileName = defaultFileName;
    if (Parameters::hasSection("main")) {
        Parameters::selectSection("main");
        std::string value;
        if (Parameters::getValue("logFile", value)) fileName = value;
        if (Parameters::getValue("xtraDmplogFile", value)) extraDumpLogName = value;
        defaultLogLevel = readLogLevel("logLevel", defaultLogLevel);
        fatalityLevel = readLogLevel("fatalityLevel", fatalityLevel);
        bool enable = true;
        if (Parameters::getBool("logEnableStdout", enable)) defaultLogEnableStdout = enable;
    }
    closeGlobalLog();  // a second call without closeLogging must not leak the first file
    if (!fileName.empty()) {
        openProcessLog(globalLog, globalLogFile, fileName);
        if (globalLogFile == nullptr) mainLogger.print(LOG_ERROR, "cannot open log file `%s'", fileName.c_str());
    }
}

void flushLogs() {
    flushConsole();  // standard output is a log of the run as well
    for (OpenLog& log : openLogs()) log.file.flush();
}

void closeLogFiles() {
    closeGlobalLog();
    closeExtraDumpLog();
}

bool closeLogging(bool printSummary) {
    if (printSummary) {
        char summary[128];
        std::snprintf(summary, sizeof summary, "%d error(s), %d warning(s), %d lines total\n",
                      logLineCounts[LOG_ERROR], logLineCounts[LOG_WARNING], logLineCounts[0]);
        writeText(summary, defaultLogEnableStdout);
        if (!firstWarning.empty()) {
            writeText("\nFirst warning was:\n", defaultLogEnableStdout);
            writeText(firstWarning.c_str(), defaultLogEnableStdout);
        }
        if (!firstError.empty()) {
            writeText("\nFirst error was:\n", defaultLogEnableStdout);
            writeText(firstError.c_str(), defaultLogEnableStdout);
        }
    }
    closeLogFiles();
    std::fflush(stdout);
    return logLineCounts[LOG_ERROR] != 0 || logLineCounts[LOG_FATAL] != 0;
}
