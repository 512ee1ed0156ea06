// Whole runs of pipeline_sim refused before their first frame: inputs whose header
// announces more than they hold, state files that are not regular files, unreadable
// configuration text and values, usage errors, another run holding the directory; each
// ends with its status and leaves every file as it was. Where the file system cannot
// lock the directory the run goes on and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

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

// Files an earlier run left: the demosaic's debug files, a complete video and a report.
const std::vector<std::string> kEarlierFiles = {"debugFile_1.txt", "debugFile_2.txt", "debugFile_3.txt", "v.yuv",
                                                "o.rpt"};
void writeEarlierFiles() { writeEarlier(kEarlierFiles); }

// The program with flock failing on directories with `error` (the preloaded library).
driver_test::ProgramOptions directoryLockFailingWith(int error) {
    return driver_test::preloading(FAILING_DIRECTORY_LOCK_LIBRARY,
                                   {{"PIPELINE_TEST_FLOCK_ERRNO", std::to_string(error)}});
}

void expectFirstPicture(const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame0_out0001.bmp")); }

TEST(RunSafety, RefusedBeforeTheRunLeavesEveryFile) {
    const std::string stitching = "[STITCHING]\nstitching_enable = 1\nls_extend_bit = 40\n";
    runSafetyRows({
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
    });
}

}  // namespace
}  // namespace frame_test
