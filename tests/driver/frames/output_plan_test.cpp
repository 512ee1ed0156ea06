// Whole runs of pipeline_sim against the plan of their outputs: every file a run writes,
// standard output and error included, is planned before anything is created, and a run
// whose plan cannot be written as planned is refused with status 10 and leaves its
// directory as it found it: loggers of every section, names spelled through directories
// the run makes or by a working directory of any length, descriptors of the run itself,
// logs and other outputs on the console's own file, two outputs joined by a link, outputs
// without a name, series of any length, directories that are missing or read-only, and a
// calibration file that is not there. A log on the console's file is written through the
// console's stream, and a console read slowly through a non-blocking pipe waits for its
// reader.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../driver_test_support.h"
#include "frame_driver_fixture.h"
#include "run_safety_support.h"

namespace frame_test {
namespace {

const std::string kFrame = "width = 64\nheight = 48\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";
const std::string kVideo = "dump_yuv_video = 1\nyuv_video_filename = v.yuv\n";
// Long enough for a program that hangs to be told apart from one that ends.
constexpr unsigned kTimeLimitSeconds = 60;
constexpr rlim_t kMiB = rlim_t{1} << 20;

std::string frameSamples(uint16_t value) { return rawSamples16(std::vector<uint16_t>(64 * 48, value)); }

// Every file, directory and link below `directory` with what it holds (a directory's name
// ends in '/', a link's text follows " -> "): what a refused run must leave as it was.
void addTree(const std::string& directory, std::map<std::string, std::string>& tree) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = directory == "." ? name : directory + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            tree[path + "/"] = "";
            addTree(path, tree);
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(path.c_str(), target, sizeof target);
            tree[path] = " -> " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
        } else {
            tree[path] = S_ISREG(info.st_mode) ? readFile(path) : "(not a regular file)";
        }
    }
    closedir(dir);
}

std::map<std::string, std::string> treeOf(const std::string& directory) {
    std::map<std::string, std::string> tree;
    addTree(directory, tree);
    return tree;
}

std::string listed(const std::map<std::string, std::string>& tree) {
    std::string text;
    for (const auto& entry : tree) text += entry.first + " (" + std::to_string(entry.second.size()) + " bytes)\n";
    return text;
}

// The launcher that starts the program with its standard output or error redirected by a
// shell (`redirection`, as "> run.log"); the shell replaces itself with the program.
std::vector<std::string> redirecting(const std::string& redirection) {
    return {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
}

// What the console of an ordinary run of `config` holds, run in the fresh directory
// `reference` (with copies of in0.raw and in1.raw) with its console `redirection` (as
// "> console.txt", naming console.txt).
std::string referenceConsole(const std::string& config, const std::string& redirection) {
    EXPECT_EQ(mkdir("reference", 0777), 0);
    for (const char* input : {"in0.raw", "in1.raw"}) writeFile(std::string("reference/") + input, readFile(input));
    writeFile("reference/cfg.ini", config);
    EXPECT_EQ(chdir("reference"), 0);
    driver_test::ProgramOptions options;
    options.launcher = redirecting(redirection);
    options.timeLimitSeconds = kTimeLimitSeconds;
    const driver_test::ProgramRun run = driver_test::runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string console = readFile("console.txt");
    EXPECT_EQ(chdir(".."), 0);
    return console;
}

// Makes nested directories until the working directory's path is `length` bytes long
// (longer than a path the system takes whole), and carries the files `carried` there.
void enterDirectoryOfLength(size_t length, const std::vector<std::string>& carried) {
    std::vector<std::string> bytes;
    for (const std::string& name : carried) bytes.push_back(readFile(name));
    char path[4096];
    ASSERT_NE(getcwd(path, sizeof path), nullptr);
    for (size_t now = std::string(path).size(); now < length;) {
        const size_t left = length - now - 1;  // after the slash
        const std::string name(left > 201 ? 200 : left, 'd');
        ASSERT_EQ(mkdir(name.c_str(), 0777), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        now += 1 + name.size();
    }
    for (size_t k = 0; k < carried.size(); ++k) writeFile(carried[k], bytes[k]);
}

// What a run with separate standard output and error printed on each, in one text.
std::string consoleText(const std::string& out, const std::string& err) {
    return out + "\n---- standard error ----\n" + err;
}

// The console of `program` run with standard output and error each on a non-blocking pipe
// of one page, both read a little at a time with pauses: the pipes are full most of the
// time, so the program's writes would block. The output is consoleText of the two.
driver_test::ProgramRun runWithSlowNonBlockingReader(const std::string& program,
                                                     const std::vector<std::string>& arguments) {
    driver_test::ProgramRun run;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(err, O_CLOEXEC) != 0) return run;
    for (const int fd : {out[1], err[1]}) {
        fcntl(fd, F_SETPIPE_SZ, 4096);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        alarm(kTimeLimitSeconds);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string text[2];
    struct pollfd reading[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    while (reading[0].fd >= 0 || reading[1].fd >= 0) {
        if (poll(reading, 2, 60000) <= 0) break;
        for (int k = 0; k < 2; ++k) {
            if (reading[k].fd < 0 || reading[k].revents == 0) continue;
            char chunk[256];
            const ssize_t got = read(reading[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                text[k].append(chunk, static_cast<size_t>(got));
            } else {
                close(reading[k].fd);
                reading[k].fd = -1;  // poll leaves a negative descriptor alone
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.output = consoleText(text[0], text[1]);
    return run;
}

// One run against its plan: what the directory holds before it besides in0.raw, in1.raw
// (64x48 frames) and the configuration, the configuration and arguments, how the child is
// started (a redirection of its console by a shell, resource limits, another user), and
// the outcome: its status and a text it prints. A refused run (status 10) prints no
// frame's start and leaves the directory as it found it, besides `consoleFile` (the file
// the redirection writes); `check` looks at the rest.
struct PlanCase {
    const char* name;
    std::function<void()> setUp;
    std::string config;
    int status;
    std::string message;
    std::string redirection = "";
    std::string consoleFile = "";
    std::vector<std::string> arguments = {"-pf", "cfg.ini"};
    driver_test::ProgramOptions options = {};
    bool unprivileged = false;  // run as another user (a read-only directory holds root back)
    bool slowNonBlockingConsole = false;
    std::function<void(const driver_test::ProgramRun&)> check = nullptr;
    std::function<void(driver_test::RunningProgram&)> whileRunning = nullptr;
    bool framesRun = false;  // a run refused at a later frame: its first frames' files stay
};

driver_test::ProgramOptions addressSpaceOf(rlim_t bytes) {
    driver_test::ProgramOptions options;
    // The sanitizers reserve terabytes of address space for their shadow memory.
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    (void)bytes;
#else
    options.limits.push_back({RLIMIT_AS, bytes});
#endif
#else
    options.limits.push_back({RLIMIT_AS, bytes});
#endif
    return options;
}

const std::string kBanner = "/**************************************************\n";

void expectOneCleanStream(const std::string& text) {
    EXPECT_EQ(text.find('\0'), std::string::npos) << "no NUL byte";
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line whole";
}

// The run log on the console's own file, written through the console's stream: the file
// holds what the console of a run with its log on standard output holds (`earlier` kept
// before it for a file appended to).
std::function<void(const driver_test::ProgramRun&)> consoleHoldsTheLog(const std::string& earlier) {
    return [earlier](const driver_test::ProgramRun&) {
        const std::string log = readFile("run.log");
        expectOneCleanStream(log);
        EXPECT_EQ(log.rfind(earlier + kBanner, 0), 0u) << "the banner first:\n" << log;
        const std::string reference =
            referenceConsole("[main]\nlogEnableStdout = 1\n[read]\noutputname = o\nframes = 2\n" + kFrame + kInput,
                             "> console.txt");
        EXPECT_EQ(log, earlier + reference);
    };
}

// A section of 200 keys nobody reads: 100 warnings on standard error at once (the rest are
// not listed).
std::string manyUnknownKeys() {
    std::string section = "[GAMMA]\n";
    for (int k = 0; k < 200; ++k) section += "no_such_key_" + std::to_string(k) + " = 1\n";
    return section;
}
const std::string kManyUnknownKeys = manyUnknownKeys();

const std::string kConsoleLogConfig =
    "[main]\nlogFile = run.log\nlogEnableStdout = 0\n[read]\noutputname = o\nframes = 2\n" + kFrame + kInput;

// Short inputs (a warning on standard error for each frame) and the run log on standard
// error's own file: warnings and log lines come whole, in the order of a run whose log is
// named /dev/stderr.
const std::string kShortInputsLog = "[main]\nlogFile = LOG\n[read]\noutputname = o\nframes = 2\n" + kFrame + kInput;

void shortInputs() {
    writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(100, 0x123)));
    writeFile("in1.raw", rawSamples16(std::vector<uint16_t>(100, 0x321)));
}

std::string withLog(const std::string& name) {
    std::string config = kShortInputsLog;
    config.replace(config.find("LOG"), 3, name);
    return config;
}

void errorsHoldTheLog(const driver_test::ProgramRun&) {
    const std::string log = readFile("run.log");
    expectOneCleanStream(log);
    size_t warnings = 0;
    for (size_t at = log.find("warning: "); at != std::string::npos; at = log.find("warning: ", at + 1), ++warnings)
        EXPECT_TRUE(at == 0 || log[at - 1] == '\n') << "a warning starts a line:\n" << log;
    EXPECT_EQ(warnings, 4u) << "one for each short input, and each frame's summary quotes the first:\n" << log;
    EXPECT_EQ(log, referenceConsole(withLog("/dev/stderr"), "> out.txt 2> console.txt"));
}

// Each of the three loggers that read their section besides the chain's stages, its log
// named like frame 0's picture.
PlanCase loggerNamedLikeThePicture(const char* name, const char* section) {
    return {name,
            [] { writeFile("o_frame0_out0001.bmp", "an earlier run's picture"); },
            std::string("[") + section + "]\nlogFile = o_frame0_out0001.bmp\n[read]\noutputname = o\n" + kFrame +
                kInput,
            10,
            std::string("error: the log o_frame0_out0001.bmp of [") + section +
                "] logFile = o_frame0_out0001.bmp (cfg.ini:2) and the picture o_frame0_out0001.bmp of [read] "
                "outputname = o (cfg.ini:4) are one file; one would overwrite the other"};
}

const std::string kDumpCase = "dump_case_enable = 1\ncase_directory = case\n";

// A series of two 6x4 PGM frames, p0.pgm and p1.pgm: the input dumps carry the size their
// headers give, which the plan cannot know.
void twoPgmFrames() {
    for (const char* name : {"p0.pgm", "p1.pgm"}) writeFile(name, pgmFile(6, 4, 255, std::vector<uint16_t>(24, 9)));
}

// The reading end of the FIFO a row's run writes its video to: the run waits in a frame's
// video write (256x256 frames are more than a pipe holds) until the row reads.
std::unique_ptr<FifoReader> video;
constexpr size_t kVideoFrameBytes = 256 * 256 * 3 / 2;

// Runs `row` in a fresh scratch directory and checks its outcome.
void expectRun(const PlanCase& row) {
    SCOPED_TRACE(row.name);
    driver_test::ScratchDir scratch;
    writeFile("in0.raw", frameSamples(0x123));
    writeFile("in1.raw", frameSamples(0x321));
    writeFile("cfg.ini", row.config);
    row.setUp();
    driver_test::ProgramOptions options = row.options;
    if (options.timeLimitSeconds == 0) options.timeLimitSeconds = kTimeLimitSeconds;
    if (!row.redirection.empty()) options.launcher = redirecting(row.redirection);
    if (row.unprivileged && geteuid() == 0) {
        options.launcher = otherUserLauncher(65532);
        if (options.launcher.empty()) {
            std::printf("[ SKIPPED  ] %s: needs setpriv to run as another user\n", row.name);
            return;
        }
    }
    std::map<std::string, std::string> before = treeOf(".");
    driver_test::ProgramRun run;
    if (row.slowNonBlockingConsole) {
        run = runWithSlowNonBlockingReader(PIPELINE_SIM_BINARY, row.arguments);
    } else {
        driver_test::RunningProgram program(PIPELINE_SIM_BINARY, row.arguments, options);
        if (row.whileRunning) row.whileRunning(program);
        run = program.finish();
    }
    EXPECT_EQ(run.exitStatus, row.status) << run.output;
    if (!row.message.empty()) {
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    } else {
        EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    }
    if (row.status == 10 && !row.framesRun) {
        EXPECT_EQ(run.output.find("isp processing"), std::string::npos) << "refused before frame 0\n" << run.output;
        std::map<std::string, std::string> after = treeOf(".");
        before.erase(row.consoleFile);
        after.erase(row.consoleFile);
        EXPECT_EQ(listed(after), listed(before)) << "the directory as the run found it";
        EXPECT_TRUE(after == before) << "every file's bytes as the run found them";
    }
    if (row.check) row.check(run);
}

TEST(OutputPlan, EveryOutputIsPlannedAndARunThatCannotWriteItsPlanIsRefusedBeforeItCreatesAnything) {
    const PlanCase cases[] = {
        // Every logger section of the catalogue is planned.
        loggerNamedLikeThePicture("picture writer's log named like the picture", "imagewrite"),
        loggerNamedLikeThePicture("picture conversion's log named like the picture", "imagewriteConverter"),
        loggerNamedLikeThePicture("main resizer's log named like the picture", "IspResize"),
        // Names are placed by the directory they reach and the rest taken lexically, also
        // through directories the run makes.
        {"run log named as frame 1's input dump in the dump case the run makes", [] {},
         "[main]\nlogFile = ./case/env_isp0_sensor0_hdr0_40x30_frame1.txt\n[read]\noutputname = o\nframes = 2\n" +
             kFrame + kDumpCase + kInput,
         10,
         "error: the log ./case/env_isp0_sensor0_hdr0_40x30_frame1.txt of [main] logFile = "
         "./case/env_isp0_sensor0_hdr0_40x30_frame1.txt (cfg.ini:2) and the input dump "
         "case/env_isp0_sensor0_hdr0_<w>x<h>_frame1.txt of [read] dump_case_enable = 1 (cfg.ini:8) are one file"},
        {"run log named as the input dump of a PGM's size",
         twoPgmFrames,
         "[main]\nlogFile = case/env_isp0_sensor0_hdr0_6x4_frame1.txt\n[read]\noutputname = o\nframes = 2\n" +
             kDumpCase + "[HDR0]\nfilename = p.pgm\n",
         10,
         "error: the log case/env_isp0_sensor0_hdr0_6x4_frame1.txt of [main] logFile = "
         "case/env_isp0_sensor0_hdr0_6x4_frame1.txt (cfg.ini:2) and the input dump "
         "case/env_isp0_sensor0_hdr0_<w>x<h>_frame1.txt of [read] dump_case_enable = 1 (cfg.ini:6) are one file"},
        {"calibration file named as the input dump of a PGM's size",
         [] {
             twoPgmFrames();
             ASSERT_EQ(mkdir("case", 0777), 0);
             writeFile("case/env_isp0_sensor0_hdr0_6x4_frame1.txt", "<matfile/>");
         },
         "[read]\noutputname = o\nframes = 2\n" + kDumpCase + "[HDR0]\nfilename = p.pgm\n[SENSOR]\nsensor_type = 1\n"
             "calib_xml_file = case/env_isp0_sensor0_hdr0_6x4_frame1.txt\n",
         10,
         "error: the output case/env_isp0_sensor0_hdr0_<w>x<h>_frame1.txt is the input "
         "case/env_isp0_sensor0_hdr0_6x4_frame1.txt; it would be overwritten (the input dump of [read] "
         "dump_case_enable = 1 (cfg.ini:4))"},
        {"run log named through the dump case the run makes", [] {},
         "[main]\nlogFile = case/../o_frame0_out0001.bmp\n[read]\noutputname = o\n" + kFrame + kDumpCase + kInput, 10,
         "error: the log case/../o_frame0_out0001.bmp of [main] logFile = case/../o_frame0_out0001.bmp (cfg.ini:2) and "
         "the picture o_frame0_out0001.bmp of [read] outputname = o (cfg.ini:4) are one file"},
        {"run log named like the picture in a 4,400-byte working directory",
         [] { enterDirectoryOfLength(4400, {"in0.raw", "in1.raw", "cfg.ini"}); },
         "[main]\nlogFile = ./o_frame0_out0001.bmp\n[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the log ./o_frame0_out0001.bmp of [main] logFile = ./o_frame0_out0001.bmp (cfg.ini:2) and the picture "
         "o_frame0_out0001.bmp of [read] outputname = o (cfg.ini:4) are one file"},
        {"two memory-interface dump planes joined by a link",
         [] {
             ASSERT_EQ(symlink("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt",
                               "dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt"),
                       0);
         },
         "[read]\noutputname = o\n" + kFrame + "dump_case_enable = 2\n" + kInput, 10,
         "error: the memory-interface dump dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt of [read] dump_case_enable "
         "= 2 (cfg.ini:5) and the memory-interface dump dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt of [read] "
         "dump_case_enable = 2 (cfg.ini:5) are one file"},
        {"two exposures' input dumps joined by a link",
         [] {
             ASSERT_EQ(mkdir("case", 0777), 0);
             ASSERT_EQ(symlink("env_isp0_sensor0_hdr0_40x30_frame0.txt", "case/env_isp0_sensor0_hdr1_40x30_frame0.txt"),
                       0);
         },
         "[read]\noutputname = o\n" + kFrame + kDumpCase + kInput + "[HDR1]\nfilename = in.raw\nbit = 12\n", 10,
         "error: the input dump case/env_isp0_sensor0_hdr0_<w>x<h>_frame0.txt of [read] dump_case_enable = 1 "
         "(cfg.ini:5) and the input dump case/env_isp0_sensor0_hdr1_<w>x<h>_frame0.txt of [read] dump_case_enable = 1 "
         "(cfg.ini:5) are one file"},
        {"two debug files joined by a link", [] { ASSERT_EQ(symlink("debugFile_1.txt", "debugFile_2.txt"), 0); },
         "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the debug file debugFile_1.txt of the demosaic and the debug file debugFile_2.txt of the demosaic are "
         "one file"},
        // Descriptors the run opens itself have numbers nobody can foresee.
        {"run log named by a descriptor of the run's own", [] {},
         "[main]\nlogFile = /proc/self/fd/4\n[read]\noutputname = o\n" + kFrame + kVideo + kInput, 10,
         "error: the log /proc/self/fd/4 of [main] logFile = /proc/self/fd/4 (cfg.ini:2) names a descriptor the run "
         "opens itself"},
        {"video named by a descriptor of the run's own", [] {},
         "[read]\noutputname = o\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = /dev/fd/3\n" + kInput, 10,
         "error: the video /dev/fd/3 of [read] yuv_video_filename = /dev/fd/3 (cfg.ini:6) names a descriptor the run "
         "opens itself"},
        // Standard output and error are outputs of the plan, known by the file they reach.
        {"standard output on the run log's file", [] {}, kConsoleLogConfig, 0, "", "> run.log", "run.log",
         {"-pf", "cfg.ini"}, {}, false, false, consoleHoldsTheLog("")},
        {"standard output appended to the run log's file", [] { writeFile("run.log", "an earlier run's text\n"); },
         kConsoleLogConfig, 0, "", ">> run.log", "run.log", {"-pf", "cfg.ini"}, {}, false, false,
         consoleHoldsTheLog("an earlier run's text\n")},
        {"standard error on the run log's file", shortInputs, withLog("run.log"), 0, "", "> out.txt 2> run.log",
         "run.log", {"-pf", "cfg.ini"}, {}, false, false, errorsHoldTheLog},
        {"standard output on the picture's file", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the picture o_frame0_out0001.bmp of [read] outputname = o (cfg.ini:2) is the file standard output "
         "writes to",
         "> o_frame0_out0001.bmp", "o_frame0_out0001.bmp", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) {
             EXPECT_EQ(readFile("o_frame0_out0001.bmp").rfind(kBanner, 0), 0u) << "the console's text alone";
         }},
        {"standard output and error read slowly through non-blocking pipes", [] {},
         kManyUnknownKeys + "[main]\nlogLevel = info\n[read]\noutputname = o\nframes = 2\n" + kFrame + kInput, 0,
         "warning: cfg.ini: further unknown names are not listed", "", "", {"-pf", "cfg.ini"}, {}, false, true,
         [](const driver_test::ProgramRun& run) {
             const std::string reference = referenceConsole(readFile("cfg.ini"), "> console.txt 2> errors.txt");
             EXPECT_GT(reference.size(), 8u * 4096) << "more than the pipe holds";
             EXPECT_EQ(run.output, consoleText(reference, readFile("reference/errors.txt")))
                 << "every byte of standard output and error";
         }},
        // Every planned output has a name it can be written under.
        {"video without a name", [] {}, "[read]\noutputname = o\n" + kFrame + "dump_yuv_video = 1\n" + kInput, 10,
         "error: the video of [read] dump_yuv_video = 1 (cfg.ini:5) without yuv_video_filename has no name to be "
         "written under"},
        // The check costs what the inputs that exist cost, whatever `frames` says.
        {"every frame number without an input series", [] {}, "[read]\nframes = 2147483647\n", 10,
         "error: no input file is configured in HDR0, HDR1 or HDR2", "", "", {"-pf", "cfg.ini"},
         addressSpaceOf(400 * kMiB)},
        // Every planned output can be created before anything is.
        {"outputname in a missing directory", [] {}, "[read]\noutputname = out/shot\n" + kFrame + kInput, 10,
         "error: the picture out/shot_frame0_out0001.bmp of [read] outputname = out/shot (cfg.ini:2) cannot be "
         "created: out: No such file or directory"},
        {"report and picture beside a file", [] { writeFile("blocker", "a regular file, no directory"); },
         "[read]\noutputname = blocker/o\n" + kFrame + kInput, 10,
         "error: the report blocker/o.rpt of [read] outputname = blocker/o (cfg.ini:2) with -rpt cannot be created: "
         "blocker: Not a directory",
         "", "", {"-pf", "cfg.ini", "-rpt"}},
        {"video beside a file", [] { writeFile("blocker", "a regular file, no directory"); },
         "[read]\noutputname = o\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = blocker/v.yuv\n" + kInput, 10,
         "error: the video blocker/v.yuv of [read] yuv_video_filename = blocker/v.yuv (cfg.ini:6) cannot be created: "
         "blocker: Not a directory"},
        {"dump case beside a file", [] { writeFile("blocker", "a regular file, no directory"); },
         "[read]\noutputname = o\n" + kFrame + "dump_case_enable = 1\ncase_directory = blocker/case\n" + kInput, 10,
         "error: the directory blocker/case of [read] case_directory = blocker/case (cfg.ini:6) cannot be made: "
         "blocker: Not a directory"},
        {"inputs in a read-only directory",
         [] {
             ASSERT_EQ(mkdir("ro", 0777), 0);
             writeFile("ro/scene0.raw", frameSamples(0x123));
             ASSERT_EQ(chmod("ro", 0555), 0);
             ASSERT_EQ(chmod(".", 0777), 0);
         },
         "[read]\noutputname = o\n" + kFrame + "[HDR0]\nfilename = ro/scene.raw\n", 10,
         "error: the exposure record ro/scene0_frame0_exposure_infor.txt of [HDR0] filename = ro/scene.raw "
         "(cfg.ini:6), written beside its input, cannot be created: ro: Permission denied",
         "", "", {"-pf", "cfg.ini"}, {}, true},
        {"run log that is there but read-only",
         [] {
             writeFile("run.log", "an earlier run's log\n");
             ASSERT_EQ(chmod("run.log", 0444), 0);
             ASSERT_EQ(chmod(".", 0777), 0);
         },
         "[main]\nlogFile = run.log\n[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the log run.log of [main] logFile = run.log (cfg.ini:2) cannot be created: run.log: Permission denied",
         "", "", {"-pf", "cfg.ini"}, {}, true},
        // A frame the run reaches beyond the inputs there when it planned is checked when it
        // starts, as at configuration: refused before any of its files.
        {"run log named like the picture of a frame whose input appears during the run",
         [] {
             writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(256 * 256, 0x123)));
             ASSERT_EQ(unlink("in1.raw"), 0);
             video = std::make_unique<FifoReader>("v.yuv");
         },
         "[main]\nlogFile = o_frame2_out0001.bmp\n[read]\noutputname = o\nframes = 3\nwidth = 256\nheight = 256\n" +
             kVideo + kInput,
         10,
         "error: the log o_frame2_out0001.bmp of [main] logFile = o_frame2_out0001.bmp (cfg.ini:2) and the picture "
         "o_frame2_out0001.bmp of [read] outputname = o (cfg.ini:4) are one file",
         "", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun& run) {
             EXPECT_TRUE(fileExists("o_frame1_out0001.bmp"));
             EXPECT_EQ(run.output.find("isp processing 2 frame"), std::string::npos) << "refused before its start";
         },
         [](driver_test::RunningProgram&) {
             ASSERT_EQ(video->read(1), 1u) << "frame 0's share of the video is being written";
             for (const char* name : {"in1.raw", "in2.raw"})
                 writeFile(name, rawSamples16(std::vector<uint16_t>(256 * 256, 0x321)));
             video->drain();
             video.reset();
         },
         true},
        // Every name is asked what the rule asks of any output, before anything is created.
        {"picture name longer than its directory takes", [] {},
         "[read]\noutputname = " + std::string(250, 'x') + "\n" + kFrame + kInput, 10,
         "cannot be created: " + std::string(250, 'x') + "_frame0_out0001.bmp: File name too long"},
        {"picture named through a loop of links",
         [] {
             ASSERT_EQ(symlink("loop", "o_frame0_out0001.bmp"), 0);
             ASSERT_EQ(symlink("o_frame0_out0001.bmp", "loop"), 0);
         },
         "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the picture o_frame0_out0001.bmp of [read] outputname = o (cfg.ini:2) cannot be created: "
         "o_frame0_out0001.bmp: Too many levels of symbolic links"},
        {"outputname through the parent of a directory that is not there", [] {},
         "[read]\noutputname = gone/../o\n" + kFrame + kInput, 10,
         "error: the picture gone/../o_frame0_out0001.bmp of [read] outputname = gone/../o (cfg.ini:2) cannot be "
         "created: gone: No such file or directory"},
        {"video named as the dump case's directory", [] {},
         "[read]\noutputname = o\n" + kFrame + kDumpCase + "dump_yuv_video = 1\nyuv_video_filename = case\n" +
             kInput,
         10,
         "error: the video case of [read] yuv_video_filename = case (cfg.ini:8) is the directory case of [read] "
         "case_directory = case (cfg.ini:6), which the run makes"},
        {"dump case's directory named as frame 1's picture", [] {},
         "[read]\noutputname = o\nframes = 2\n" + kFrame + "dump_case_enable = 1\ncase_directory = "
             "o_frame1_out0001.bmp\n" + kInput,
         10,
         "error: the picture o_frame1_out0001.bmp of [read] outputname = o (cfg.ini:2) is the directory "
         "o_frame1_out0001.bmp of [read] case_directory = o_frame1_out0001.bmp (cfg.ini:7), which the run makes"},
        {"dump case's directory a link to nowhere", [] { ASSERT_EQ(symlink("nowhere/case", "case"), 0); },
         "[read]\noutputname = o\n" + kFrame + kDumpCase + kInput, 10,
         "error: the directory case of [read] case_directory = case (cfg.ini:6) cannot be made: case: File exists"},
        {"dump case's directory through the parent of a directory that is not there", [] {},
         "[read]\noutputname = o\n" + kFrame + "dump_case_enable = 1\ncase_directory = nodir/../case\n" + kInput,
         10,
         "error: the directory nodir/../case of [read] case_directory = nodir/../case (cfg.ini:6) cannot be made: "
         "nodir: No such file or directory"},
        {"directory at frame 1's input dump name",
         [] {
             ASSERT_EQ(mkdir("case", 0777), 0);
             ASSERT_EQ(mkdir("case/env_isp0_sensor0_hdr0_40x30_frame1.txt", 0777), 0);
         },
         "[read]\noutputname = o\nframes = 2\n" + kFrame + kDumpCase + kInput, 10,
         "error: the input dump case/env_isp0_sensor0_hdr0_<w>x<h>_frame1.txt of [read] dump_case_enable = 1 "
         "(cfg.ini:6) cannot be created: case/env_isp0_sensor0_hdr0_40x30_frame1.txt: Is a directory"},
        {"standard output on frame 1's input dump", [] { ASSERT_EQ(mkdir("case", 0777), 0); },
         "[read]\noutputname = o\nframes = 2\n" + kFrame + kDumpCase + kInput, 10,
         "error: the input dump case/env_isp0_sensor0_hdr0_<w>x<h>_frame1.txt of [read] dump_case_enable = 1 "
         "(cfg.ini:6) is the file standard output writes to",
         "> case/env_isp0_sensor0_hdr0_40x30_frame1.txt", "case/env_isp0_sensor0_hdr0_40x30_frame1.txt"},
        {"another user's state file in a sticky directory",
         [] {
             writeFile("sensor_last.inf", "another user's state");
             ASSERT_EQ(chown("sensor_last.inf", 65533, 65533), 0);
             ASSERT_EQ(chmod(".", 01777), 0);
         },
         "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: the state file sensor_last.inf of the 3-D denoise cannot be created: sensor_last.inf: Operation not "
         "permitted",
         "", "", {"-pf", "cfg.ini"}, {}, true},
        // The console is not written before the run knows its inputs: the input keeps its
        // bytes, and a refusal on standard error's file is told on standard output.
        {"standard output on frame 1's input", [] {}, "[read]\noutputname = o\nframes = 2\n" + kFrame + kInput, 10,
         "error: standard output is the input in1.raw; the console's text would overwrite it", "1<> in1.raw"},
        {"standard output appended to the configuration", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: standard output is the input cfg.ini; the console's text would overwrite it", ">> cfg.ini"},
        {"standard error on frame 0's input", [] {}, "[read]\noutputname = o\n" + kFrame + kInput, 10,
         "error: standard error is the input in0.raw; the console's text would overwrite it", "2<> in0.raw"},
        {"standard output appended to a configuration refused before the plan", [] {},
         "[read]\noutputname = o\n" + kFrame + kInput + std::string("x = a\0b\n", 8), 10,
         "error: cfg.ini: line 8 holds a NUL byte; a configuration is text", ">> cfg.ini"},
        // A refused run creates nothing, directories included.
        {"calibration file not found", [] {},
         "[read]\noutputname = o\n" + kFrame + "dump_case_enable = 1\ncase_directory = case_awb\n" + kInput +
             "[SENSOR]\nsensor_type = 1\ncalib_xml_file = absent.xml\n",
         10, "error: cfg.ini:12: [SENSOR] calib_xml_file = absent.xml is looked up in the working directory"},
    };
    for (const PlanCase& row : cases) expectRun(row);
}

// What the plan lets through runs as it did: outputs on a device that keeps nothing (the
// console's own too), outputs in the directory the run makes, a frame whose input appears
// during the run, a series far shorter than `frames`, and one record planned twice (two
// series of one input).
TEST(OutputPlan, RunsThePlanLetsThroughRunAsBefore) {
    const PlanCase cases[] = {
        {"video and standard output both on /dev/null", [] {},
         "[read]\noutputname = o\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = /dev/null\n" + kInput, 0, "",
         "> /dev/null", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame0_out0001.bmp")); }},
        {"log in the dump case's directory the run makes", [] {},
         "[read]\noutputname = o\n" + kFrame + kDumpCase + kInput +
             "[Filt]\nlogFile = case/filt.log\nlogLevel = info\n",
         0, "", "", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) {
             EXPECT_NE(readFile("case/filt.log").find("Filt "), std::string::npos);
             EXPECT_TRUE(fileExists("case/dump_isp0_sensor0_register_frame0.txt"));
         }},
        // A frame whose input appears while the run goes is planned when it starts (the
        // first frame whose input is missing is planned with the others).
        {"third frame's input written while the first frame's video waits", [] {
             writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(256 * 256, 0x123)));
             ASSERT_EQ(unlink("in1.raw"), 0);
             video = std::make_unique<FifoReader>("v.yuv");
         },
         "[read]\noutputname = o\nframes = 3\nwidth = 256\nheight = 256\n" + kVideo + kInput, 0, "", "", "",
         {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame2_out0001.bmp")); },
         [](driver_test::RunningProgram&) {
             ASSERT_EQ(video->read(1), 1u) << "frame 0's share of the video is being written";
             for (const char* name : {"in1.raw", "in2.raw"})
                 writeFile(name, rawSamples16(std::vector<uint16_t>(256 * 256, 0x321)));
             EXPECT_EQ(video->drain(), 3 * kVideoFrameBytes - 1);
             video.reset();
         }},
        {"a logger's empty logFile asks for no file", [] {},
         "[read]\noutputname = o\n" + kFrame + kInput + "[Filt]\nlogFile =\nlogLevel = info\n", 0, "", "", "",
         {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun& run) {
             EXPECT_NE(run.output.find("Filt                 | INFO"), std::string::npos) << "on the console";
         }},
        // The frames are planned while their inputs exist, whatever `frames` says.
        {"every frame number with a series of two frames", [] {},
         "[read]\noutputname = o\nframes = 2147483647\n" + kFrame + kInput, 10,
         "error: frame 2: cannot load the HDR0 input in2.raw", "", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame1_out0001.bmp")); }, nullptr, true},
        // Outputs in the directory the run makes open after it is made.
        {"video in the dump case's directory", [] {},
         "[read]\noutputname = o\n" + kFrame + kDumpCase + "dump_yuv_video = 1\nyuv_video_filename = case/v.yuv\n" +
             kInput,
         0, "", "", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_EQ(readFile("case/v.yuv").size(), 64u * 48 * 3 / 2); }},
        {"report in the dump case's directory", [] {},
         "[read]\noutputname = case/o\n" + kFrame + kDumpCase + kInput, 0, "", "", "", {"-pf", "cfg.ini", "-rpt"},
         {}, false, false,
         [](const driver_test::ProgramRun&) {
             EXPECT_NE(readFile("case/o.rpt").find("Simulator Report"), std::string::npos);
             EXPECT_TRUE(fileExists("case/o_frame0_out0001.bmp"));
         }},
        // The plan holds the outputs the run writes: no DNG sample dump without a DNG input.
        {"video named as the DNG sample dump of a run of raw inputs", [] {},
         "[read]\noutputname = o\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = dng_in.dat\n" + kInput, 0,
         "", "", "", {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_EQ(readFile("dng_in.dat").size(), 64u * 48 * 3 / 2); }},
        {"one exposure record planned by two series of one input", [] {},
         "[read]\noutputname = o\n" + kFrame + kInput + "[HDR1]\nfilename = in.raw\nbit = 12\n", 0, "", "", "",
         {"-pf", "cfg.ini"}, {}, false, false,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("in0_frame0_exposure_infor.txt")); }},
    };
    for (const PlanCase& row : cases) expectRun(row);
}

}  // namespace
}  // namespace frame_test
