// A frame's end is one commit: whole runs of pipeline_sim, each with a library preloaded
// (frame_commit_faults.cpp) that raises a signal or fails a call at a chosen moment. A
// signal that arrives while a frame's video share is written and its files take their
// names takes effect once they all have (the frame is whole), one that arrives before
// leaves the frame out (it is absent), and so does a final name found unusable before
// anything is named; a rename that fails after every check names what it could not take
// back, and a removal that fails names the file. The video always holds the frames that
// completed and takes its name with them, whether the run ends by a failure or by a
// signal, on whichever thread it arrives; the run ends at once whatever the console does
// and whatever signal follows, and a signal handler found at the start (a profiler's) is
// left alone.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../driver_test_support.h"
#include "frame_test_support.h"
#include "run_safety_support.h"

namespace frame_test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr size_t kVideoShare = kWidth * kHeight * 3 / 2;  // a frame of the 4:2:0 video
constexpr int kFrames = 4;
constexpr unsigned kTimeLimitSeconds = 60;
// A run not ended this long after it started (after the row's action, for a row that acts
// while it runs) hangs: it is killed, with SIGKILL, as a handler may block SIGALRM.
constexpr int kHangSeconds = 20;

// The run: four 64x48 frames, each input different, with the video, the temporal
// denoise's state files and, with `dumps`, the dump case (register logs, input dumps
// and the memory-interface dumps); `extra` ends the configuration.
std::string commitConfig(int frames, bool dumps, const std::string& extra) {
    return "[read]\noutputname = o\nwidth = " + std::to_string(kWidth) + "\nheight = " + std::to_string(kHeight) +
           "\nframes = " + std::to_string(frames) + "\n" +
           (dumps ? "dump_case_enable = 2\ncase_directory = case\n" : "") +
           "dump_yuv_video = 1\nyuv_video_filename = out.yuv\n[HDR0]\nfilename = in.raw\nbit = 12\n"
           "[DENOISE3D]\nDenoise3D_enable = 1\n" +
           extra;
}

// in0.raw .. in3.raw: 12-bit samples, two bytes little-endian each, a ramp of its own per frame.
void writeInputs() {
    for (int frame = 0; frame < kFrames; ++frame) {
        std::string bytes;
        for (int k = 0; k < kWidth * kHeight; ++k) {
            const int sample = (300 * frame + 7 * k) % 4096;
            bytes += static_cast<char>(sample & 0xFF);
            bytes += static_cast<char>(sample >> 8);
        }
        writeFile("in" + std::to_string(frame) + ".raw", bytes);
    }
}

bool isInputOrConfiguration(const std::string& name) {
    return name == "cfg.ini" || (name.size() == 7 && name.compare(0, 2, "in") == 0 && name.compare(3, 4, ".raw") == 0);
}

using Files = std::map<std::string, std::string>;

// Every regular file under `directory` ("" for the working directory), by its name
// relative to it, with its bytes; the inputs and the configuration left out.
void collectFiles(const std::string& directory, Files& files) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = directory.empty() ? name : directory + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) collectFiles(path, files);
        if (S_ISREG(info.st_mode) && !isInputOrConfiguration(path)) files[path] = readFile(path);
    }
    closedir(dir);
}

Files filesHere() {
    Files files;
    collectFiles("", files);
    return files;
}

// What a complete run of `frames` frames of the configuration leaves, run in a directory
// of its own.
Files completeRun(int frames, bool dumps, const std::string& extra) {
    driver_test::ScratchDir scratch;
    writeInputs();
    writeFile("cfg.ini", commitConfig(frames, dumps, extra));
    const driver_test::ProgramRun run =
        driver_test::runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, 0, kTimeLimitSeconds);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return filesHere();
}

// The names of `files` that differ from, or are missing in, `expected`, and the names
// `expected` lacks; "" when both hold the same files with the same bytes.
std::string differences(const Files& files, const Files& expected) {
    std::string report;
    for (const auto& [name, bytes] : expected) {
        const auto found = files.find(name);
        if (found == files.end()) report += "  missing: " + name + "\n";
        else if (found->second != bytes) report += "  differs: " + name + "\n";
    }
    for (const auto& file : files) {
        if (expected.count(file.first) == 0) report += "  extra: " + file.first + "\n";
    }
    return report;
}

// The library's variables, and the sanitizers' runtime, when the program has one, told it
// is not loaded first.
driver_test::ProgramOptions withFaults(const std::vector<std::pair<std::string, std::string>>& variables) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    driver_test::ProgramOptions options;
    options.environment = {
        {"LD_PRELOAD", FRAME_COMMIT_FAULTS_LIBRARY},
        {"ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0"}};
    options.environment.insert(options.environment.end(), variables.begin(), variables.end());
    options.limits.push_back({RLIMIT_CORE, 0});
    options.timeLimitSeconds = kTimeLimitSeconds;
    return options;
}

// The rename to `name` (its `occurrence`-th) met with `action`.
std::vector<std::pair<std::string, std::string>> atRename(const std::string& name, const std::string& action,
                                                          int occurrence = 1) {
    return {{"PIPELINE_TEST_RENAME_NAME", name},
            {"PIPELINE_TEST_RENAME_ACTION", action},
            {"PIPELINE_TEST_RENAME_OCCURRENCE", std::to_string(occurrence)}};
}

std::vector<std::pair<std::string, std::string>> and_(std::vector<std::pair<std::string, std::string>> variables,
                                                      const std::vector<std::pair<std::string, std::string>>& more) {
    variables.insert(variables.end(), more.begin(), more.end());
    return variables;
}

// The number of times `text` occurs in `output`.
size_t occurrences(const std::string& output, const std::string& text) {
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++count;
    return count;
}

// Whether the program `pid` ends within `seconds`; one still running then is killed. It is
// left to be waited for.
bool endsWithin(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        siginfo_t info {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            return false;
        }
        usleep(10 * 1000);
    }
}

// Waits (at most kHangSeconds) until the program `pid` waits to write to a full pipe (in
// the kernel's pipe_write, or anon_pipe_write).
void waitUntilWritingToAFullPipe(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    for (std::string waitingIn; waitingIn.find("pipe_write") == std::string::npos &&
                                std::chrono::steady_clock::now() < deadline;) {
        usleep(10 * 1000);
        std::ifstream("/proc/" + std::to_string(pid) + "/wchan") >> waitingIn;
    }
}

// The video a FIFO out.yuv whose reader, opened before the run, reads nothing and takes at
// most a page: frame 0's share already waits on it.
class StalledVideoReader {
public:
    StalledVideoReader() {
        if (mkfifo("out.yuv", 0600) != 0) return;
        reader_ = open("out.yuv", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader_ >= 0) fcntl(reader_, F_SETPIPE_SZ, 4096);
    }
    ~StalledVideoReader() {
        if (reader_ >= 0) close(reader_);
    }
    StalledVideoReader(const StalledVideoReader&) = delete;
    StalledVideoReader& operator=(const StalledVideoReader&) = delete;

private:
    int reader_ = -1;
};

// A pipe whose reader reads nothing, filled up, its writing end left blocking: a console
// whose reader never reads (`pipeline_sim ... 2>&1 | less`, left on its first page).
class FullPipe {
public:
    FullPipe() {
        if (pipe2(ends_, O_CLOEXEC) != 0) return;
        const int flags = fcntl(ends_[1], F_GETFL);
        fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (::write(ends_[1], block.data(), block.size()) > 0) {
        }
        fcntl(ends_[1], F_SETFL, flags);
    }
    ~FullPipe() {
        for (const int end : ends_) close(end);
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;
    int writingEnd() const { return ends_[1]; }

private:
    int ends_[2] = {-1, -1};
};

// SIGHUP raised, as frame 2's last temporary file is made, on a thread of its own that the
// run does not wait for; that thread's unlinks wait 20 ms each and the run's writes to the
// file whose name holds `slowed` 30 ms each.
std::vector<std::pair<std::string, std::string>> signalOnAThreadOfItsOwnAtFrameTwo(const std::string& slowed) {
    return {{"PIPELINE_TEST_CREATED_NAME", "o_frame2_out0001.bmp."},
            {"PIPELINE_TEST_SIGNAL", std::to_string(SIGHUP)},
            {"PIPELINE_TEST_SIGNAL_THREAD", "free"},
            {"PIPELINE_TEST_SLOW_UNLINK_MS", "20"},
            {"PIPELINE_TEST_SLOW_WRITE_NAME", slowed},
            {"PIPELINE_TEST_SLOW_WRITE_MS", "30"}};
}

// Frame 1's files in the order its commit names them.
const char* const kFrameOneExposure = "in1_frame1_exposure_infor.txt";
const char* const kFrameOnePicture = "o_frame1_out0001.bmp";
const char* const kFrameOneLastFile = "case/env_isp0_sensor0_hdr0_40x30_frame1.txt";

// What complete runs of the row's configuration leave, by their number of frames.
using CompleteRuns = std::function<const Files&(int frames)>;

// One run and what it leaves: its status (-1 with `signal` for a run that signal
// ended), a line it prints, and that the directory holds what a complete run of
// `framesKept` frames leaves (0: checked by `check` alone), the names in `ignored` apart.
struct CommitCase {
    const char* name;
    bool dumps;
    std::string extra;
    driver_test::ProgramOptions options;
    int status;
    int signal;
    const char* message;
    int framesKept;
    std::set<std::string> ignored = {};
    std::function<void(const Files&, const CompleteRuns&)> check = nullptr;
    // In the run's directory before it starts; what it returns is kept until the run ends.
    std::function<std::shared_ptr<void>()> before = nullptr;
    std::function<void(pid_t)> meanwhile = nullptr;  // while it runs
};

// Frame 1's files named before its picture's rename failed stay, whole, the rest of it is
// left out, and the video takes its name with frame 0 alone.
void expectFrameOneCutAtItsPicture(const Files& files, const CompleteRuns& completeRun) {
    const Files& one = completeRun(1);
    const Files& two = completeRun(2);
    for (const char* named : {kFrameOneExposure, "3d_denoise.ref", "sensor_last_last.inf", "sensor_last.inf",
                              "dump_isp0_sensorid0_mi_mp_out_data_cr_frame1.txt"}) {
        ASSERT_EQ(files.count(named), 1u) << named;
        EXPECT_EQ(files.at(named), two.at(named)) << named;
    }
    for (const char* left : {kFrameOnePicture, "case/dump_isp0_sensor0_register_frame1.txt", kFrameOneLastFile}) {
        EXPECT_EQ(files.count(left), 0u) << left;
    }
    for (const char* kept : {"out.yuv", "o_frame0_out0001.bmp"}) {
        ASSERT_EQ(files.count(kept), 1u) << kept;
        EXPECT_EQ(files.at(kept), one.at(kept)) << kept;
    }
}

// Whole frames and nothing else, however many: what complete runs of as many frames as
// there are pictures leave (nothing at all for none).
void expectWholeFrames(const Files& files, const CompleteRuns& completeRun) {
    int pictures = 0;
    while (files.count("o_frame" + std::to_string(pictures) + "_out0001.bmp") != 0) ++pictures;
    EXPECT_EQ(differences(files, pictures > 0 ? completeRun(pictures) : Files{}), "")
        << "the directory holds what " << pictures << " complete frames leave";
    if (pictures == 0) {
        EXPECT_FALSE(fileExists("case")) << "the directory the run made is gone";
    }
}

// Nothing is left, not even the directory the run made.
void expectNothingLeft(const Files& files, const CompleteRuns&) {
    EXPECT_EQ(differences(files, Files{}), "") << "no file left";
    EXPECT_FALSE(fileExists("case")) << "the directory the run made is gone";
}

// The run log refused when it reopens on frame 0's picture, which keeps its bytes.
const char* const kRunLogOnThePicture =
    "error: cannot write run.log: it is the file of the picture o_frame0_out0001.bmp of [read] outputname = o "
    "(cfg.ini:2)";
void expectFrameZeroPictureKept(const Files& files, const CompleteRuns& completeRun) {
    ASSERT_EQ(files.count("o_frame0_out0001.bmp"), 1u);
    EXPECT_EQ(files.at("o_frame0_out0001.bmp"), completeRun(1).at("o_frame0_out0001.bmp"))
        << "frame 0's picture keeps its bytes";
}

void expectTicks(const Files&, const CompleteRuns&) {
    const std::string ticks = readFile("ticks.txt");
    EXPECT_GT(std::atol(ticks.c_str()), 0) << "the profiler's handler took the ticks: " << ticks;
}

// The look-ups of names (the preload's count) of a run of `frames` frames, in a directory
// of its own.
long lookupsOfRun(int frames) {
    driver_test::ScratchDir scratch;
    for (int frame = 0; frame < frames; ++frame) {
        std::string bytes;
        for (int k = 0; k < kWidth * kHeight; ++k) {
            const int sample = (300 * (frame % kFrames) + 7 * k) % 4096;
            bytes += static_cast<char>(sample & 0xFF);
            bytes += static_cast<char>(sample >> 8);
        }
        writeFile("in" + std::to_string(frame) + ".raw", bytes);
    }
    writeFile("cfg.ini", commitConfig(frames, true, ""));
    const driver_test::ProgramRun run = driver_test::RunningProgram(
        PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, withFaults({{"PIPELINE_TEST_COUNT_LOOKUPS", "lookups.txt"}})).finish();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return std::atol(readFile("lookups.txt").c_str());
}

// Each frame costs the same look-ups whatever frames came before it: the runs of 4, 8
// and 12 frames grow by one amount every four frames.
void expectLookupsFlat(const Files&, const CompleteRuns&) {
    const long four = std::atol(readFile("lookups.txt").c_str());
    const long eight = lookupsOfRun(8);
    const long twelve = lookupsOfRun(12);
    EXPECT_GT(eight, four);
    EXPECT_EQ(twelve - eight, eight - four) << "4 frames: " << four << ", 8: " << eight << ", 12: " << twelve;
}

TEST(FrameCommit, AFrameIsWholeOrAbsentWhateverEndsTheRun) {
    const std::string runLog = "[main]\nlogFile = run.log\n";
    driver_test::ProgramOptions fileSizeLimit;
    // The pictures (9,270 bytes) and two frames of video fit, three do not.
    fileSizeLimit.limits = {{RLIMIT_FSIZE, 12288}, {RLIMIT_CORE, 0}};
    fileSizeLimit.timeLimitSeconds = kTimeLimitSeconds;
    const FullPipe console;
    driver_test::ProgramOptions fullConsole = withFaults({});
    fullConsole.consoleDescriptor = console.writingEnd();
    const CommitCase cases[] = {
        // A signal during the renames waits for the last of them.
        {"SIGTERM before frame 1's first rename", true, "", withFaults(atRename(kFrameOneExposure, "signal-before")),
         -1, SIGTERM, "error: interrupted", 2},
        {"SIGTERM between frame 1's renames, its reference frame named", true, "",
         withFaults(atRename("3d_denoise.ref", "signal-after", 2)), -1, SIGTERM, "error: interrupted", 2},
        {"SIGTERM after frame 1's last rename", true, "", withFaults(atRename(kFrameOneLastFile, "signal-after")), -1,
         SIGTERM, "error: interrupted", 2},
        {"SIGHUP on another thread between frame 1's renames", true, "",
         withFaults(and_(atRename(kFrameOnePicture, "signal-before"),
                         {{"PIPELINE_TEST_SIGNAL", std::to_string(SIGHUP)}, {"PIPELINE_TEST_SIGNAL_THREAD", "1"}})),
         -1, SIGHUP, "error: interrupted", 2},
        // The run's end names its files in the same way.
        {"SIGTERM at the video's rename at the run's end", true, "", withFaults(atRename("out.yuv", "signal-before")),
         -1, SIGTERM, "error: interrupted", kFrames},
        // The video share is written as the names are given: the frame is whole.
        {"SIGTERM while frame 1's video share is written", true, "",
         withFaults({{"PIPELINE_TEST_GROWN_NAME", "out.yuv."},
                     {"PIPELINE_TEST_GROWN_BYTES", std::to_string(kVideoShare)}}),
         -1, SIGTERM, "error: interrupted", 2},
        {"SIGUSR1 on a thread of its own as frame 1's video share is written, the run going on", true, "",
         withFaults({{"PIPELINE_TEST_GROWING_NAME", "out.yuv."},
                     {"PIPELINE_TEST_GROWN_BYTES", std::to_string(kVideoShare)},
                     {"PIPELINE_TEST_SIGNAL", std::to_string(SIGUSR1)},
                     {"PIPELINE_TEST_SIGNAL_THREAD", "free"},
                     {"PIPELINE_TEST_SLOW_UNLINK_MS", "20"},
                     {"PIPELINE_TEST_SLOW_WRITE_NAME", "out.yuv."},
                     {"PIPELINE_TEST_SLOW_WRITE_MS", "30"}}),
         -1, SIGUSR1, "error: interrupted", 2},
        // A signal on a thread the run did not start is handled by the run's thread, which
        // never writes the video, nor checks the frame's files, while a handler removes them.
        {"SIGHUP on a thread of its own at frame 2's last temporary, the video's writes slowed", true, "",
         withFaults(signalOnAThreadOfItsOwnAtFrameTwo("out.yuv.")), -1, SIGHUP, "error: interrupted", 0, {},
         expectWholeFrames},
        {"SIGHUP on a thread of its own at frame 2's last temporary, the picture's writes slowed", true, "",
         withFaults(signalOnAThreadOfItsOwnAtFrameTwo("o_frame2_out0001.bmp.")), -1, SIGHUP, "error: interrupted", 0,
         {}, expectWholeFrames},
        // A signal sent to a worker of the OpenMP team, which blocks it, ends the run once the
        // frame under way is complete.
        {"SIGTERM sent to an OpenMP worker by its thread ID at frame 1's picture", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOnePicture) + "."},
                     {"PIPELINE_TEST_SIGNAL_THREAD", "worker"},
                     {"OMP_NUM_THREADS", "4"}}),
         -1, SIGTERM, "error: interrupted", 2},
        // The temporary file is listed before it is created: nothing is left of it.
        {"SIGTERM right after the create of frame 1's picture", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOnePicture) + "."}}), -1, SIGTERM,
         "error: interrupted", 1},
        // A second signal while the first is handled ends the run as the first does.
        {"SIGHUP to the handling thread while SIGTERM's handler removes the files", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOnePicture) + "."},
                     {"PIPELINE_TEST_SECOND_SIGNAL", std::to_string(SIGHUP)}}),
         -1, SIGTERM, "error: interrupted", 1},
        // A signal before the first frame leaves nothing, the dump case's directory included.
        {"SIGTERM while the configuration opens frame 0's register log", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", "dump_isp0_sensor0_register_frame0.txt."}}), -1, SIGTERM,
         "error: interrupted", 0, {}, expectNothingLeft},
        {"SIGTERM as the case directory's mkdir returns", true, "", withFaults({{"PIPELINE_TEST_MADE_NAME", "case"}}),
         -1, SIGTERM, "error: interrupted", 0, {}, expectNothingLeft},
        // The handler's line is dropped when the console takes nothing: the run ends all the same.
        {"SIGTERM while standard output and error are a full pipe nobody reads", true, "", fullConsole, -1, SIGTERM,
         nullptr, 0, {}, expectNothingLeft, nullptr,
         [](pid_t pid) {
             waitUntilWritingToAFullPipe(pid);
             kill(pid, SIGTERM);
         }},
        // Every final name is checked before the first is given.
        {"frame 1's input dump name taken by a directory before its end", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOnePicture) + "."},
                     {"PIPELINE_TEST_MAKE_DIRECTORY", kFrameOneLastFile}}),
         12, 0, "error: cannot write case/env_isp0_sensor0_hdr0_40x30_frame1.txt: Is a directory", 1},
        {"frame 1's picture made a link to the run log during the run", true, runLog,
         withFaults({{"PIPELINE_TEST_CREATED_NAME", "o_frame0_out0001.bmp."},
                     {"PIPELINE_TEST_LINK", std::string(kFrameOnePicture) + ":run.log"}}),
         12, 0,
         "error: cannot write o_frame1_out0001.bmp: it is the file of the log run.log of [main] logFile = run.log "
         "(cfg.ini:",
         1, {"run.log"},
         [](const Files& files, const CompleteRuns&) {
             const std::string log = files.count("run.log") != 0 ? files.at("run.log") : "";
             EXPECT_NE(log.find("ISP pipeline CModel"), std::string::npos) << "the log keeps its name:\n" << log;
             EXPECT_NE(log.compare(0, 2, "BM"), 0) << "no picture took its name";
         }},
        {"frame 1's exposure record made a link to the video's final name during the run", false, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", "o_frame0_out0001.bmp."},
                     {"PIPELINE_TEST_LINK", std::string(kFrameOneExposure) + ":out.yuv"}}),
         12, 0,
         "error: cannot write in1_frame1_exposure_infor.txt: it is the file of the video out.yuv of [read] "
         "yuv_video_filename = out.yuv (cfg.ini:7)\n",
         1},
        // Every open asks the rule: a log reopened at a frame's start, a picture whose name
        // leads to another frame's input dump or to the video still being written.
        {"run log made a link to frame 0's picture during the run", false, runLog,
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOneExposure) + "."},
                     {"PIPELINE_TEST_LINK", "run.log:o_frame0_out0001.bmp"}}),
         12, 0,
         kRunLogOnThePicture, 0, {}, expectFrameZeroPictureKept},
        {"run log made a second name of frame 0's picture as it reopens", false, runLog,
         withFaults({{"PIPELINE_TEST_OPENED_NAME", "run.log"},
                     {"PIPELINE_TEST_OPENED_OCCURRENCE", "2"},
                     {"PIPELINE_TEST_HARD_LINK", "run.log:o_frame0_out0001.bmp"}}),
         12, 0,
         kRunLogOnThePicture, 0, {}, expectFrameZeroPictureKept},
        {"frame 1's picture made a link to frame 0's input dump during the run", true, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", "hdr0_40x30_frame1.txt."},
                     {"PIPELINE_TEST_LINK",
                      std::string(kFrameOnePicture) + ":case/env_isp0_sensor0_hdr0_40x30_frame0.txt"}}),
         12, 0,
         "error: cannot write o_frame1_out0001.bmp: it is the file of the input dump "
         "case/env_isp0_sensor0_hdr0_40x30_frame0.txt of [read] dump_case_enable = 2 (cfg.ini:",
         1},
        {"frame 1's picture made a link to the video's temporary file during the run", false, "",
         withFaults({{"PIPELINE_TEST_CREATED_NAME", std::string(kFrameOneExposure) + "."},
                     {"PIPELINE_TEST_LINK", std::string(kFrameOnePicture) + ":out.yuv.{pid}.partial"}}),
         12, 0,
         "error: cannot write o_frame1_out0001.bmp: it is the file of the video out.yuv of [read] "
         "yuv_video_filename = out.yuv (cfg.ini:7), still being written",
         1},
        // The look-ups of names per frame are the same at frame 12 as at frame 4.
        {"look-ups of names per frame over 4, 8 and 12 frames", true, "",
         withFaults({{"PIPELINE_TEST_COUNT_LOOKUPS", "lookups.txt"}}), 0, 0, nullptr, kFrames, {"lookups.txt"},
         expectLookupsFlat},
        // A rename failing after every check cannot be taken back: the line names what was named.
        {"rename of frame 1's picture failing with EIO", true, "",
         withFaults(and_(atRename(kFrameOnePicture, "fail"), {{"PIPELINE_TEST_ERRNO", std::to_string(EIO)}})), 12,
         0,
         "error: cannot write o_frame1_out0001.bmp: Input/output error; frame 1 is incomplete: "
         "in1_frame1_exposure_infor.txt, 3d_denoise.ref, sensor_last_last.inf, sensor_last.inf, "
         "dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt, dump_isp0_sensorid0_mi_mp_out_data_cb_frame1.txt, "
         "dump_isp0_sensorid0_mi_mp_out_data_cr_frame1.txt took their names before it\n",
         0, {}, expectFrameOneCutAtItsPicture},
        // A share written to a FIFO waits on its reader before the naming, never holding a
        // signal back.
        {"SIGTERM while frame 0's video share waits on a FIFO's reader that reads nothing", false, "",
         withFaults({}), -1, SIGTERM, "error: interrupted", 0, {}, expectNothingLeft,
         [] { return std::shared_ptr<void>(std::make_shared<StalledVideoReader>()); },
         [](pid_t pid) {
             waitUntilWritingToAFullPipe(pid);
             kill(pid, SIGTERM);
         }},
        // A removal that fails is named; the frame whose end made it is complete.
        {"removal of an earlier run's sensor_last_last.inf failing with EPERM", true, "",
         withFaults({{"PIPELINE_TEST_REMOVE_FAIL_NAME", "sensor_last_last.inf"},
                     {"PIPELINE_TEST_ERRNO", std::to_string(EPERM)}}),
         12, 0,
         "error: cannot remove sensor_last_last.inf: Operation not permitted; frame 0 is complete, and the file "
         "stays as it was\n",
         1, {"sensor_last_last.inf"},
         [](const Files& files, const CompleteRuns&) {
             EXPECT_EQ(files.count("sensor_last_last.inf") != 0 ? files.at("sensor_last_last.inf") : "",
                       "an earlier run's state");
         },
         [] {
             writeFile("sensor_last_last.inf", "an earlier run's state");
             return std::shared_ptr<void>();
         }},
        // The video of the completed frames takes its name when a share cannot be written.
        {"frame 2's video share past the file-size limit", false, "", fileSizeLimit, 12, 0,
         "error: cannot write out.yuv: File too large", 2},
        // A handler found at the start stays.
        {"SIGPROF handler and ITIMER_PROF of a profiler", true, "",
         withFaults({{"PIPELINE_TEST_PROFILE_TICKS", "ticks.txt"}}), 0, 0, nullptr, kFrames, {"ticks.txt"},
         expectTicks},
    };
    std::map<std::pair<std::pair<bool, std::string>, int>, Files> complete;
    const auto completeFrames = [&](bool dumps, const std::string& extra, int frames) -> const Files& {
        const auto key = std::make_pair(std::make_pair(dumps, extra), frames);
        if (complete.count(key) == 0) complete[key] = completeRun(frames, dumps, extra);
        return complete[key];
    };
    for (const CommitCase& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        writeInputs();
        writeFile("cfg.ini", commitConfig(kFrames, row.dumps, row.extra));
        const std::shared_ptr<void> keptDuringTheRun = row.before ? row.before() : nullptr;
        driver_test::RunningProgram program(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, row.options);
        if (row.meanwhile) row.meanwhile(program.pid());
        EXPECT_TRUE(endsWithin(program.pid(), kHangSeconds)) << "the run hangs";
        const driver_test::ProgramRun run = program.finish();
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        EXPECT_EQ(run.signal, row.signal) << run.output;
        if (row.message != nullptr) {
            EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
        }
        // A signal is the run's only error: nothing it took away is reported as a failure.
        if (row.signal != 0) {
            EXPECT_EQ(occurrences(run.output, "error:"), occurrences(run.output, "error: interrupted")) << run.output;
        }
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
        EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
        Files files = filesHere();
        const Files all = files;
        for (const std::string& name : row.ignored) files.erase(name);
        if (row.framesKept > 0) {
            Files expected = completeFrames(row.dumps, row.extra, row.framesKept);
            for (const std::string& name : row.ignored) expected.erase(name);
            EXPECT_EQ(differences(files, expected), "")
                << "the directory holds what " << row.framesKept << " complete frames leave";
        }
        if (row.check) row.check(all, [&](int frames) -> const Files& { return completeFrames(row.dumps, row.extra, frames); });
    }
}

}  // namespace
}  // namespace frame_test
