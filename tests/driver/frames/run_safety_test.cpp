// Whole runs of pipeline_sim around the working directory and its files' identities: one
// run per working directory (whoever runs it), an input replaced during the run refuses
// nothing by its old inode, and a runtime that cannot start its threads leaves the video
// an earlier run completed. The other concerns (names, refusals before the run, failing
// frames, signals, the console) have a table of rows each, in run_safety_*_test.cpp.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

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
