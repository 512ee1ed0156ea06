// Command line of pipeline_sim: "-pf <configuration file>" and "-rpt".
#pragma once

#include <string>

struct CommandLine {
    std::string configFile;     // empty when "-pf" was not given
    bool reportEnabled = false; // "-rpt": write the text report
};

enum class CommandLineResult {
    run,                  // arguments accepted (unknown ones are warned of and ignored)
    usageError,           // too few or too many arguments; usage printed
    missingOptionValue,   // "-pf" was the last argument; message printed
};

// Scans the arguments (argv[0] is the program) and prints the usage lines (and one that
// names `programName --help`), the missing-value message, the empty-argument warnings and
// a warning for each other argument, which is ignored.
CommandLineResult parseCommandLine(int argc, const char* const argv[], CommandLine& commandLine,
                                   const char* programName);

// Whether an argument asks for the help text: "-h" or "--help", not taken as the
// file name of "-pf". Checked before the argument count, so "pipeline_sim --help"
// alone is help, not a usage error.
bool asksForHelp(int argc, const char* const argv[]);
