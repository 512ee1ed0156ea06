// A whole configuration run of pipeline_sim with the dump case on: its frame-0 register
// log, byte for byte, against the log derived by hand from the tuning sections.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DumpCaseRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tuning_dump_case_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
    }
    void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Runs pipeline_sim -pf config.ini in the scratch directory; its console goes to a file.
    int runProgram(const std::string& config) {
        std::ofstream(dir_ + "/config.ini", std::ios::binary) << config;
        const std::string command = "cd '" + dir_ + "' && '" PIPELINE_SIM_BINARY "' -pf config.ini > console.txt 2>&1 < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
};

TEST_F(DumpCaseRun, SmallConfigurationLogsEveryTuningWriteInOrder) {
    const std::string caseDir = std::string(PIPELINE_TEST_DATA) + "/tuning/dump_case_small";
    // One frame of 64 x 48 zero samples: input_0000.raw of frame 0 is input_00000.raw.
    std::ofstream(dir_ + "/input_00000.raw", std::ios::binary) << std::string(64 * 48 * 2, '\0');
    ASSERT_EQ(runProgram(readWholeFile(caseDir + "/config.ini")), 0) << readWholeFile(dir_ + "/console.txt");
    const std::string expected = readWholeFile(caseDir + "/expected_register_frame0.txt");
    ASSERT_FALSE(expected.empty());
    // The configuration's writes open the frame-0 log; the frame's own writes follow them.
    const std::string log = readWholeFile(dir_ + "/golden_case/dump_isp0_sensor0_register_frame0.txt");
    EXPECT_GT(log.size(), expected.size());
    EXPECT_EQ(log.substr(0, expected.size()), expected);

    const std::string console = readWholeFile(dir_ + "/console.txt");
    EXPECT_NE(console.find("ISP_STITCHING0_EXP0_AWB_GAIN_G:16777472\n"
                           "ISP_STITCHING0_EXP0_AWB_GAIN_RB:25166080\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("DPC mode off\n\n"), std::string::npos) << console;
}

}  // namespace
