// The bundled example runs as scripts/run_example.sh makes them (examples/run_examples.sh in
// a tree laid out as the source tree, its work in build/example): each configuration runs
// in a directory of its own, so no run replaces another's files, and in each the luma
// memory dump of every frame holds the bytes of that frame's Y plane in the run's video.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::readFile;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 2;

// The bundled configurations, examples/example*.ini.
std::set<std::string> bundledConfigurations() {
    std::set<std::string> names;
    if (DIR* dir = opendir(PIPELINE_SOURCE_DIR "/examples")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind("example", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0)
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// The bytes of a memory dump, one "ADDRESS BYTE" line (hexadecimal) each, at their
// addresses; false when a line is not one or an address is not the next.
bool dumpBytes(const std::string& text, std::string& bytes) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        unsigned address = 0;
        unsigned value = 0;
        char end = 0;
        if (std::sscanf(line.c_str(), "%8x %8x%c", &address, &value, &end) != 2 || address != bytes.size() ||
            value > 0xFF)
            return false;
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

TEST(ExampleRuns, EachRunsInADirectoryOfItsOwnAndItsLumaDumpIsItsVideosYPlane) {
    const struct {
        const char* configuration;
        const char* directory;  // below build/example
        const char* video;
    } runs[] = {
        {"example.ini", ".", "chart.yuv"},
        {"example_calibrated.ini", "calibrated", "chart_awb.yuv"},
        {"example_v1.ini", "v1", "chart.yuv"},
    };
    std::set<std::string> listed;
    for (const auto& run : runs) listed.insert(run.configuration);
    EXPECT_EQ(listed, bundledConfigurations()) << "every bundled configuration has its row";

    driver_test::ScratchDir scratch;
    ASSERT_EQ(mkdir("tree", 0777), 0);
    ASSERT_EQ(mkdir("tree/build", 0777), 0);
    ASSERT_EQ(symlink(PIPELINE_SOURCE_DIR "/examples", "tree/examples"), 0);
    driver_test::ProgramOptions options;
    options.timeLimitSeconds = 600;
    const driver_test::ProgramRun made = driver_test::runProgram(
        "tree/examples/run_examples.sh", {PIPELINE_SIM_BINARY, PIPELINE_SIM_V1_BINARY, "tree/build/example"}, options);
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    EXPECT_EQ(made.output.find("error:"), std::string::npos) << made.output;

    const size_t lumaBytes = static_cast<size_t>(kWidth) * kHeight;
    const size_t frameBytes = lumaBytes * 3 / 2;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.configuration);
        const std::string directory = std::string("tree/build/example/") + run.directory + "/";
        const std::string video = readFile(directory + run.video);
        ASSERT_EQ(video.size(), kFrames * frameBytes);
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(frame);
            std::string dump;
            ASSERT_TRUE(dumpBytes(
                readFile(directory + "dump_isp0_sensorid0_mi_mp_out_data_y_frame" + std::to_string(frame) + ".txt"),
                dump));
            const std::string plane = video.substr(frame * frameBytes, lumaBytes);
            ASSERT_EQ(dump.size(), plane.size());
            size_t differing = 0;
            size_t first = plane.size();
            for (size_t i = 0; i < plane.size(); ++i) {
                if (dump[i] == plane[i]) continue;
                if (differing++ == 0) first = i;
            }
            EXPECT_EQ(differing, 0u) << "bytes differ, the first at x " << first % kWidth << " y " << first / kWidth;
        }
    }
}

}  // namespace
