// Test support for the framework: a scratch directory, whole-file reading, the
// temporary files an output leaves in the working directory, and a fixture that resets the process-wide logging state and captures every log
// line in a run log file instead of standard output.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../planned_outputs.h"
#include "driver/output_kinds.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"

namespace vpp_test {

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/vpp_core_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~ScratchDir() {
        const std::string command = "rm -rf '" + path_ + "'";
        if (path_ != "/tmp") (void)std::system(command.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Names in the working directory that end in ".partial": temporary files of outputs.
inline std::vector<std::string> temporaryFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// A log line's header as the format "%-20s | %-8s | " lays it out, by hand.
inline std::string header(const std::string& name, const std::string& level) {
    std::string paddedName = name;
    if (paddedName.size() < 20) paddedName.append(20 - paddedName.size(), ' ');
    std::string paddedLevel = level;
    if (paddedLevel.size() < 8) paddedLevel.append(8 - paddedLevel.size(), ' ');
    return paddedName + " | " + paddedLevel + " | ";
}

// The text of an XFatalError thrown by `statement` ("" when none was thrown).
template <typename Statement>
std::string fatalLine(Statement statement) {
    try {
        statement();
    } catch (const XFatalError& error) {
        return error.what();
    }
    return "";
}

inline void resetLoggingState() {
    closeLogging(false);
    defaultLogLevel = LOG_MESSAGE;
    fatalityLevel = LOG_FATAL;
    defaultLogEnableStdout = true;
    extraDumpLogName = "xtraDump.log";
    for (int& count : logLineCounts) count = 0;
    firstWarning.clear();
    firstError.clear();
    moduleRegistry.clear();
}

// Fresh logging state and an empty configuration store; every line that a
// logger without a file of its own prints goes to `runLog` only. The run log and the
// extra dump log are planned, as a run plans them.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Parameters::clear();
        resetLoggingState();
        clearRunFiles();
        defaultLogEnableStdout = false;
        extraDumpLogName = scratch.file("xtraDump.log");
        runLog = scratch.file("run.log");
        test_outputs::plan(output_kinds::kLog, {runLog, extraDumpLogName});
        initLogging(runLog);
    }
    void TearDown() override {
        resetLoggingState();
        Parameters::clear();
        clearRunFiles();
    }

    // Everything written to the run log so far.
    std::string logText() {
        if (globalLogFile != nullptr) std::fflush(globalLogFile);
        return readFile(runLog);  // written as it goes
    }

    ScratchDir scratch;
    std::string runLog;
};

}  // namespace vpp_test
