// Whole runs of pipeline_sim whose frames fail: every failed write is reported with
// status 12, logs included, and a frame that fails keeps nothing of itself (its video
// share, records, dumps, debug and state files) while the frames before it keep theirs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

// Files an earlier run left that a run's first frame replaces or removes: the debug
// files, the temporal denoise's state and a complete video.
const std::vector<std::string> kEarlierFrameFiles = {"debugFile_1.txt", "debugFile_2.txt",      "debugFile_3.txt",
                                                     "3d_denoise.ref",  "sensor_last.inf",      "sensor_last_last.inf",
                                                     "v.yuv"};

// The second frame's picture cannot be written: its name is a FIFO nobody reads (a name
// whose directory is missing is refused before the run).
void secondPictureUnwritable() { ASSERT_EQ(mkfifo("o_frame1_out0001.bmp", 0666), 0); }

TEST(RunSafety, FailingFrameKeepsNothingOfItself) {
    runSafetyRows({
        {"run log on a full device", [] {}, "[main]\nlogFile = /dev/full\n[read]\n" + kFrame + kInput, 12,
         "error: cannot write /dev/full: No space left on device"},
        {"stage log in a missing directory", [] {}, "[Dpcc]\nlogFile = no/such.log\n[read]\n" + kFrame + kInput, 10,
         "error: the log no/such.log of [Dpcc] logFile = no/such.log (cfg.ini:2) cannot be created: no: No such file "
         "or directory"},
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
        {"second frame's picture a FIFO nobody reads",
         [] {
             writeFile("in1.raw", fourByFour(0x123));
             secondPictureUnwritable();
         },
         "[read]\noutputname = o\nframes = 2\n" + kFrame + kVideo + kDumpCase + kInput + kTemporalDenoise, 12,
         "error: cannot write o_frame1_out0001.bmp: no process is reading FIFO o_frame1_out0001.bmp", {}, kRunArguments,
         {}, nullptr,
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
    });
}

}  // namespace
}  // namespace frame_test
