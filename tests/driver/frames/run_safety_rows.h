// The rows of the run-safety tests: one whole run of pipeline_sim each, in a fresh
// directory holding a 4x4 input and the row's configuration, and the checks every row
// makes of it (its status and line, an "error:" line only with a non-zero status, the
// input, the configuration and the row's kept files unchanged). Each concern's TEST
// holds a table of rows in a file of its own, so CTest runs the concerns side by side.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "frame_driver_fixture.h"
#include "run_safety_support.h"

namespace frame_test {

const std::string kFrame = "width = 4\nheight = 4\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";
const std::string kVideo = "dump_yuv_video = 1\nyuv_video_filename = v.yuv\n";
const std::string kTemporalDenoise = "[DENOISE3D]\nDenoise3D_enable = 1\n";
const std::string kDumpCase = "dump_case_enable = 1\ncase_directory = case\n";
// Long enough for a program that hangs to be told apart from one that ends.
constexpr unsigned kTimeLimitSeconds = 60;

const std::vector<std::string> kRunArguments = {"-pf", "cfg.ini"};

inline std::string fourByFour(uint16_t value) { return rawSamples16(std::vector<uint16_t>(16, value)); }

// `count` frames of width x height samples, in0.raw .. in<count-1>.raw.
inline void writeSeries(int count, int width, int height) {
    const std::string frame = rawSamples16(std::vector<uint16_t>(static_cast<size_t>(width) * height, 0x123));
    for (int i = 0; i < count; ++i) writeFile("in" + std::to_string(i) + ".raw", frame);
}

// A run of the series with `readKeys` added to its [read] section.
inline std::string seriesConfig(int count, int width, int height, const std::string& readKeys = "") {
    return "[read]\noutputname = o\nwidth = " + std::to_string(width) + "\nheight = " + std::to_string(height) +
           "\nframes = " + std::to_string(count) + "\n" + readKeys + kInput;
}

inline driver_test::ProgramOptions limited(int resource, rlim_t value) {
    driver_test::ProgramOptions options;
    options.limits.push_back({resource, value});
    return options;
}

inline void writeEarlier(const std::vector<std::string>& names) {
    for (const std::string& name : names) writeFile(name, "an earlier run's " + name + "\n");
}

inline bool isLink(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// One run of the program: what the directory holds before it (setUp, and in0.raw holding
// a 4x4 frame), the configuration and arguments, how the child starts, what the test does
// while the program runs, and the outcome: its status (-1 for a run a signal ended), a
// line it prints (or nullptr for a run that prints no "error:" at all), the files besides
// the input and the configuration that keep their bytes, and what else the directory
// must hold afterwards.
struct SafetyCase {
    const char* name;
    std::function<void()> setUp;
    std::string config;
    int status;
    const char* message;
    std::vector<std::string> kept = {};
    std::vector<std::string> arguments = kRunArguments;
    driver_test::ProgramOptions options = {};
    std::function<void(driver_test::RunningProgram&)> whileRunning = nullptr;
    std::function<void(const driver_test::ProgramRun&)> check = nullptr;
};

// What a row holds while its run goes, released after the run: the reading ends of the
// FIFOs the run writes its video ("v.yuv") and a frame's memory-interface dump to, the
// working directory's lock, and the run's process ID.
struct Holdings {
    std::unique_ptr<FifoReader> video;
    std::unique_ptr<FifoReader> frameDump;
    std::unique_ptr<DirectoryLock> lock;
    pid_t pid = 0;
    void release() {
        video.reset();
        frameDump.reset();
        lock.reset();
    }
};
inline Holdings held;

// The video of a 256x256 frame: more than a pipe holds, so a run writing it to a FIFO
// waits inside that frame's video write until the test reads.
constexpr size_t kVideoFrameBytes = 256 * 256 * 3 / 2;

inline void videoToFifo() { held.video = std::make_unique<FifoReader>("v.yuv"); }

// Three 256x256 frames whose frame 2 writes its memory-interface dump to a FIFO: frame 2
// waits inside its processing, after its start, until the test reads (the run needs
// kDumpCase).
inline void threeFramesWithFrameTwoWaiting() {
    writeSeries(3, 256, 256);
    held.frameDump = std::make_unique<FifoReader>("dump_isp0_sensorid0_mi_mp_out_data_y_frame2.txt");
}

// Ends the run with SIGTERM once frame 2 waits in its dump.
inline void terminateWhileFrameTwoWaits(driver_test::RunningProgram& program) {
    ASSERT_EQ(held.frameDump->read(1), 1u);
    program.signal(SIGTERM);
}

// Every "error:" line of the run comes with a non-zero status.
inline void expectErrorMeansFailure(const driver_test::ProgramRun& run) {
    if (run.output.find("error:") != std::string::npos) {
        EXPECT_NE(run.exitStatus, 0) << run.output;
    }
}

// Runs each row in a fresh scratch directory and checks what every row promises.
inline void runSafetyRows(const std::vector<SafetyCase>& cases) {
    for (const SafetyCase& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        writeFile("in0.raw", fourByFour(0x123));
        writeFile("cfg.ini", row.config);
        row.setUp();
        const std::string inputBefore = readFile("in0.raw");
        const std::string configBefore = readFile("cfg.ini");
        std::vector<std::string> keptBefore;
        for (const std::string& name : row.kept) keptBefore.push_back(readFile(name));
        driver_test::ProgramOptions options = row.options;
        if (options.timeLimitSeconds == 0) options.timeLimitSeconds = kTimeLimitSeconds;
        driver_test::RunningProgram program(PIPELINE_SIM_BINARY, row.arguments, options);
        if (row.whileRunning) row.whileRunning(program);
        const driver_test::ProgramRun run = program.finish();
        held.release();
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        if (row.message != nullptr) {
            EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
        }
        expectErrorMeansFailure(run);
        EXPECT_EQ(readFile("in0.raw"), inputBefore) << "the input is never written";
        EXPECT_EQ(readFile("cfg.ini"), configBefore) << "the configuration is never written";
        for (size_t k = 0; k < row.kept.size(); ++k) {
            EXPECT_EQ(readFile(row.kept[k]), keptBefore[k]) << row.kept[k];
        }
        if (row.check) row.check(run);
    }
}

// Runs the program in the fresh directory `directory` (made here, the working directory
// for the run) on a copy of `inputs` and the configuration `config`, with `options`.
inline driver_test::ProgramRun runInDirectoryBeside(const std::string& directory,
                                                    const std::vector<std::string>& inputs, const std::string& config,
                                                    driver_test::ProgramOptions options = {}) {
    driver_test::ProgramRun run;
    EXPECT_EQ(mkdir(directory.c_str(), 0777), 0) << directory;
    for (const std::string& name : inputs) writeFile(directory + "/" + name, readFile(name));
    writeFile(directory + "/cfg.ini", config);
    if (chdir(directory.c_str()) != 0) return run;
    if (options.timeLimitSeconds == 0) options.timeLimitSeconds = kTimeLimitSeconds;
    run = driver_test::runProgram(PIPELINE_SIM_BINARY, kRunArguments, options);
    EXPECT_EQ(chdir(".."), 0);
    return run;
}

}  // namespace frame_test
