// Command line of pipeline_sim.
#include "driver/command_line.h"

#include <cstdio>
#include <cstring>

#include "vpp_core/diagnostics.h"

namespace {

constexpr int kFewestArguments = 3;  // program, "-pf", file
constexpr int kMostArguments = 4;    // ... and "-rpt"

void printUsage(const char* problem, const char* programName) {
    std::printf("\n error: %s! \n", problem);
    std::printf("\n Usage: pipeline_sim.exe -pf isp_confile_name.txt\n");
    std::printf("\n For how to create isp config file, please refer to the readme.txt in the package.\n");
    std::printf("\n");
    std::printf("'%s --help' lists the options, the files a run writes and the exit statuses.\n", programName);
}

}  // namespace

CommandLineResult parseCommandLine(int argc, const char* const argv[], CommandLine& commandLine,
                                   const char* programName) {
    commandLine = CommandLine{};
    if (argc < kFewestArguments || argc > kMostArguments) {
        printUsage(argc < kFewestArguments ? "missing arguments" : "wrong arguments", programName);
        return CommandLineResult::usageError;
    }
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-pf") == 0) {
            if (i + 1 >= argc) {
                std::printf("error: missing argument for %s\n", argument);
                return CommandLineResult::missingOptionValue;
            }
            commandLine.configFile = argv[++i];
            continue;
        }
        if (std::strcmp(argument, "-rpt") == 0) {
            commandLine.reportEnabled = true;
            continue;
        }
        const char* rest = argument;
        while (*rest == '-') ++rest;
        if (*rest == '\0')
            std::printf("warning: argument %d is empty!\n", i);
        else
            printWarning("argument '%s' is ignored; see --help", argument);
    }
    return CommandLineResult::run;
}

bool asksForHelp(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-pf") == 0) {
            ++i;  // the file name, whatever it looks like
            continue;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
    }
    return false;
}
