// Whole runs of pipeline_sim around the files they touch: every run that prints an
// "error:" line ends non-zero, with the status its fault belongs to, and leaves its input
// as it was: logs are outputs, no output may be an input (every kind, refused before the
// run) or another output (loggers naming one file write one log), a planted link is never written
// through, one run per working directory (whoever runs it), inputs whose header announces
// more than they hold, state files that are not regular files, and unreadable
// configuration text; a run that ends before its first frame leaves every file as it
// was, a frame that fails keeps nothing of itself (its video share, records, dumps,
// debug and state files), a long series needs no descriptor per input, logs keep what a
// signal interrupts, every ending signal removes the unfinished files, an input replaced
// during the run refuses nothing by its old inode, every failed write is reported,
// signals are as the shell set them, and output names that are links, descriptors or as
// long as a directory allows work as meant.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "frame_driver_fixture.h"
#include "run_safety_support.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

const std::string kFrame = "width = 4\nheight = 4\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";
const std::string kVideo = "dump_yuv_video = 1\nyuv_video_filename = v.yuv\n";
// Long enough for a program that hangs to be told apart from one that ends.
constexpr unsigned kTimeLimitSeconds = 60;

std::string fourByFour(uint16_t value) { return rawSamples16(std::vector<uint16_t>(16, value)); }

// A VAW header announcing 8192 x 8000 samples of 16 bits, with no samples behind it.
std::string headerOnlyVaw() {
    std::string header(128, '\0');
    header[0] = static_cast<char>(8192 & 0xFF);
    header[1] = static_cast<char>(8192 >> 8);
    header[2] = static_cast<char>(8000 & 0xFF);
    header[3] = static_cast<char>(8000 >> 8);
    header[4] = 16;
    return header;
}

const std::vector<std::string> kRunArguments = {"-pf", "cfg.ini"};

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
Holdings held;

void writeEarlier(const std::vector<std::string>& names) {
    for (const std::string& name : names) writeFile(name, "an earlier run's " + name + "\n");
}

// Files an earlier run left: the demosaic's debug files, a complete video and a report.
const std::vector<std::string> kEarlierFiles = {"debugFile_1.txt", "debugFile_2.txt", "debugFile_3.txt", "v.yuv",
                                                "o.rpt"};
void writeEarlierFiles() { writeEarlier(kEarlierFiles); }

// Files an earlier run left that a run's first frame replaces or removes: the debug
// files, the temporal denoise's state and a complete video.
const std::vector<std::string> kEarlierFrameFiles = {"debugFile_1.txt", "debugFile_2.txt",      "debugFile_3.txt",
                                                     "3d_denoise.ref",  "sensor_last.inf",      "sensor_last_last.inf",
                                                     "v.yuv"};
const std::string kTemporalDenoise = "[DENOISE3D]\nDenoise3D_enable = 1\n";
const std::string kDumpCase = "dump_case_enable = 1\ncase_directory = case\n";

// The second frame's picture cannot be written: its name is a FIFO nobody reads (a name
// whose directory is missing is refused before the run).
void secondPictureUnwritable() { ASSERT_EQ(mkfifo("o_frame1_out0001.bmp", 0666), 0); }

// The video of a 256x256 frame: more than a pipe holds, so a run writing it to a FIFO
// waits inside that frame's video write until the test reads.
constexpr size_t kVideoFrameBytes = 256 * 256 * 3 / 2;

void videoToFifo() { held.video = std::make_unique<FifoReader>("v.yuv"); }

// `count` frames of width x height samples, in0.raw .. in<count-1>.raw.
void writeSeries(int count, int width, int height) {
    const std::string frame = rawSamples16(std::vector<uint16_t>(static_cast<size_t>(width) * height, 0x123));
    for (int i = 0; i < count; ++i) writeFile("in" + std::to_string(i) + ".raw", frame);
}

// A run of the series with `readKeys` added to its [read] section.
std::string seriesConfig(int count, int width, int height, const std::string& readKeys = "") {
    return "[read]\noutputname = o\nwidth = " + std::to_string(width) + "\nheight = " + std::to_string(height) +
           "\nframes = " + std::to_string(count) + "\n" + readKeys + kInput;
}

driver_test::ProgramOptions limited(int resource, rlim_t value) {
    driver_test::ProgramOptions options;
    options.limits.push_back({resource, value});
    return options;
}

driver_test::ProgramOptions ignoring(int signalNumber) {
    driver_test::ProgramOptions options;
    options.ignoredSignals.push_back(signalNumber);
    return options;
}

driver_test::ProgramOptions toFile(const std::string& standardOutput) {
    driver_test::ProgramOptions options;
    options.standardOutputFile = standardOutput;
    return options;
}

// Started by a shell that first plants a link to in0.raw at the name the program's
// temporary for `output` takes ("NAME.PID.partial": the shell's PID is the program's, as
// the shell replaces itself with it).
driver_test::ProgramOptions plantingLinkAtTheTemporaryOf(const std::string& output) {
    driver_test::ProgramOptions options;
    options.launcher = {"/bin/sh", "-c", "ln -s in0.raw " + output + ".$$.partial && exec \"$0\" \"$@\""};
    return options;
}

// The program with flock failing on directories with `error` (the preloaded library).
// The sanitizers' runtime, when the program has one, is told it is not loaded first.
driver_test::ProgramOptions directoryLockFailingWith(int error) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    driver_test::ProgramOptions options;
    options.environment = {
        {"LD_PRELOAD", FAILING_DIRECTORY_LOCK_LIBRARY},
        {"PIPELINE_TEST_FLOCK_ERRNO", std::to_string(error)},
        {"ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0"}};
    return options;
}

void expectFirstPicture(const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame0_out0001.bmp")); }

driver_test::ProgramOptions closing(std::vector<int> descriptors) {
    driver_test::ProgramOptions options;
    options.closedDescriptors = std::move(descriptors);
    return options;
}

// The same run in the fresh directory "ordinary" with every standard descriptor open:
// each of `names` holds the same bytes there as here. `inputs` are copied there first.
void expectSameFilesAsAnOrdinaryRun(const std::vector<std::string>& inputs, const std::vector<std::string>& names) {
    ASSERT_EQ(mkdir("ordinary", 0777), 0);
    for (const std::string& name : inputs) writeFile("ordinary/" + name, readFile(name));
    ASSERT_EQ(chdir("ordinary"), 0);
    const driver_test::ProgramRun ordinary = runProgram(PIPELINE_SIM_BINARY, kRunArguments, 0, kTimeLimitSeconds);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(ordinary.exitStatus, 0) << ordinary.output;
    for (const std::string& name : names) {
        EXPECT_TRUE(fileExists(name)) << name;
        EXPECT_EQ(readFile(name), readFile("ordinary/" + name)) << name;
    }
}

// Makes nested directories until the working directory's path is `length` bytes long,
// and moves the files `carried` from the first directory into the last.
void enterDirectoryOfLength(size_t length, const std::vector<std::string>& carried) {
    std::vector<std::string> bytes;
    for (const std::string& name : carried) bytes.push_back(readFile(name));
    char path[4096];
    for (size_t now = std::string(getcwd(path, sizeof path)).size(); now < length;
         now = std::string(getcwd(path, sizeof path)).size()) {
        const size_t left = length - now - 1;  // after the slash
        const std::string name(left > 201 ? 200 : left, 'd');  // the last name takes what is left
        ASSERT_EQ(mkdir(name.c_str(), 0777), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
    }
    for (size_t k = 0; k < carried.size(); ++k) writeFile(carried[k], bytes[k]);
}

bool isLink(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Every "error:" line of the run comes with a non-zero status.
void expectErrorMeansFailure(const driver_test::ProgramRun& run) {
    if (run.output.find("error:") != std::string::npos) {
        EXPECT_NE(run.exitStatus, 0) << run.output;
    }
}

// A run of three 256x256 frames with its report ended by `signalNumber` while frame 2's
// video is being written: the signal ends it, and the report's temporary file is gone.
SafetyCase interruptedRow(const char* name, int signalNumber) {
    SafetyCase row{name,
                   [] {
                       writeSeries(3, 256, 256);
                       videoToFifo();
                   },
                   seriesConfig(3, 256, 256, kVideo), -1, "error: interrupted"};
    row.arguments = {"-pf", "cfg.ini", "-rpt"};
    row.options = limited(RLIMIT_CORE, 0);
    row.whileRunning = [signalNumber](driver_test::RunningProgram& program) {
        ASSERT_EQ(held.video->read(2 * kVideoFrameBytes + 1), 2 * kVideoFrameBytes + 1);
        program.signal(signalNumber);
    };
    row.check = [signalNumber](const driver_test::ProgramRun& run) {
        EXPECT_EQ(run.signal, signalNumber);
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
        EXPECT_FALSE(fileExists("o.rpt"));
    };
    return row;
}

TEST(RunSafety, EveryFaultEndsWithItsStatusAndLeavesTheInputAlone) {
    const std::string stitching = "[STITCHING]\nstitching_enable = 1\nls_extend_bit = 40\n";
    const SafetyCase cases[] = {
        {"run log named as the input", [] {}, "[main]\nlogFile = in0.raw\n[read]\n" + kFrame + kInput, 10,
         "error: the output in0.raw is the input in0.raw"},
        {"stage log named as the configuration", [] {}, "[Dpcc]\nlogFile = cfg.ini\n[read]\n" + kFrame + kInput, 10,
         "error: the output cfg.ini is the input cfg.ini"},
        {"run log on a full device", [] {}, "[main]\nlogFile = /dev/full\n[read]\n" + kFrame + kInput, 12,
         "error: cannot write /dev/full: No space left on device"},
        {"stage log in a missing directory", [] {}, "[Dpcc]\nlogFile = no/such.log\n[read]\n" + kFrame + kInput, 10,
         "error: the log no/such.log of [Dpcc] logFile = no/such.log (cfg.ini:2) cannot be created: no: No such file "
         "or directory"},
        {"calibration named as a demosaic debug file", [] { writeFile("debugFile_1.txt", "<matfile/>"); },
         "[read]\n" + kFrame + kInput + "[SENSOR]\nsensor_type = 1\ncalib_xml_file = debugFile_1.txt\n", 10,
         "error: the output debugFile_1.txt is the input debugFile_1.txt", {"debugFile_1.txt"}},
        {"input named as the dump case's block list", [] {
             ASSERT_EQ(mkdir("case", 0777), 0);
             ASSERT_EQ(symlink("../in0.raw", "case/feature_list.txt"), 0);
         },
         "[read]\n" + kFrame + "dump_case_enable = 1\ncase_directory = case\n" + kInput, 10,
         "is the input in0.raw"},
        // Every output the run will write is known before the first is created.
        {"memory-interface dump named as the calibration file",
         [] { writeFile("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", "<matfile/>"); },
         "[read]\n" + kFrame + "dump_case_enable = 2\n" + kInput +
             "[SENSOR]\nsensor_type = 1\ncalib_xml_file = dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt\n",
         10,
         "error: the output dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt is the input "
         "dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt; it would be overwritten (the memory-interface dump of "
         "[read] dump_case_enable = 2 (cfg.ini:4))",
         {"dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"}},
        {"3A sample file named as the calibration file",
         [] { writeFile("dump_isp0_sensorid0_3am_meas_in_data_frame0.txt", "<matfile/>"); },
         "[read]\n" + kFrame + kInput + "[V3AM]\nV3AM_enable = 1\n" +
             "[SENSOR]\nsensor_type = 1\ncalib_xml_file = dump_isp0_sensorid0_3am_meas_in_data_frame0.txt\n",
         10, "(the 3A sample file of [V3AM] V3AM_enable = 1 (cfg.ini:8))",
         {"dump_isp0_sensorid0_3am_meas_in_data_frame0.txt"}},
        // Pictures count the frames run, whatever start_frame names the inputs.
        {"first picture after start_frame 5 named as the calibration file",
         [] {
             writeFile("in5.raw", fourByFour(0x123));
             writeFile("o_frame0_out0001.bmp", "<matfile/>");
         },
         "[read]\noutputname = o\nstart_frame = 5\n" + kFrame + kInput +
             "[SENSOR]\nsensor_type = 1\ncalib_xml_file = o_frame0_out0001.bmp\n",
         10, "error: the output o_frame0_out0001.bmp is the input o_frame0_out0001.bmp", {"o_frame0_out0001.bmp"}},
        // No two outputs share a file: both keys and their lines are named.
        {"run log named like frame 0's picture", [] { writeFile("o_frame0_out0001.bmp", "an earlier picture"); },
         "[main]\nlogFile = o_frame0_out0001.bmp\n[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the log o_frame0_out0001.bmp of [main] logFile = o_frame0_out0001.bmp (cfg.ini:2) and the picture "
         "o_frame0_out0001.bmp of [read] outputname = o (cfg.ini:4) are one file; one would overwrite the other",
         {"o_frame0_out0001.bmp"}},
        {"stage log that is a link to the video", [] { ASSERT_EQ(symlink("v.yuv", "stage.log"), 0); },
         "[read]\n" + kFrame + kVideo + kInput + "[Filt]\nlogFile = stage.log\n", 10,
         "error: the video v.yuv of [read] yuv_video_filename = v.yuv (cfg.ini:5) and the log stage.log of [Filt] "
         "logFile = stage.log (cfg.ini:10) are one file"},
        {"report and the extra dump log by two names", [] {},
         "[main]\nxtraDmplogFile = ./o.rpt\n[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the report o.rpt of [read] outputname = o (cfg.ini:4) with -rpt and the log ./o.rpt of [main] "
         "xtraDmplogFile = ./o.rpt (cfg.ini:2) are one file",
         {}, {"-pf", "cfg.ini", "-rpt"}},
        {"stitching extension the stitcher cannot apply", [] {}, "[read]\n" + kFrame + kInput + stitching, 10,
         "error: cfg.ini:9: [STITCHING] ls_extend_bit = 40: more than the stitching supports: 0..31 bits"},
        {"PGM announcing 640x480 without samples", [] { writeFile("p0.pgm", "P5\n640 480\n255\n"); },
         "[read]\n[HDR0]\nfilename = p.pgm\n", 10, "error: p0.pgm: its header announces 307200 samples, the file holds 0"},
        {"VAW header alone", [] { writeFile("v0.vaw", headerOnlyVaw()); }, "[read]\n[HDR0]\nfilename = v.vaw\n", 10,
         "error: v0.vaw: its header announces 65536000 samples, the file holds 0"},
        {"empty raw input", [] { writeFile("e0.raw", ""); }, "[read]\n" + kFrame + "[HDR0]\nfilename = e.raw\nbit = 12\n",
         10, "error: e0.raw is empty"},
        {"sensor record that is a FIFO", [] { ASSERT_EQ(mkfifo("sensor.inf", 0666), 0); },
         "[read]\n" + kFrame + kInput + "[DENOISE3D]\nDenoise3D_enable = 1\n[CNR2]\ncnr2_enable = 1\n", 10,
         "error: sensor.inf is not a regular file"},
        {"NUL byte in the configuration", [] {}, std::string("[read]\n") + kFrame + std::string(1, '\0') + kInput, 10,
         "error: cfg.ini: line 4 holds a NUL byte"},
        {"value its key's type cannot read", [] {}, "[read]\n" + kFrame + kInput + "[GAMMA]\ngamma_value = 2.2x\n", 10,
         "error: cfg.ini:8: [GAMMA] gamma_value = 2.2x cannot be read as a number"},
        // A run that ends before its first frame leaves every file as it found it.
        {"no arguments", writeEarlierFiles, "", 15, "error: missing arguments", kEarlierFiles, {}},
        {"-pf without a file name", writeEarlierFiles, "", 2, "error: missing argument for -pf", kEarlierFiles,
         {"-rpt", "-pf"}},
        {"missing configuration", writeEarlierFiles, "", 10, "error:absent.ini is not exist.", kEarlierFiles,
         {"-pf", "absent.ini", "-rpt"}},
        {"lock held by another process",
         [] {
             writeEarlierFiles();
             held.lock = std::make_unique<DirectoryLock>();
             ASSERT_TRUE(held.lock->held());
         },
         "[read]\noutputname = o\n" + kFrame + kVideo + kInput, 10, "error: another run is using", kEarlierFiles,
         {"-pf", "cfg.ini", "-rpt"}},
        {"value refused after the video and report were created", writeEarlierFiles,
         "[read]\noutputname = o\n" + kFrame + kVideo + kInput + "[GAMMA]\ngamma_value = 2.2x\n", 10,
         "[GAMMA] gamma_value = 2.2x cannot be read as a number", kEarlierFiles,
         {"-pf", "cfg.ini", "-rpt"}},
        {"calibration file that is not one",
         [] {
             writeEarlierFiles();
             writeFile("calib.xml", "<html/>");
         },
         "[read]\noutputname = o\n" + kFrame + kVideo + kInput +
             "[SENSOR]\nsensor_type = 1\ncalib_xml_file = calib.xml\n",
         10, "error: calib.xml is not a calibration data file.", kEarlierFiles, {"-pf", "cfg.ini", "-rpt"}},
        // A frame that fails keeps nothing of itself; the frames before it keep theirs.
        {"first frame's picture in a missing directory", [] { writeEarlier(kEarlierFrameFiles); },
         "[read]\noutputname = missing/out\n" + kFrame + kVideo + kDumpCase + kInput + kTemporalDenoise, 10,
         "error: the picture missing/out_frame0_out0001.bmp of [read] outputname = missing/out (cfg.ini:2) cannot be "
         "created: missing: No such file or directory", kEarlierFrameFiles,
         kRunArguments, {}, nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_FALSE(fileExists("in0_frame0_exposure_infor.txt"));
             EXPECT_FALSE(fileExists("case/dump_isp0_sensor0_register_frame0.txt"));
             EXPECT_FALSE(fileExists("case/feature_list.txt"));
             EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
             EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
         }},
        {"second frame's picture a link into a missing directory",
         [] {
             writeFile("in1.raw", fourByFour(0x123));
             secondPictureUnwritable();
         },
         "[read]\noutputname = o\nframes = 2\n" + kFrame + kVideo + kDumpCase + kInput + kTemporalDenoise, 12,
         "error: cannot write o_frame1_out0001.bmp: No such device or address", {}, kRunArguments, {}, nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_EQ(readFile("v.yuv").size(), 24u) << "the video of frame 0 alone";
             for (const char* kept : {"o_frame0_out0001.bmp", "in0_frame0_exposure_infor.txt",
                                      "case/dump_isp0_sensor0_register_frame0.txt",
                                      "case/env_isp0_sensor0_hdr0_4x4_frame0.txt",
                                      "dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", "sensor_last.inf"}) {
                 EXPECT_TRUE(fileExists(kept)) << kept;
             }
             for (const char* dropped : {"in1_frame1_exposure_infor.txt", "case/dump_isp0_sensor0_register_frame1.txt",
                                         "case/env_isp0_sensor0_hdr0_4x4_frame1.txt",
                                         "dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt", "sensor_last_last.inf"}) {
                 EXPECT_FALSE(fileExists(dropped)) << dropped;
             }
             struct stat fifo {};
             EXPECT_TRUE(lstat("o_frame1_out0001.bmp", &fifo) == 0 && S_ISFIFO(fifo.st_mode)) << "the FIFO stays";
             EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
             EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
         }},
        {"second frame failing with the video to a FIFO",
         [] {
             writeSeries(2, 256, 256);
             secondPictureUnwritable();
             videoToFifo();
         },
         seriesConfig(2, 256, 256, kVideo), 12, "error: cannot write o_frame1_out0001.bmp", {}, kRunArguments, {},
         [](driver_test::RunningProgram&) {
             EXPECT_EQ(held.video->drain(), kVideoFrameBytes) << "frame 1's share is never written";
         }},
        // Where the file system cannot lock a directory, the run goes on and says so.
        {"directory lock failing as over NFS", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 0,
         "warning: cannot lock /tmp/driver_test_", {}, kRunArguments, directoryLockFailingWith(EBADF), nullptr,
         [](const driver_test::ProgramRun& run) {
             expectFirstPicture(run);
             // Once; the frame's summary quotes it as its first warning.
             const size_t again = run.output.find("warning: cannot lock", run.output.find("warning: cannot lock") + 1);
             EXPECT_GT(again, run.output.find("First warning was:")) << run.output;
             EXPECT_NE(run.output.find(": Bad file descriptor; a second run there would not be refused"),
                       std::string::npos)
                 << run.output;
         }},
        {"directory lock failing without a lock manager", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 0,
         "No locks available; a second run there would not be refused", {}, kRunArguments,
         directoryLockFailingWith(ENOLCK), nullptr, expectFirstPicture},
        // Each input is known by device and inode, not held open.
        {"200 frames under a limit of 64 descriptors", [] { writeSeries(200, 8, 8); }, seriesConfig(200, 8, 8), 0,
         nullptr, {}, kRunArguments, limited(RLIMIT_NOFILE, 64), nullptr,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame199_out0001.bmp")); }},
        // Logs are written as they go: what a frame wrote before a signal stays.
        // Frame 2 waits in its memory-interface dump, a FIFO, until the test reads.
        {"SIGTERM during frame 2 of 3",
         [] {
             writeSeries(3, 256, 256);
             held.frameDump = std::make_unique<FifoReader>("dump_isp0_sensorid0_mi_mp_out_data_y_frame2.txt");
         },
         seriesConfig(3, 256, 256, kDumpCase) + "[main]\nlogFile = run.log\n", -1, "error: interrupted", {},
         kRunArguments, {},
         [](driver_test::RunningProgram& program) {
             ASSERT_EQ(held.frameDump->read(1), 1u);
             program.signal(SIGTERM);
         },
         [](const driver_test::ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGTERM);
             const std::string log = readFile("run.log");
             EXPECT_NE(log.find("ISP pipeline CModel"), std::string::npos) << "frame 2's first lines:\n" << log;
             EXPECT_EQ(log.find("lines total"), std::string::npos) << "not frame 1's whole log:\n" << log;
             EXPECT_TRUE(fileExists("in1_frame1_exposure_infor.txt"));
             EXPECT_FALSE(fileExists("in2_frame2_exposure_infor.txt")) << "frame 2 did not complete";
             EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
             EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
         }},
        // Loggers that name one file write one log.
        {"run log and a stage log on one file", [] {},
         "[main]\nlogFile = run.log\n[read]\noutputname = o\n" + kFrame + kInput +
             "[Filt]\nlogFile = ./run.log\nlogLevel = info\n",
         0, nullptr, {}, kRunArguments, {}, nullptr,
         [](const driver_test::ProgramRun&) {
             // Every line the loggers printed, whole and in order, then the summary
             // that counts them: no writer truncated the file or wrote at its own offset.
             const std::string log = readFile("run.log");
             EXPECT_EQ(log.find('\0'), std::string::npos) << log;
             const std::vector<std::string> lines = splitLines(log);
             size_t summary = 0;
             while (summary < lines.size() && lines[summary].find("lines total") == std::string::npos) ++summary;
             ASSERT_LT(summary, lines.size()) << log;
             EXPECT_EQ(lines[summary], "0 error(s), 1 warning(s), " + std::to_string(summary) + " lines total");
             for (size_t k = 0; k < summary; ++k) {
                 EXPECT_TRUE(lines[k].size() > 23 && lines[k][0] != ' ' && lines[k].compare(20, 3, " | ") == 0)
                     << lines[k];
             }
             EXPECT_NE(log.find("Filt                 | INFO     | input wxh  = 4 x 4\n"), std::string::npos) << log;
             EXPECT_NE(log.find("\nDrcBayer             | WARNING"), std::string::npos) << log;
         }},
        // Every signal that ends the run removes what was unfinished.
        interruptedRow("SIGQUIT during frame 2 of 3", SIGQUIT),
        interruptedRow("SIGUSR1 during frame 2 of 3", SIGUSR1),
        // Every failed write is reported; signals are as the shell set them.
        {"video FIFO whose reader leaves after 10 bytes",
         [] {
             writeSeries(1, 256, 256);
             videoToFifo();
         },
         seriesConfig(1, 256, 256, kVideo), 12, "error: cannot write v.yuv: Broken pipe", {}, kRunArguments, {},
         [](driver_test::RunningProgram&) {
             EXPECT_EQ(held.video->read(10), 10u);
             held.video->close();
         }},
        {"file-size limit below the picture", [] { writeSeries(1, 256, 256); }, seriesConfig(1, 256, 256), 12,
         "error: cannot write o_frame0_out0001.bmp: File too large", {}, kRunArguments,
         limited(RLIMIT_FSIZE, 64 * 1024)},
        {"SIGINT ignored when the run starts",
         [] {
             writeSeries(1, 256, 256);
             videoToFifo();
         },
         seriesConfig(1, 256, 256, kVideo), 0, nullptr, {}, kRunArguments, ignoring(SIGINT),
         [](driver_test::RunningProgram& program) {
             ASSERT_EQ(held.video->read(1), 1u);
             program.signal(SIGINT);
             EXPECT_EQ(held.video->drain(), kVideoFrameBytes - 1);
         }},
        // Standard output is an output: its failed write is reported once, its text is flushed
        // when a frame starts, and a log named after it keeps its place in it.
        {"standard output on a full device", [] {}, "[read]\n" + kFrame + kInput, 12,
         "error: cannot write standard output: No space left on device", {}, kRunArguments, toFile("/dev/full"),
         nullptr,
         [](const driver_test::ProgramRun& run) {
             const char* const line = "error: cannot write standard output";
             EXPECT_EQ(run.output.find(line), run.output.rfind(line)) << "reported once\n" << run.output;
         }},
        {"SIGTERM during frame 2 of 3 with standard output to a file",
         [] {
             writeSeries(3, 256, 256);
             videoToFifo();
         },
         seriesConfig(3, 256, 256, kVideo), -1, "error: interrupted", {}, kRunArguments, toFile("console.txt"),
         [](driver_test::RunningProgram& program) {
             ASSERT_EQ(held.video->read(2 * kVideoFrameBytes + 1), 2 * kVideoFrameBytes + 1);
             program.signal(SIGTERM);
         },
         [](const driver_test::ProgramRun&) {
             const std::string console = readFile("console.txt");
             EXPECT_NE(console.find("isp processing 2 frame"), std::string::npos) << console;
         }},
        {"run log named /dev/stdout with standard output to a file", [] {},
         "[main]\nlogFile = /dev/stdout\nlogEnableStdout = 0\n[read]\n" + kFrame + kInput, 0, nullptr, {},
         kRunArguments, toFile("console.txt"), nullptr,
         [](const driver_test::ProgramRun&) {
             const std::string console = readFile("console.txt");
             EXPECT_EQ(console.rfind("/****", 0), 0u) << "the banner first\n" << console;
             const size_t frameStart = console.find("isp processing 0 frame");
             EXPECT_NE(frameStart, std::string::npos) << console;
             EXPECT_LT(frameStart, console.find("lines total")) << "the frame's log after its start\n" << console;
         }},
        // A link at an output's name stands for its target.
        {"video named by a link into another directory",
         [] {
             ASSERT_EQ(mkdir("big", 0777), 0);
             ASSERT_EQ(symlink("big/v.yuv", "v.yuv"), 0);
         },
         "[read]\n" + kFrame + kVideo + kInput, 0, nullptr, {}, kRunArguments, {}, nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(isLink("v.yuv")) << "the link stays";
             EXPECT_EQ(readFile("big/v.yuv").size(), 24u) << "the video fills the link's target";
         }},
        // Any other output there would mix with the console's text: refused.
        {"video named by a link to standard output", [] { ASSERT_EQ(symlink("/dev/stdout", "v.yuv"), 0); },
         "[read]\n" + kFrame + kVideo + kInput, 10,
         "error: the video v.yuv of [read] yuv_video_filename = v.yuv (cfg.ini:5) is the file standard output writes "
         "to", {}, kRunArguments, toFile("console.txt"), nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(isLink("v.yuv")) << "the link stays";
             EXPECT_EQ(readFile("console.txt").find("isp processing 0 frame"), std::string::npos)
                 << "refused before the frame";
         }},
        {"link planted where the picture's temporary goes", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 0,
         nullptr, {}, kRunArguments, plantingLinkAtTheTemporaryOf("o_frame0_out0001.bmp"),
         [](driver_test::RunningProgram& program) { held.pid = program.pid(); },
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(fileExists("o_frame0_out0001.bmp"));
             EXPECT_FALSE(isLink("o_frame0_out0001.bmp")) << "the picture is a file of its own";
             EXPECT_EQ(unfinishedFiles("."),
                       std::vector<std::string>{"o_frame0_out0001.bmp." + std::to_string(held.pid) + ".partial"});
             EXPECT_TRUE(isLink("o_frame0_out0001.bmp." + std::to_string(held.pid) + ".partial"))
                 << "the planted link is left alone";
         }},
        // An output name is opened as given, relative to the working directory: one that fits
        // there works however long the directory's own path is.
        {"200-character outputname in a 3,900-byte working directory",
         [] { enterDirectoryOfLength(3900, {"in0.raw", "cfg.ini"}); },
         "[read]\noutputname = " + std::string(200, 'n') + "\n" + kFrame + kInput, 0, nullptr, {}, kRunArguments, {},
         nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(fileExists(std::string(200, 'n') + "_frame0_out0001.bmp"));
         }},
        // The standard descriptors as the shell left them: a closed one is no file of the run's.
        {"standard input, output and error closed", [] { writeSeries(3, 64, 48); },
         seriesConfig(3, 64, 48, kVideo) + "[main]\nlogFile = run.log\n", 0, nullptr, {}, kRunArguments,
         closing({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}), nullptr,
         [](const driver_test::ProgramRun&) {
             expectSameFilesAsAnOrdinaryRun({"in0.raw", "in1.raw", "in2.raw", "cfg.ini"},
                                            {"v.yuv", "run.log", "o_frame0_out0001.bmp", "o_frame2_out0001.bmp"});
             EXPECT_EQ(readFile("v.yuv").size(), 3u * 64 * 48 * 3 / 2) << "three frames of video and nothing else";
         }},
        // The picture's name is 255 characters long, the most a directory holds.
        {"236-character outputname", [] {},
         "[read]\noutputname = " + std::string(236, 'n') + "\n" + kFrame + kInput, 0, nullptr, {}, kRunArguments, {},
         nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(fileExists(std::string(236, 'n') + "_frame0_out0001.bmp"));
         }},
    };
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

// A fresh ext4 file system on a loop device, mounted at "mnt" in the working directory
// while the object lives (which it makes the working directory again before unmounting);
// empty reason() when it is mounted.
class LoopExt4 {
public:
    LoopExt4() {
        char directory[4096];
        if (getcwd(directory, sizeof directory) != nullptr) directory_ = directory;
        if (geteuid() != 0) {
            reason_ = "needs root to mount a loop device";
            return;
        }
        if (std::system("truncate -s 16M ext4.img && mkfs.ext4 -q -F ext4.img >/dev/null 2>&1") != 0) {
            reason_ = "mkfs.ext4 (e2fsprogs) cannot make a file system here";
            return;
        }
        if (mkdir("mnt", 0777) != 0 || std::system("mount -o loop ext4.img mnt >/dev/null 2>&1") != 0) {
            reason_ = "mount -o loop does not work here";
            return;
        }
        mounted_ = true;
    }
    ~LoopExt4() {
        if (mounted_ && chdir(directory_.c_str()) == 0) (void)!std::system("umount mnt");
    }
    LoopExt4(const LoopExt4&) = delete;
    LoopExt4& operator=(const LoopExt4&) = delete;
    const std::string& reason() const { return reason_; }

private:
    bool mounted_ = false;
    std::string directory_;
    std::string reason_;
};

ino_t inodeOf(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0 ? info.st_ino : 0;
}

// An editor's save replaces the configuration during the run, and a processed input is
// deleted: on a fresh ext4 the run's next files get the freed inodes (one of them the
// 3-D denoise's state, rewritten every frame). A file is the run's input only while one
// of its names leads to it, so every frame is still written.
TEST(RunSafety, InputReplacedDuringTheRunRefusesNothingByItsFreedInode) {
    driver_test::ScratchDir scratch;
    LoopExt4 fileSystem;
    if (!fileSystem.reason().empty()) GTEST_SKIP() << fileSystem.reason();
    ASSERT_EQ(chdir("mnt"), 0);
    writeSeries(4, 256, 256);
    writeFile("cfg.ini", seriesConfig(4, 256, 256, kVideo) + "[DENOISE3D]\nDenoise3D_enable = 1\n");
    const ino_t configInode = inodeOf("cfg.ini");
    const ino_t firstInputInode = inodeOf("in0.raw");
    driver_test::ProgramRun run;
    {
        FifoReader video("v.yuv");
        driver_test::RunningProgram program(PIPELINE_SIM_BINARY, kRunArguments, limited(RLIMIT_CORE, 0));
        ASSERT_EQ(video.read(kVideoFrameBytes + 1), kVideoFrameBytes + 1) << "frame 1 is being written";
        writeFile("cfg.new", readFile("cfg.ini"));
        ASSERT_EQ(rename("cfg.new", "cfg.ini"), 0);
        ASSERT_EQ(unlink("in0.raw"), 0);
        video.drain();
        run = program.finish();
    }
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(fileExists("o_frame" + std::to_string(frame) + "_out0001.bmp")) << frame;
    }
    std::string reusedBy;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const ino_t inode = inodeOf(name);
            if (name != "cfg.ini" && (inode == configInode || inode == firstInputInode)) reusedBy = name;
        }
        closedir(dir);
    }
    if (reusedBy.empty()) GTEST_SKIP() << "the file system gave the freed inodes to no output";
}

// While another process holds the working directory's lock, a run there is refused
// before it writes anything; once the lock is free the same run succeeds. A lock file an
// earlier version left is nobody's lock: it is left as it was.
TEST(RunSafety, SecondRunInOneDirectoryIsRefused) {
    driver_test::ScratchDir scratch;
    writeFile("in0.raw", fourByFour(0x123));
    writeFile("cfg.ini", "[read]\noutputname = o\n" + kFrame + kInput);
    writeFile(".pipeline_sim.lock", "an earlier version's lock file");
    DirectoryLock lock;
    ASSERT_TRUE(lock.held());
    driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, 0, kTimeLimitSeconds);
    EXPECT_EQ(run.exitStatus, 10) << run.output;
    EXPECT_NE(run.output.find("error: another run is using " + scratch.path()), std::string::npos) << run.output;
    EXPECT_FALSE(fileExists("o_frame0_out0001.bmp"));
    lock.release();
    run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, 0, kTimeLimitSeconds);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(fileExists("o_frame0_out0001.bmp"));
    EXPECT_EQ(readFile(".pipeline_sim.lock"), "an earlier version's lock file");
}

// The lock needs no write permission and leaves nothing behind: in a directory two users
// share, a run of the second user is refused while the first user's run works, and runs
// once it has ended.
TEST(RunSafety, AnotherUsersRunIsRefusedOnlyWhileTheFirstRuns) {
    const std::vector<std::string> launcher = otherUserLauncher(65534);
    if (launcher.empty()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    driver_test::ScratchDir scratch;
    ASSERT_EQ(chmod(".", 0777), 0);
    writeSeries(1, 256, 256);
    writeFile("first.ini", seriesConfig(1, 256, 256, kVideo));
    writeFile("second.ini", "[read]\noutputname = second\nwidth = 256\nheight = 256\n" + kInput);
    driver_test::ProgramOptions asOtherUser;
    asOtherUser.launcher = launcher;
    asOtherUser.timeLimitSeconds = kTimeLimitSeconds;
    {
        FifoReader video("v.yuv");
        driver_test::RunningProgram first(PIPELINE_SIM_BINARY, {"-pf", "first.ini"});
        ASSERT_EQ(video.read(1), 1u) << "the first run writes its video";
        const driver_test::ProgramRun refused = runProgram(PIPELINE_SIM_BINARY, {"-pf", "second.ini"}, asOtherUser);
        EXPECT_EQ(refused.exitStatus, 10) << refused.output;
        EXPECT_NE(refused.output.find("error: another run is using " + scratch.path()), std::string::npos)
            << refused.output;
        video.drain();
        const driver_test::ProgramRun firstRun = first.finish();
        EXPECT_EQ(firstRun.exitStatus, 0) << firstRun.output;
    }
    const driver_test::ProgramRun second = runProgram(PIPELINE_SIM_BINARY, {"-pf", "second.ini"}, asOtherUser);
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_TRUE(fileExists("second_frame0_out0001.bmp"));
    EXPECT_FALSE(fileExists(".pipeline_sim.lock")) << "no lock file";
}

// The OpenMP runtime ends the process when it cannot start its threads (here: a limit of
// one process for the user), through the C library's exit: the video the run had
// started is discarded, never renamed over the complete one an earlier run left.
TEST(RunSafety, RuntimeThatCannotStartItsThreadsLeavesTheVideoWhole) {
    driver_test::ProgramOptions options;
    options.limits.push_back({RLIMIT_NPROC, 1});
    options.environment.push_back({"OMP_NUM_THREADS", "4"});
    options.timeLimitSeconds = kTimeLimitSeconds;
    if (geteuid() == 0) {
        // The process limit does not hold for root.
        options.launcher = otherUserLauncher(65533);
        if (options.launcher.empty()) GTEST_SKIP() << "needs setpriv to run as another user";
    }
    driver_test::ScratchDir scratch;
    ASSERT_EQ(chmod(".", 0777), 0);
    writeFile("in0.raw", fourByFour(0x123));
    writeFile("cfg.ini", "[read]\noutputname = o\n" + kFrame + kVideo + kInput);
    writeFile("v.yuv", "an earlier run's complete video");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, options);
    ASSERT_NE(run.output.find("libgomp: Thread creation failed"), std::string::npos) << run.output;
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(readFile("v.yuv"), "an earlier run's complete video");
    EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
}

}  // namespace
}  // namespace frame_test
