// Checked output files: a file carries its final name only once it is complete; a
// failed create, write, flush or rename is reported with the file's name and counted;
// any ending signal removes what was still being written, on any stack, but for an output
// that grows by whole parts, which it names at its last whole length; a handler found at
// the start is left alone; the run's inputs (while a name of theirs leads to them) are
// never outputs.
#include "vpp_core/output/output_file.h"
#include "vpp_core/output/output_target.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/output/run_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../planned_outputs.h"
#include "driver/output_kinds.h"
#include "output_test_fixture.h"
#include "test_support.h"

namespace {

using OutputFileTest = vpp_test::OutputTest;
using vpp_test::readFile;

TEST_F(OutputFileTest, FileTakesItsFinalNameWhenClosedComplete) {
    std::ofstream("out.txt") << "an earlier run's file";
    test_outputs::plan(output_kinds::kDebugFile, {"out.txt"});
    OutputFile file;
    ASSERT_TRUE(file.open("out.txt"));
    file.write("new ", 4);
    std::fputs("content\n", file.stream());
    std::fflush(file.stream());
    EXPECT_EQ(readFile(temporaryNameOf("out.txt", 0)), "new content\n");
    EXPECT_EQ(readFile("out.txt"), "an earlier run's file") << "the final name keeps the old file until the close";
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFile("out.txt"), "new content\n");
    EXPECT_FALSE(exists(temporaryNameOf("out.txt", 0)));
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(OutputFileTest, DiscardLeavesTheFinalNameAlone) {
    test_outputs::plan(output_kinds::kDebugFile, {"cut.txt"});
    OutputFile file;
    ASSERT_TRUE(file.open("cut.txt"));
    file.write("half", 4);
    file.discard();
    EXPECT_FALSE(exists("cut.txt"));
    EXPECT_FALSE(exists(temporaryNameOf("cut.txt", 0)));
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(OutputFileTest, FailuresAreReportedWithTheFileNameAndCounted) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* path;
        bool opens;       // the create succeeds; the failure shows at close
        const char* why;  // part of the reason
    };
    const Case cases[] = {
        {"a full device, written directly", [] {}, "/dev/full", true, "No space left on device"},
        {"a link to a full device", [] { ASSERT_EQ(symlink("/dev/full", "link.yuv"), 0); }, "link.yuv", true,
         "No space left on device"},
        {"a directory that is a regular file", [] { std::ofstream("plain") << "x"; }, "plain/out.bmp", false,
         "Not a directory"},
        {"a missing directory", [] {}, "missing/out.txt", false, "No such file or directory"},
        {"the directory removed before the close", [] { ASSERT_EQ(mkdir("gone", 0777), 0); }, "gone/out.txt", true,
         "No such file or directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        resetOutputFailures();
        row.setUp();
        test_outputs::plan(output_kinds::kVideo, {row.path});
        testing::internal::CaptureStderr();
        OutputFile file;
        const bool opened = file.open(row.path);
        if (opened) {
            const std::string block(1 << 16, 'y');
            file.write(block.data(), block.size());
            if (std::string(row.path) == "gone/out.txt") {
                ASSERT_EQ(std::remove(temporaryNameOf(dir() + "/gone/out.txt", 0).c_str()), 0);
                ASSERT_EQ(rmdir("gone"), 0);
            }
        }
        const bool closed = file.close();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened, row.opens);
        EXPECT_FALSE(closed);
        EXPECT_EQ(outputFailureCount(), 1) << printed;
        EXPECT_NE(printed.find(std::string("error: cannot write ") + row.path + ": " + row.why), std::string::npos)
            << printed;
        EXPECT_FALSE(exists(temporaryNameOf(row.path, 0)));
    }
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device is never replaced";
}

// Whatever sits at the temporary name, the output is created fresh beside it: a link is
// never written through and another run's unfinished file is left as it was.
TEST_F(OutputFileTest, TemporaryNameIsNeverAPlantedLinkOrAnotherRunsFile) {
    struct Case {
        const char* name;
        bool link;  // a symbolic link to "input.raw"; otherwise a stale regular file
    };
    test_outputs::plan(output_kinds::kPicture, {"out.bmp"});
    for (const Case& row : {Case{"planted link", true}, Case{"stale file of an earlier run", false}}) {
        SCOPED_TRACE(row.name);
        std::ofstream("input.raw") << "input bytes";
        const std::string taken = temporaryNameOf("out.bmp", 0);
        if (row.link) {
            ASSERT_EQ(symlink("input.raw", taken.c_str()), 0);
        } else {
            std::ofstream(taken) << "another run";
        }
        EXPECT_TRUE(writeOutput("out.bmp", "picture"));
        EXPECT_EQ(readFile("input.raw"), "input bytes");
        EXPECT_EQ(readFile("out.bmp"), "picture");
        struct stat info {};
        ASSERT_EQ(lstat("out.bmp", &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the final name is the new file, not a link";
        EXPECT_TRUE(exists(taken)) << "what was at the temporary name is left alone";
        if (!row.link) {
            EXPECT_EQ(readFile(taken), "another run");
        }
        std::remove(taken.c_str());
        std::remove("out.bmp");
    }
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(OutputFileTest, ProtectedInputIsNeverOpenedAsAnOutput) {
    std::ofstream("in.raw") << "input bytes";
    ASSERT_EQ(symlink("in.raw", "alias.bmp"), 0);
    test_outputs::plan(output_kinds::kPicture, {"in.raw", "./in.raw", "alias.bmp"});
    OutputFile openedEarlier;  // before the run knew its inputs
    ASSERT_TRUE(openedEarlier.open("in.raw"));
    openedEarlier.write("debug", 5);
    registerRunInput("in.raw");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openedEarlier.close()) << "nor is it replaced at the rename";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error: cannot write in.raw: it is an input of this run"),
              std::string::npos);
    EXPECT_FALSE(exists(temporaryNameOf("in.raw", 0)));
    for (const char* name : {"in.raw", "./in.raw", "alias.bmp"}) {
        SCOPED_TRACE(name);
        resetOutputFailures();
        testing::internal::CaptureStderr();
        OutputFile file;
        EXPECT_FALSE(file.open(name));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("error: cannot write ") + name + ": it is an input of this run"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(outputFailureCount(), 1);
    }
    clearRunFiles();
    EXPECT_EQ(readFile("in.raw"), "input bytes");
}

// A FIFO named as an output with nobody reading it fails at once; the run is not held.
TEST_F(OutputFileTest, FifoWithoutAReaderFailsInsteadOfWaiting) {
    ASSERT_EQ(mkfifo("pipe.log", 0600), 0);
    test_outputs::plan(output_kinds::kRegisterLog, {"pipe.log"});
    testing::internal::CaptureStderr();
    OutputFile file;
    EXPECT_FALSE(file.open("pipe.log"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("error: cannot write pipe.log: "), std::string::npos) << printed;
    struct stat info {};
    ASSERT_EQ(lstat("pipe.log", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A child process that handles its signals as the program does, writing no core file when
// a signal or a crash ends it.
void startAsARun() {
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    installOutputSignalHandling();
}

// A signal that ends the run, or a crash, removes what was still being written.
TEST_F(OutputFileTest, InterruptRemovesTheFilesStillBeingWritten) {
    test_outputs::plan(output_kinds::kDebugFile, {"done.txt"});
    test_outputs::plan(output_kinds::kReport, {"report.rpt"});
    test_outputs::plan(output_kinds::kRegisterLog, {"register.txt"});
    test_outputs::plan(output_kinds::kLog, {"run.log"});
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGXCPU, SIGRTMIN, SIGABRT}) {
        SCOPED_TRACE(signalNumber);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            startAsARun();
            OutputFile done;
            done.open("done.txt");
            done.write("whole\n", 6);
            done.close();
            OutputFile report;
            OutputFile log;
            report.open("report.rpt");
            log.open("register.txt");
            std::fputs("0 00000400 0002", log.stream());  // cut mid-line
            std::fflush(log.stream());
            OutputFile runLog;
            runLog.openLog("run.log");
            runLog.write("frame 2\n", 8);
            runLog.flush();
            std::raise(signalNumber);
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "ended by the signal itself";
        EXPECT_EQ(readFile("done.txt"), "whole\n");
        EXPECT_EQ(readFile("run.log"), "frame 2\n") << "a log keeps what it was given";
        for (const std::string name : {"report.rpt", "register.txt"}) {
            EXPECT_FALSE(exists(name)) << name;
            EXPECT_FALSE(exists(name + "." + std::to_string(child) + ".partial")) << name;
        }
    }
}

// Only the run's own close names a file: at any other exit (the C library's exit with
// its static destructors, which the OpenMP runtime calls when it cannot start a thread)
// an output still open is discarded, and the earlier file keeps its name and bytes.
TEST_F(OutputFileTest, ExitWithoutTheCloseDiscardsTheOutput) {
    std::ofstream("out.yuv") << "an earlier run's complete video";
    test_outputs::plan(output_kinds::kVideo, {"out.yuv"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static OutputFile video;
        video.open("out.yuv");
        video.write("a first frame", 13);
        std::exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(readFile("out.yuv"), "an earlier run's complete video");
    EXPECT_FALSE(exists("out.yuv." + std::to_string(child) + ".partial"));
}

// A log is written straight to its final name, as it goes, and is never the run's input
// by any name; a failed write is reported with its reason.
TEST_F(OutputFileTest, LogIsWrittenInPlaceAndNeverOverAnInput) {
    std::ofstream("in.raw") << "input bytes";
    ASSERT_EQ(symlink("in.raw", "alias.log"), 0);
    ASSERT_EQ(link("in.raw", "hard.log"), 0);
    registerRunInput("in.raw");
    test_outputs::plan(output_kinds::kLog, {"run.log", "alias.log", "hard.log", "/dev/full"});
    struct Case {
        const char* name;
        const char* path;
        const char* error;  // part of the "error:" line, or nullptr when the log is written
    };
    std::ofstream("run.log") << "an earlier run's log, longer than the new one";
    const Case cases[] = {
        {"an earlier log", "run.log", nullptr},
        {"a link to the input", "alias.log", "error: cannot write alias.log: it is an input of this run"},
        {"a second name of the input", "hard.log", "error: cannot write hard.log: it is an input of this run"},
        {"a full device", "/dev/full", "error: cannot write /dev/full: No space left on device"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        OutputFile log;
        if (log.openLog(row.path)) {
            log.write("line\n", 5);
            EXPECT_EQ(log.flush(), row.error == nullptr);
            if (row.error == nullptr) {
                EXPECT_EQ(readFile(row.path), "line\n") << "under its final name while it is written";
            }
        }
        EXPECT_EQ(log.close(), row.error == nullptr);
        const std::string printed = testing::internal::GetCapturedStderr();
        if (row.error != nullptr) {
            EXPECT_NE(printed.find(row.error), std::string::npos) << printed;
        }
    }
    EXPECT_EQ(readFile("in.raw"), "input bytes");
    EXPECT_EQ(readFile("run.log"), "line\n");
}

// Signals as the shell set them: one ignored when the program starts (nohup, a
// background job) stays ignored, and the run goes on to finish its files.
TEST_F(OutputFileTest, SignalIgnoredAtStartStaysIgnored) {
    test_outputs::plan(output_kinds::kVideo, {"video.yuv"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGINT, SIG_IGN);
        installOutputSignalHandling();
        OutputFile video;
        video.open("video.yuv");
        std::raise(SIGINT);
        video.write("whole", 5);
        _exit(video.close() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile("video.yuv"), "whole");
}

// A pipe whose reader has left and the file-size limit end no run by a signal: the
// write fails, and the output reports it with its reason.
TEST_F(OutputFileTest, BrokenPipeAndFileSizeLimitAreReportedFailures) {
    ASSERT_EQ(mkfifo("pipe.yuv", 0600), 0);
    test_outputs::plan(output_kinds::kVideo, {"pipe.yuv", "large.bmp"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (std::freopen("printed.txt", "w", stderr) == nullptr) _exit(2);
        installOutputSignalHandling();
        const int reader = ::open("pipe.yuv", O_RDONLY | O_NONBLOCK);
        if (reader < 0) _exit(2);
        const std::string block(1 << 16, 'v');
        OutputFile piped;
        if (!piped.open("pipe.yuv")) _exit(3);
        ::close(reader);  // the reader leaves
        piped.write(block.data(), block.size());
        piped.close();
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputFile large;
        large.open("large.bmp");
        large.write(block.data(), block.size());
        large.close();
        _exit(outputFailureCount());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string printed = readFile("printed.txt");
    EXPECT_NE(printed.find("error: cannot write pipe.yuv: Broken pipe"), std::string::npos) << printed;
    EXPECT_NE(printed.find("error: cannot write large.bmp: File too large"), std::string::npos) << printed;
    EXPECT_FALSE(exists("large.bmp"));
}

// A final name that is a link stands for its target: the finished file replaces the
// target, wherever it is, and the link stays.
TEST_F(OutputFileTest, LinkAtTheFinalNameIsFollowedAndKept) {
    struct Case {
        const char* name;
        const char* link;        // the final name, a link
        const char* linkTarget;  // what the link says
        const char* filled;      // the file that receives the output
    };
    ASSERT_EQ(mkdir("big", 0777), 0);
    ASSERT_EQ(symlink("big/chained.yuv", "step.yuv"), 0);
    test_outputs::plan(output_kinds::kVideo, {"out.yuv", "new.yuv", "first.yuv", "big/up.yuv"});
    const Case cases[] = {
        {"to an existing file in another directory", "out.yuv", "big/out.yuv", "big/out.yuv"},
        {"to a file not there yet", "new.yuv", "big/new.yuv", "big/new.yuv"},
        {"through a second link", "first.yuv", "step.yuv", "big/chained.yuv"},
        {"from another directory, relative to the link", "big/up.yuv", "../top.yuv", "top.yuv"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::ofstream("big/out.yuv") << "an earlier video";
        ASSERT_EQ(symlink(row.linkTarget, row.link), 0);
        OutputFile file;
        ASSERT_TRUE(file.open(row.link));
        file.write("video", 5);
        EXPECT_TRUE(file.close());
        EXPECT_EQ(readFile(row.filled), "video");
        struct stat info {};
        ASSERT_EQ(lstat(row.link, &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        ASSERT_EQ(lstat(row.filled, &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
    EXPECT_EQ(outputFailureCount(), 0);
}

// A name that reaches standard input (not the console's file) is written through it: the
// file behind it is written at the descriptor's position, never replaced; so is standard
// output on /dev/null. A name of any descriptor above standard error, a link to one made
// after the plan included, is refused: the run opens those itself (its inputs, its
// temporary files, its lock).
TEST_F(OutputFileTest, DescriptorsOfTheProcessAreWrittenDirectlyOrRefused) {
    std::ofstream("console.txt") << "text before\n";
    struct stat before {};
    ASSERT_EQ(stat("console.txt", &before), 0);
    std::ofstream("own.txt") << "a file of the run";
    const int own = ::open("own.txt", O_WRONLY | O_APPEND);
    ASSERT_GT(own, STDERR_FILENO);
    const std::string ownNames[] = {"/dev/fd/" + std::to_string(own), "/proc/self/fd/" + std::to_string(own),
                                    "own.yuv"};
    const std::string inputNames[] = {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", "video.yuv"};
    for (const std::string& name : ownNames) test_outputs::plan(output_kinds::kVideo, {name});
    for (const std::string& name : inputNames) test_outputs::plan(output_kinds::kVideo, {name});
    test_outputs::plan(output_kinds::kVideo, {"/dev/stdout"});
    ASSERT_EQ(symlink(ownNames[1].c_str(), "own.yuv"), 0);
    ASSERT_EQ(symlink("/proc/self/fd/0", "video.yuv"), 0);
    const int status = inChild([&] {
        if (std::freopen("printed.txt", "w", stderr) == nullptr) _exit(20);
        const int console = ::open("console.txt", O_WRONLY | O_APPEND);
        if (console < 0 || dup2(console, STDIN_FILENO) != STDIN_FILENO) _exit(21);
        for (const std::string& name : inputNames) {
            OutputFile file;
            if (!file.open(name)) _exit(22);
            file.write("[bytes]", 7);
            if (!file.close()) _exit(23);
        }
        for (const std::string& name : ownNames) {
            OutputFile file;
            if (file.open(name)) _exit(24);
        }
        const int nothing = ::open("/dev/null", O_WRONLY);
        if (nothing < 0 || dup2(nothing, STDOUT_FILENO) != STDOUT_FILENO) _exit(25);
        OutputFile dropped;
        if (!dropped.open("/dev/stdout") || !dropped.write("[gone]", 6) || !dropped.close()) _exit(26);
        _exit(outputFailureCount());
    });
    ::close(own);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3) << "each refusal counted";
    EXPECT_EQ(readFile("console.txt"), "text before\n[bytes][bytes][bytes][bytes]");
    EXPECT_EQ(readFile("own.txt"), "a file of the run");
    const std::string printed = readFile("printed.txt");
    for (const std::string& name : ownNames) {
        EXPECT_NE(printed.find("error: cannot write " + name + ": it names a descriptor the run opens itself\n"),
                  std::string::npos)
            << printed;
    }
    struct stat after {};
    ASSERT_EQ(stat("console.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written, not replaced";
    ASSERT_EQ(lstat("video.yuv", &after), 0);
    EXPECT_TRUE(S_ISLNK(after.st_mode));
}

// A temporary name fits wherever its final name fits: a file name of the longest length
// a directory holds still gets a temporary name of its own, also beside another long
// name that starts the same.
TEST_F(OutputFileTest, LongestFileNamesGetTemporaryNamesThatFit) {
    const std::string first = std::string(250, 'a') + ".bmp";
    const std::string second = std::string(250, 'a') + ".yuv";
    EXPECT_LE(temporaryNameOf(first, 0).size(), 255u);
    test_outputs::plan(output_kinds::kPicture, {first});
    test_outputs::plan(output_kinds::kVideo, {second});
    OutputFile one, two;
    ASSERT_TRUE(one.open(first));
    ASSERT_TRUE(two.open(second));
    one.write("1", 1);
    two.write("2", 1);
    EXPECT_TRUE(one.close());
    EXPECT_TRUE(two.close());
    EXPECT_EQ(readFile(first), "1");
    EXPECT_EQ(readFile(second), "2");
    EXPECT_EQ(outputFailureCount(), 0);
}

// The run's input registry: any path that reaches a registered file names it, by the
// name it was registered under, and registering holds no descriptor.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(OutputFileTest, EveryPathThatReachesAnInputNamesIt) {
    std::ofstream("in0.raw") << "samples";
    std::ofstream("other.raw") << "not an input";
    ASSERT_EQ(symlink("in0.raw", "alias.bmp"), 0);
    ASSERT_EQ(link("in0.raw", "hard.bmp"), 0);
    registerRunInput("in0.raw");
    registerRunInput("hard.bmp");  // the same file: it keeps its first name for messages
    registerRunInput("missing.raw");
    const struct {
        const char* path;
        const char* input;
    } cases[] = {
        {"in0.raw", "in0.raw"}, {"./in0.raw", "in0.raw"}, {"alias.bmp", "in0.raw"},
        {"hard.bmp", "in0.raw"}, {"other.raw", ""},       {"missing.raw", ""},
        {"", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(runInputNamedBy(row.path), row.input) << row.path;
    }
    EXPECT_EQ(runInputNamedBy(dir() + "/in0.raw"), "in0.raw");
    clearRunFiles();
    EXPECT_EQ(runInputNamedBy("in0.raw"), "");
}

// An input replaced under its name (an editor's save) is no input any more: its old file,
// still reached by another name, or a new file given its freed inode, may be written.
TEST_F(OutputFileTest, InputReplacedUnderItsNameIsNoInputAnyMore) {
    std::ofstream("cfg.ini") << "the configuration";
    ASSERT_EQ(link("cfg.ini", "old.ini"), 0);  // keeps the replaced file and its inode
    registerRunInput("cfg.ini");
    EXPECT_EQ(runInputNamedBy("old.ini"), "cfg.ini") << "while its name leads to it";
    std::ofstream("cfg.new") << "the configuration, saved again";
    ASSERT_EQ(rename("cfg.new", "cfg.ini"), 0);
    test_outputs::plan(output_kinds::kDebugFile, {"old.ini"});
    EXPECT_EQ(runInputNamedBy("old.ini"), "");
    EXPECT_EQ(runInputNamedBy("cfg.ini"), "") << "the new file was never read";
    EXPECT_TRUE(writeOutput("old.ini", "an output"));
    EXPECT_EQ(readFile("old.ini"), "an output");
    EXPECT_EQ(readFile("cfg.ini"), "the configuration, saved again");
    EXPECT_EQ(outputFailureCount(), 0);
}

// An input registered under two names stays one while either still leads to it.
TEST_F(OutputFileTest, InputKeptByAnyOfItsNames) {
    std::ofstream("in0.raw") << "samples";
    ASSERT_EQ(link("in0.raw", "same.raw"), 0);
    registerRunInput("in0.raw");
    registerRunInput("same.raw");
    ASSERT_EQ(unlink("in0.raw"), 0);
    EXPECT_EQ(runInputNamedBy("same.raw"), "in0.raw");
    ASSERT_EQ(unlink("same.raw"), 0);
    std::ofstream("other.raw") << "a new file";
    EXPECT_EQ(runInputNamedBy("other.raw"), "");
}

// However many outputs are open at once, a signal removes every temporary file.
TEST_F(OutputFileTest, SignalRemovesTheTemporaryFilesOfEveryOpenOutput) {
    constexpr int kOutputs = 150;
    for (int k = 0; k < kOutputs; ++k) test_outputs::plan(output_kinds::kMemoryDump, {"out" + std::to_string(k) + ".txt"});
    test_outputs::plan(output_kinds::kMemoryDump, {"again.txt"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installOutputSignalHandling();
        static OutputFile files[kOutputs];
        for (int k = 0; k < kOutputs; ++k) {
            if (!files[k].open("out" + std::to_string(k) + ".txt")) _exit(2);
        }
        files[10].close();  // an entry freed and taken again
        files[10].open("again.txt");
        std::raise(SIGUSR1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
    EXPECT_EQ(vpp_test::temporaryFiles(), std::vector<std::string>{});
    EXPECT_TRUE(exists("out10.txt"));
}

// A series of any length: the registry keeps identities, never open files.
TEST_F(OutputFileTest, ALongSeriesOfInputsHoldsNoDescriptor) {
    const int before = openDescriptors();
    constexpr int kInputs = 2000;
    for (int i = 0; i < kInputs; ++i) {
        const std::string name = "in" + std::to_string(i) + ".raw";
        std::ofstream(name) << i;
        registerRunInput(name);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(runInputNamedBy("in0.raw"), "in0.raw");
    EXPECT_EQ(runInputNamedBy("./in1999.raw"), "in1999.raw");
}

// An output that grows by whole parts (the video, a frame at a time): a part that cannot
// be written (here past the file-size limit) is reported and taken back, the next part
// follows the whole ones, and the file, still open, takes its name with its whole parts.
TEST_F(OutputFileTest, PartThatCannotBeWrittenIsTakenBack) {
    test_outputs::plan(output_kinds::kVideo, {"video.yuv"});
    const int status = inChild([] {
        if (std::freopen("printed.txt", "w", stderr) == nullptr) _exit(20);
        installOutputSignalHandling();
        OutputFile video;
        if (!video.open("video.yuv")) _exit(21);
        for (const std::string part : {"frame 0|", "frame 1|"}) {
            if (!video.appendPart(part.data(), part.size())) _exit(22);
            video.markWhole();
        }
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string large(1 << 16, 'v');
        if (video.appendPart(large.data(), large.size())) _exit(23);
        const std::string next = "frame 2|";
        if (!video.appendPart(next.data(), next.size())) _exit(25);
        video.markWhole();
        if (!video.close()) _exit(24);
        _exit(outputFailureCount());
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the failed part is counted once";
    EXPECT_NE(readFile("printed.txt").find("error: cannot write video.yuv: File too large"), std::string::npos)
        << readFile("printed.txt");
    EXPECT_EQ(readFile("video.yuv"), "frame 0|frame 1|frame 2|");
    EXPECT_EQ(vpp_test::temporaryFiles(), std::vector<std::string>{});
}

// A signal that ends the run gives a growing output its name at its last whole length:
// a part under way or taken back is not in it, and with no whole part, or only empty
// ones, the earlier file stays. A crash does the same. Once closed, the output is no
// longer the signal's: the next output, in its entry and on its descriptor, is removed.
TEST_F(OutputFileTest, SignalNamesAGrowingOutputAtItsLastWholeLength) {
    struct Case {
        const char* name;
        int signalNumber;
        std::function<void(OutputFile&)> parts;
        const char* video;  // what video.yuv holds afterwards
    };
    const auto append = [](OutputFile& video, const std::string& part) { video.appendPart(part.data(), part.size()); };
    test_outputs::plan(output_kinds::kReport, {"report.rpt"});
    test_outputs::plan(output_kinds::kVideo, {"video.yuv"});
    test_outputs::plan(output_kinds::kDebugFile, {"later.txt"});
    const Case cases[] = {
        {"no whole part yet", SIGTERM, [&](OutputFile& video) { append(video, "frame 0|"); }, "an earlier video"},
        {"an empty whole part", SIGTERM, [&](OutputFile& video) { video.markWhole(); }, "an earlier video"},
        {"closed, then another output opened", SIGTERM,
         [&](OutputFile& video) {
             append(video, "frame 0|");
             video.markWhole();
             video.close();
             static OutputFile later;
             later.open("later.txt");
             later.write("a later output's bytes", 22);
             later.flush();
         },
         "frame 0|"},
        {"a part under way", SIGINT,
         [&](OutputFile& video) {
             append(video, "frame 0|");
             video.markWhole();
             append(video, "frame 1|");
             video.markWhole();
             append(video, "frame 2, half");
         },
         "frame 0|frame 1|"},
        {"a part taken back", SIGRTMIN,
         [&](OutputFile& video) {
             append(video, "frame 0|");
             video.markWhole();
             append(video, "frame 1|");
             video.cutToWhole();
         },
         "frame 0|"},
        {"a crash", SIGABRT,
         [&](OutputFile& video) {
             append(video, "frame 0|");
             video.markWhole();
             append(video, "frame 1, half");
         },
         "frame 0|"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        vpp_test::writeFile("video.yuv", "an earlier video");
        const int status = inChild([&] {
            startAsARun();
            OutputFile other;
            other.open("report.rpt");
            OutputFile video;
            video.open("video.yuv");
            row.parts(video);
            std::raise(row.signalNumber);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signalNumber) << status;
        EXPECT_EQ(readFile("video.yuv"), row.video);
        EXPECT_FALSE(exists("report.rpt"));
        EXPECT_FALSE(exists("later.txt"));
        EXPECT_EQ(vpp_test::temporaryFiles(), std::vector<std::string>{});
    }
}

// A handler the program finds at its start (a sampling profiler's) stays the signal's: the
// signal neither ends the run nor loses its handler.
TEST_F(OutputFileTest, HandlerFoundAtTheStartStays) {
    static volatile sig_atomic_t ticks = 0;
    test_outputs::plan(output_kinds::kVideo, {"video.yuv"});
    const int status = inChild([] {
        struct sigaction profiler {};
        profiler.sa_handler = [](int) { ticks = ticks + 1; };
        sigemptyset(&profiler.sa_mask);
        sigaction(SIGPROF, &profiler, nullptr);
        installOutputSignalHandling();
        OutputFile video;
        video.open("video.yuv");
        for (int k = 0; k < 3; ++k) std::raise(SIGPROF);
        video.write("whole", 5);
        _exit(video.close() && ticks == 3 ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile("video.yuv"), "whole");
}

// Calls itself until the stack is gone: each frame holds a kilobyte the next one reads.
int overflowTheStack(const volatile char* previous, unsigned depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(previous[0] + 1);
    frame[sizeof frame - 1] = 0;
    if (depth == 0) return frame[0];
    return overflowTheStack(frame, depth - 1) + frame[sizeof frame - 1];
}

// A stack overflow is a crash like any other: its handler runs on a stack of its own and
// removes the files still being written.
TEST_F(OutputFileTest, StackOverflowRemovesTheFilesStillBeingWritten) {
    test_outputs::plan(output_kinds::kReport, {"report.rpt"});
    const int status = inChild([] {
        startAsARun();
        OutputFile report;
        report.open("report.rpt");
        report.write("half", 4);
        report.flush();
        const volatile char start = 0;
        _exit(overflowTheStack(&start, ~0u));
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(exists("report.rpt"));
    EXPECT_EQ(vpp_test::temporaryFiles(), std::vector<std::string>{});
}

}  // namespace
