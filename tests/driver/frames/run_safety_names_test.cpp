// Whole runs of pipeline_sim and the names of their outputs: no output may be an input
// (every kind, refused before the run) or another output (loggers naming one file write
// one log), a planted link is never written through, each input is known by device and
// inode rather than held open, and output names that are links or as long as a directory
// allows work as meant.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

// Started by a shell that first plants a link to in0.raw at the name the program's
// temporary for `output` takes ("NAME.PID.partial": the shell's PID is the program's, as
// the shell replaces itself with it).
driver_test::ProgramOptions plantingLinkAtTheTemporaryOf(const std::string& output) {
    driver_test::ProgramOptions options;
    options.launcher = {"/bin/sh", "-c", "ln -s in0.raw " + output + ".$$.partial && exec \"$0\" \"$@\""};
    return options;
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

TEST(RunSafety, OutputNamesReachTheirOwnFiles) {
    runSafetyRows({
        {"run log named as the input", [] {}, "[main]\nlogFile = in0.raw\n[read]\n" + kFrame + kInput, 10,
         "error: the output in0.raw is the input in0.raw"},
        {"stage log named as the configuration", [] {}, "[Dpcc]\nlogFile = cfg.ini\n[read]\n" + kFrame + kInput, 10,
         "error: the output cfg.ini is the input cfg.ini"},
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
        // Each input is known by device and inode, not held open.
        {"200 frames under a limit of 64 descriptors", [] { writeSeries(200, 8, 8); }, seriesConfig(200, 8, 8), 0,
         nullptr, {}, kRunArguments, limited(RLIMIT_NOFILE, 64), nullptr,
         [](const driver_test::ProgramRun&) { EXPECT_TRUE(fileExists("o_frame199_out0001.bmp")); }},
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
        // The picture's name is 255 characters long, the most a directory holds.
        {"236-character outputname", [] {},
         "[read]\noutputname = " + std::string(236, 'n') + "\n" + kFrame + kInput, 0, nullptr, {}, kRunArguments, {},
         nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(fileExists(std::string(236, 'n') + "_frame0_out0001.bmp"));
         }},
    });
}

}  // namespace
}  // namespace frame_test
