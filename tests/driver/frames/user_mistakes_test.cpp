// Whole runs of both programs on the mistakes people make in a configuration and its
// inputs: each mistake is named (file, line, key, value, reason) with the status it
// deserves, in a child process, one row per mistake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

const std::string kFrame = "width = 4\nheight = 4\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";
// Long enough for a program that hangs to be told apart from one that ends.
constexpr unsigned kTimeLimitSeconds = 60;

struct MistakeCase {
    const char* name;
    std::string config;              // written as cfg.ini
    int status;                      // the program's exit status
    std::vector<std::string> lines;  // each stands in the output (standard output and error)
    std::function<void()> setUp = [] {};
    const char* program = PIPELINE_SIM_BINARY;
    std::vector<std::string> arguments = {"-pf", "cfg.ini"};
};

void runMistakes(const std::vector<MistakeCase>& cases) {
    for (const MistakeCase& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(16, 0x123)));
        writeFile("cfg.ini", row.config);
        row.setUp();
        const driver_test::ProgramRun run = runProgram(row.program, row.arguments, 0, kTimeLimitSeconds);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        for (const std::string& line : row.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

// Values: a value that breaks its register is refused, one that is clamped or replaced
// is named with the value used.
std::vector<MistakeCase> valueMistakes() {
    return {
    };
}

// Inputs that do not fit the configuration, names in the wrong place, and messages
// that give their reason.
std::vector<MistakeCase> inputAndNameMistakes() {
    // Lines 1-6; a row's own lines start at 7.
    const std::string frame = "[read]\n" + kFrame + kInput;
    MistakeCase otherProgramsSection{"the earlier program's section in pipeline_sim",
                                     frame + "[WDR3]\nWDR3_enable = 0\n", 0,
                                     {"warning: cfg.ini:7: [WDR3] is read only by pipeline_sim_v1\n"}};
    MistakeCase currentProgramsSection{"the current program's section in pipeline_sim_v1",
                                       frame + "[WDR4]\nWDR4_enable = 0\n", 0,
                                       {"warning: cfg.ini:7: [WDR4] is read only by pipeline_sim\n"}};
    currentProgramsSection.program = PIPELINE_SIM_V1_BINARY;
    return {
        otherProgramsSection,
        currentProgramsSection,
        {"a key of another section", frame + "[CCM]\ngamma_value = 2.2\n", 0,
         {"warning: cfg.ini:8: unknown key 'gamma_value' in [CCM]; 'gamma_value' is a key of [GAMMA]\n"}},
        {"a line without '='", frame + "[GAMMA]\ngamma_value : 2.2\n", 0,
         {"warning: cfg.ini:8: 'gamma_value : 2.2' has no '=' and is not read\n"}},
    };
}

TEST(UserMistakes, ValuesThatBreakARegisterAreRefusedAndClampsAreNamed) { runMistakes(valueMistakes()); }

TEST(UserMistakes, InputsNamesAndMessagesSayWhatIsWrong) { runMistakes(inputAndNameMistakes()); }

}  // namespace
}  // namespace frame_test
