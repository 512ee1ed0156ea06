// Logger: line format, level filtering, counts, routing and fatal lines.
#include "vpp_core/logger.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "driver/output_kinds.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/parameters.h"

namespace {

using vpp_test::header;
using vpp_test::LoggingTest;
using vpp_test::readFile;
using vpp_test::resetLoggingState;

// Adds a helper for reading back single lines. The logging state these tests set and check, such
// as the counts, the fatality level and the first warning and error, is global rather than held in
// a Logger, so a test that needs a fresh start midway has to reset it.
class LoggerTest : public LoggingTest {
protected:
    // Prints one line and returns exactly what it added to the run log.
    std::string printed(const Logger& logger, int level, const std::string& message) {
        // The old length serves as an offset into the new text. When the level filter drops the
        // line, the offset equals the length and substr returns an empty string, which
        // LevelFilterAndCounts relies on. The log must not be truncated in between, since an
        // offset past the end makes substr throw.
        const size_t before = logText().size();
        // The message goes in as an argument, not as the format, so a percent sign in it would be
        // printed as it stands.
        logger.print(level, "%s", message.c_str());
        return logText().substr(before);
    }
};

TEST_F(LoggerTest, LineFormat) {
    const std::string h = header("Dpcc", "MESSAGE");
    const std::string longName(25, 'n');
    const std::string hugeName(260, 'n');
    // The limit of 253 covers header and message together and leaves out the newline. With the
    // 34-character header, 300 letters are cut to 253 - 34 = 219. In the blanks case 34 + 200 =
    // 234 characters come first, so the cut keeps 19 blanks, which are then trimmed, and "tail"
    // lies beyond it.
    struct Case {
        const char* what;
        std::string name;
        std::string message;
        std::string expected;
    } cases[] = {
        {"plain", "Dpcc", "hello", h + "hello\n"},
        {"empty message drops the header's last blank", "Dpcc", "", h.substr(0, h.size() - 1) + "\n"},
        {"trailing white space becomes one newline", "Dpcc", "abc \t\n\r\v\f \n", h + "abc\n"},
        {"inner newline stays", "Dpcc", "a\nb", h + "a\nb\n"},
        {"long name not shortened", longName, "x", header(longName, "MESSAGE") + "x\n"},
        {"cut to 253 characters", "Dpcc", std::string(300, 'm'), h + std::string(253 - h.size(), 'm') + "\n"},
        {"blanks at the cut are trimmed", "Dpcc", std::string(200, 'm') + std::string(100, ' ') + "tail",
         h + std::string(200, 'm') + "\n"},
        {"header of 253 characters or more leaves no message", hugeName, "lost", std::string(253, 'n') + "\n"},
    };
    for (const Case& c : cases) {
        const Logger logger(c.name);
        EXPECT_EQ(printed(logger, LOG_MESSAGE, c.message), c.expected) << c.what;
    }
    // Pins the header length that the cut cases depend on. A header longer than 253 would make the
    // unsigned 253 - h.size() wrap round.
    EXPECT_EQ(header("Dpcc", "MESSAGE").size(), 34u);
}

// A logger at the default level 6 prints MESSAGE and more severe lines, drops
// INFO and DEBUG lines without counting them; a FATAL line prints, counts and throws.
TEST_F(LoggerTest, LevelFilterAndCounts) {
    const Logger logger("Stage");
    ASSERT_EQ(logger.getLevel(), LOG_MESSAGE);
    const struct {
        int level;
        bool prints;
    } rows[] = {{LOG_DEFAULT, true}, {LOG_ERROR, true},  {LOG_WARNING, true}, {LOG_CONFIG, true},
                {LOG_OUTPUT, true},  {LOG_MESSAGE, true}, {LOG_INFO, false},  {LOG_DEBUG, false},
                {LOG_DEBUG2, false}};
    for (const auto& row : rows) {
        const std::string line = printed(logger, row.level, "text");
        EXPECT_EQ(!line.empty(), row.prints) << getLogLevelName(row.level);
        // isEnabled must give the same answer as print, so that a caller can ask first and skip
        // preparing a line that would be dropped.
        EXPECT_EQ(logger.isEnabled(row.level), row.prints) << getLogLevelName(row.level);
    }
    // Slot 0 holds the total, not a count of its own level. Five lines from ERROR to MESSAGE plus
    // the LOG_DEFAULT line make 6, and the three dropped lines add nothing.
    EXPECT_EQ(logLineCounts[0], 6) << "the total counts the level-0 line too";
    for (int level = LOG_FATAL; level <= LOG_DEBUG2; ++level)
        EXPECT_EQ(logLineCounts[level], level >= LOG_ERROR && level <= LOG_MESSAGE ? 1 : 0) << level;

    // A plain try block is used because the exception's text is checked too. It must equal the
    // whole printed line, with header and final newline.
    try {
        logger.print(LOG_FATAL, "broken %d", 7);
        FAIL() << "a FATAL line must throw";
    } catch (const XFatalError& error) {
        const std::string line = header("Stage", "FATAL") + "broken 7\n";
        EXPECT_EQ(error.what(), line);
        EXPECT_NE(readFile(runLog).find(line), std::string::npos) << "printed before the throw";
    }
    // The count is raised before the exception leaves print, so a caller that catches it still
    // finds the fatal line counted.
    EXPECT_EQ(logLineCounts[LOG_FATAL], 1);
    EXPECT_EQ(globalLogFile, nullptr) << "the run log is closed by a fatal line";
}

TEST_F(LoggerTest, FatalFlushesEveryStdioStreamBeforeThrowing) {
    const std::string registerLog = scratch.file("register.txt");
    FILE* other = std::fopen(registerLog.c_str(), "w");
    ASSERT_NE(other, nullptr);
    std::fputs("0 00000400 00020a97\n", other);  // still in the stream's buffer
    // The stream stays open across the throw and is closed only after the file has been read. The
    // record can therefore have reached the file only through the flush done by the fatal line,
    // not through fclose.
    EXPECT_THROW(Logger("Stage").print(LOG_FATAL, "stop"), XFatalError);
    EXPECT_EQ(readFile(registerLog), "0 00000400 00020a97\n");
    std::fclose(other);
}

TEST_F(LoggerTest, FatalHelperNeverReturns) {
    const Logger logger("Stage");
    EXPECT_THROW(logger.fatal("image has no %s component", "R"), XFatalError);
    fatalityLevel = LOG_DEFAULT;  // only reachable by assignment: the line then returns
    // Here the print inside fatal() comes back without throwing, and fatal() itself then throws
    // XDummy. Code after a call to fatal() can thus count on not being reached, whatever the
    // fatality level is.
    EXPECT_THROW(logger.fatal("must not go on"), XDummy);
}

TEST_F(LoggerTest, FatalityLevelErrorMakesErrorsThrow) {
    // The fatality level is a threshold: a line at that level throws, and the less severe WARNING
    // does not. LOG_DEFAULT is exempt, although its number 0 lies below the threshold.
    fatalityLevel = LOG_ERROR;
    EXPECT_THROW(Logger("Stage").print(LOG_ERROR, "now fatal"), XFatalError);
    EXPECT_NO_THROW(Logger("Stage").print(LOG_WARNING, "still a warning"));
    EXPECT_NO_THROW(Logger("Stage").print(LOG_DEFAULT, "never throws"));
}

TEST_F(LoggerTest, FirstWarningAndFirstErrorAndSummary) {
    const Logger logger("Stage");
    logger.print(LOG_ERROR, "first error");
    logger.print(LOG_WARNING, "warning after an error");
    logger.print(LOG_ERROR, "second error");
    EXPECT_EQ(firstWarning, "") << "a warning after an error is not the first warning";
    EXPECT_EQ(firstError, header("Stage", "ERROR") + "first error\n");

    // Starts a second scenario within the same test. Without the reset, the three lines above
    // would still be counted and the error already recorded would remain the first one. The
    // initLogging call below then truncates the run log, so the final comparison can cover the
    // whole file.
    resetLoggingState();
    defaultLogEnableStdout = false;
    initLogging(runLog);
    logger.print(LOG_WARNING, "w1");
    logger.print(LOG_WARNING, "w2");
    logger.print(LOG_ERROR, "e1");
    EXPECT_EQ(firstWarning, header("Stage", "WARNING") + "w1\n");
    // The result tells whether errors were counted, not whether the close worked. One error gives
    // true here, while CleanRunReportsSuccess gets false with only a warning.
    EXPECT_TRUE(closeLogging(true));
    // The summary follows the printed lines in a fixed order: totals, first warning, first error.
    // The stored lines already end in a newline, so the newline that starts each heading shows as
    // a blank line.
    EXPECT_EQ(readFile(runLog), header("Stage", "WARNING") + "w1\n" + header("Stage", "WARNING") + "w2\n" +
                                    header("Stage", "ERROR") + "e1\n" + "1 error(s), 2 warning(s), 3 lines total\n" +
                                    "\nFirst warning was:\n" + header("Stage", "WARNING") + "w1\n" +
                                    "\nFirst error was:\n" + header("Stage", "ERROR") + "e1\n");
}

// Counts cover the whole run: the second frame's summary reports both errors,
// and each frame truncates the run log.
TEST_F(LoggerTest, CountsAreCumulativeOverFrames) {
    // One logger serves both frames. It writes to whichever run log is open at the time, so it
    // outlives the close and the reopening.
    const Logger logger("Stage");
    logger.print(LOG_ERROR, "frame 0");
    EXPECT_TRUE(closeLogging(true));
    initLogging(runLog);
    logger.print(LOG_ERROR, "frame 1");
    EXPECT_TRUE(closeLogging(true));
    // The line of frame 0 was lost when the log was truncated. It appears here only because the
    // first error is kept in memory across frames.
    EXPECT_EQ(readFile(runLog), header("Stage", "ERROR") + "frame 1\n" + "2 error(s), 0 warning(s), 2 lines total\n" +
                                    "\nFirst error was:\n" + header("Stage", "ERROR") + "frame 0\n");
}

// The project's own "warning:" and "error:" lines on standard error count in the summary
// beside the loggers' lines, and the first of them is the first warning it names.
TEST_F(LoggerTest, DiagnosticLinesCountInTheSummary) {
    defaultLogEnableStdout = false;
    initLogging(runLog);
    ::testing::internal::CaptureStderr();
    printWarning("cfg.ini:3: [AWB_gain] awb_gain_r = 5 is outside 0..3.996; 3.996 is used");
    Logger("Stage").print(LOG_WARNING, "w1");
    printError("cfg.ini: 1 value(s) cannot be used");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closeLogging(true));
    // The two diagnostics have no line of their own in the body of the run log. They show only in
    // the totals, 1 + 1 = 2 warnings and 3 lines in all, and as the first warning and first error,
    // with their prefix in place of a logger header.
    EXPECT_EQ(readFile(runLog), header("Stage", "WARNING") + "w1\n" + "1 error(s), 2 warning(s), 3 lines total\n" +
                                    "\nFirst warning was:\n" +
                                    "warning: cfg.ini:3: [AWB_gain] awb_gain_r = 5 is outside 0..3.996; 3.996 is used\n" +
                                    "\nFirst error was:\nerror: cfg.ini: 1 value(s) cannot be used\n");
}

TEST_F(LoggerTest, CleanRunReportsSuccess) {
    Logger("Stage").print(LOG_WARNING, "only a warning");
    EXPECT_FALSE(closeLogging(true));
}

TEST_F(LoggerTest, ReadLogLevel) {
    Parameters::addSection("levels");
    const int current = LOG_OUTPUT;
    // Case does not matter and a level may be shortened. "def" and "default" keep the current
    // level, but "de" and "defx" mean DEBUG. The row "o" expects the same level as the fallback,
    // so only the result of logLevelOfValue shows that it was recognised.
    const struct {
        const char* value;
        int expected;
    } rows[] = {
        {"info", LOG_INFO},    {"Inf", LOG_INFO},       {"I", LOG_INFO},        {"debug2", LOG_DEBUG2},
        {"D2", LOG_DEBUG2},    {"de", LOG_DEBUG},       {"d", LOG_DEBUG},       {"def", current},
        {"DEFAULT", current},  {"defx", LOG_DEBUG},     {"7", current},         {"", current},
        {"fatal", LOG_FATAL},  {"e", LOG_ERROR},        {"Warning", LOG_WARNING}, {"config", LOG_CONFIG},
        {"o", LOG_OUTPUT},     {"message", LOG_MESSAGE}, {"xyz", current},
    };
    for (const auto& row : rows) {
        Parameters::setValue("logLevel", row.value);
        EXPECT_EQ(readLogLevel("logLevel", current), row.expected) << "'" << row.value << "'";
        // Only the values that name no level ("7", "xyz") are unreadable; the ones that
        // keep the level by name read.
        int level = -1;
        const bool names = std::string(row.value) != "7" && std::string(row.value) != "xyz";
        EXPECT_EQ(logLevelOfValue(row.value, current, level), names) << "'" << row.value << "'";
        EXPECT_EQ(level, row.expected) << "'" << row.value << "'";
    }
    EXPECT_EQ(readLogLevel("absent", LOG_DEBUG2), LOG_DEBUG2);
    // The fallback comes back unchanged, even when it is LOG_DEFAULT; it is not turned into a real
    // level.
    EXPECT_EQ(readLogLevel("absent", LOG_DEFAULT), LOG_DEFAULT);
}

// logEnableStdout = 0 in one stage's section silences only that stage on
// standard output; both still reach the run log.
TEST_F(LoggerTest, PerLoggerStandardOutputChoice) {
    defaultLogEnableStdout = true;
    Parameters::addSection("Quiet");
    Parameters::setValue("logEnableStdout", "0");
    Logger quiet("Quiet");
    // The section is looked up by the logger's name and takes effect at this call. "Loud" has no
    // section, so its own configure() leaves it with the default set above, which is to print.
    quiet.configure();
    Logger loud("Loud");
    loud.configure();
    testing::internal::CaptureStdout();
    quiet.print(LOG_MESSAGE, "from quiet");
    loud.print(LOG_MESSAGE, "from loud");
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, header("Loud", "MESSAGE") + "from loud\n");
    EXPECT_EQ(logText(), header("Quiet", "MESSAGE") + "from quiet\n" + header("Loud", "MESSAGE") + "from loud\n");
}

TEST_F(LoggerTest, ConfigureOwnFileAndLevel) {
    const std::string ownLog = scratch.file("stage.log");
    test_outputs::plan(output_kinds::kLog, {ownLog});
    Parameters::addSection("Lsc");
    Parameters::setValue("log_file", ownLog);  // names compare normalised
    Parameters::setValue("LOGLEVEL", "info");
    Logger logger("LSC");
    logger.configure();
    EXPECT_EQ(logger.getLevel(), LOG_INFO);
    EXPECT_TRUE(logger.hasOwnFile());
    // INFO lies below the default level, so this line appears only if the level from the section
    // was applied.
    logger.print(LOG_INFO, "own file only");
    // The logger still holds its file open, so the buffered line has to be flushed before the file
    // can be read by name.
    std::fflush(nullptr);
    EXPECT_EQ(readFile(ownLog), header("LSC", "INFO") + "own file only\n") << "written as it goes";
    EXPECT_EQ(logText(), "") << "never to both files";
}

TEST_F(LoggerTest, UnopenableOwnFileFallsBackToRunLog) {
    const std::string missing = scratch.file("no/such/dir/stage.log");
    test_outputs::plan(output_kinds::kLog, {missing});
    Parameters::addSection("Lsc");
    Parameters::setValue("logFile", missing);
    Logger logger("Lsc");
    // A failed open does not throw. It is reported as an ERROR line under the logger's own name,
    // and since the logger has no file of its own, that report goes to the run log as well.
    logger.configure();
    EXPECT_FALSE(logger.hasOwnFile());
    logger.print(LOG_MESSAGE, "to the run log");
    EXPECT_EQ(logText(), header("Lsc", "ERROR") + "cannot open log file `" + missing + "'\n" +
                             header("Lsc", "MESSAGE") + "to the run log\n");
}

TEST_F(LoggerTest, ConfigureWithoutSectionChangesNothing) {
    Logger logger("Nobody");
    // CONFIG differs from the default MESSAGE, so a configure() that reset the level would be
    // noticed.
    logger.setLevel(LOG_CONFIG);
    logger.configure();
    EXPECT_EQ(logger.getLevel(), LOG_CONFIG);
    EXPECT_FALSE(logger.hasOwnFile());
}

TEST_F(LoggerTest, OutputLinesGoToTheExtraDumpLog) {
    const Logger logger("Stage");
    logger.print(LOG_OUTPUT, "value=%d", 12);
    logger.print(LOG_MESSAGE, "not an output line");
    logger.print(LOG_OUTPUT, "%s", "");
    closeLogging(false);
    // The extra dump log receives the bare message without a header, and only from OUTPUT lines.
    EXPECT_EQ(readFile(extraDumpLogName), "value=12\n\n");
}

TEST_F(LoggerTest, UnopenableExtraDumpLogIsReportedAtEveryOutputLine) {
    extraDumpLogName = scratch.file("no/such/dir/x.log");
    test_outputs::plan(output_kinds::kLog, {extraDumpLogName});
    const Logger logger("Stage");
    logger.print(LOG_OUTPUT, "a");
    logger.print(LOG_OUTPUT, "b");
    // The report carries the name "main" rather than "Stage", and follows the OUTPUT line that set
    // off the attempt. The open is tried again at the next OUTPUT line, so two lines give two
    // reports.
    const std::string error = header("main", "ERROR") + "cannot open extra dump log file `" + extraDumpLogName + "'\n";
    EXPECT_EQ(logText(), header("Stage", "OUTPUT") + "a\n" + error + header("Stage", "OUTPUT") + "b\n" + error);
}

TEST_F(LoggerTest, InitLoggingReadsSectionMain) {
    closeLogging(false);
    const std::string mainLog = scratch.file("main.log");
    test_outputs::plan(output_kinds::kLog, {mainLog});
    Parameters::addSection("main");
    Parameters::setValue("logFile", mainLog);
    Parameters::setValue("logLevel", "debug");
    Parameters::setValue("fatalityLevel", "error");
    Parameters::setValue("logEnableStdout", "no");
    Parameters::setValue("xtraDmplogFile", "");
    // Created before initLogging so that it takes the old default level. A new default reaches
    // only loggers constructed afterwards.
    const Logger before("Before");
    // The logFile in section main takes precedence over this argument, as the read of mainLog at
    // the end shows.
    initLogging("ignored.log");
    const Logger after("After");
    EXPECT_EQ(before.getLevel(), LOG_MESSAGE) << "existing loggers keep their level";
    EXPECT_EQ(after.getLevel(), LOG_DEBUG);
    EXPECT_EQ(fatalityLevel, LOG_ERROR);
    EXPECT_FALSE(defaultLogEnableStdout);
    after.print(LOG_OUTPUT, "no extra dump log");
    EXPECT_EQ(extraDumpLogFile, nullptr);
    closeLogging(false);
    // closeLogging(false) writes no summary, so the printed line is all the file holds.
    EXPECT_EQ(readFile(mainLog), header("After", "OUTPUT") + "no extra dump log\n");
}

TEST_F(LoggerTest, EmptyLogFileNameMeansNoRunLog) {
    closeLogging(false);
    initLogging("");
    EXPECT_EQ(globalLogFile, nullptr);
}

}  // namespace
