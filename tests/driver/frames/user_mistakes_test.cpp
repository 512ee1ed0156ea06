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
    const std::string head = "[read]\n" + kFrame + kInput;  // lines 1-6
    const char* const refused = "error: cfg.ini: 1 value(s) cannot be used; the configuration is refused";
    // A frame large enough that no stage warns about its size: the summary then counts
    // the clamp's warning alone.
    const std::string cleanHead = "[read]\nwidth = 32\nheight = 32\n" + kInput;  // lines 1-6
    const auto cleanInput = [] { writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(32 * 32, 0x123))); };
    return {
        {"gamma below 0 would overflow the curve's 10-bit points", head + "[GAMMA]\ngamma_value = -2\n", 10,
         {"error: cfg.ini:8: [GAMMA] gamma_value = -2: must be a finite number above 0", refused}},
        {"gamma 0 would darken the picture to black", head + "[GAMMA]\ngamma_value = 0\n", 10,
         {"error: cfg.ini:8: [GAMMA] gamma_value = 0: must be a finite number above 0"}},
        {"aberration term too wide for its 9-bit field", head + "[DEMOSAIC]\ncac_enable = 1\nc_red = 20\n", 10,
         {"error: cfg.ini:9: [DEMOSAIC] c_red = 20: must be above -16.0625 and below 16"}},
        {"logger switch that is no switch", head + "[main]\nlogEnableStdout = maybe\n", 10,
         {"error: cfg.ini:8: [main] logEnableStdout = maybe cannot be read as a switch"}},
        {"log level that names no level", head + "[main]\nlogLevel = verbose\n", 10,
         {"error: cfg.ini:8: [main] logLevel = verbose cannot be read as a log level"}},
        {"fatality level given as a number", head + "[main]\nfatalityLevel = 3\n", 10,
         {"error: cfg.ini:8: [main] fatalityLevel = 3 cannot be read as a log level"}},
        {"picture depth that is no number", head + "[imagewriteConverter]\nbits = abc\n", 10,
         {"error: cfg.ini:8: [imagewriteConverter] bits = abc cannot be read as an integer", refused}},
        {"interlacing that is no switch", head + "[imagewriteConverter]\ninterlaced = maybe\n", 10,
         {"error: cfg.ini:8: [imagewriteConverter] interlaced = maybe cannot be read as a switch"}},
        {"clamped white-balance gain", cleanHead + "[AWB_gain]\nawb_gain_r = 5\n", 0,
         {"warning: cfg.ini:8: [AWB_gain] awb_gain_r = 5 is outside 0..3.996; 3.996 is used",
          "0 error(s), 1 warning(s), 4 lines total"},
         cleanInput},
        {"earlier program's filter level outside its table", cleanHead + "[DEMOSAIC]\nfilt_denoise_level = 15\n", 0,
         {"warning: cfg.ini:8: [DEMOSAIC] filt_denoise_level = 15 is outside 0..10; the default 2 is used",
          "0 error(s), 1 warning(s), 4 lines total"},
         cleanInput, PIPELINE_SIM_V1_BINARY},
    };
}

// Inputs that do not fit the configuration, names in the wrong place, and messages
// that give their reason.
std::vector<MistakeCase> inputAndNameMistakes() {
    return {
    };
}

TEST(UserMistakes, ValuesThatBreakARegisterAreRefusedAndClampsAreNamed) { runMistakes(valueMistakes()); }

TEST(UserMistakes, InputsNamesAndMessagesSayWhatIsWrong) { runMistakes(inputAndNameMistakes()); }

}  // namespace
}  // namespace frame_test
