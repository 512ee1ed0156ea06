// The program as a user meets it: arguments -> console messages and exit status,
// run on the real pipeline_sim binary.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver_test_support.h"

namespace {

using driver_test::fileExists;
using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

const std::string kBanner = "/" + std::string(50, '*') + "\n*\n" +
                            "*  pipeline_sim: bit-accurate model of the camera ISP pipeline\n" + "*\n" +
                            std::string(51, '*') + "/\n\n\n\n\n";
const std::string kUsage =
    "\n Usage: pipeline_sim.exe -pf isp_confile_name.txt\n"
    "\n For how to create isp config file, please refer to the readme.txt in the package.\n"
    "\n"
    "'pipeline_sim --help' lists the options, the files a run writes and the exit statuses.\n";
const std::string kFailed = "\n-----------------Run simulator failed!-----------------\n\n";

// Every frame reads a 4x2 12-bit headerless raw input of the series in.raw: frame N
// reads inN.raw, which writeInputSeries() puts in the scratch directory.
// Every run has an input series: a configuration without one is refused before its other
// values are read.
#define PIPELINE_TEST_SERIES "[HDR0]\nfilename = in.raw\nbit = 12\n"
#define PIPELINE_TEST_INPUT "width = 4\nheight = 2\n" PIPELINE_TEST_SERIES
const char* const kOneFrame = "[read]\noutputname = out\nframes = 1\n" PIPELINE_TEST_INPUT;

void writeInputSeries(int frames) {
    const std::string samples(4 * 2 * 2, '\x01');  // 4x2 samples of 0x0101, 2 bytes each
    for (int n = 0; n < frames; ++n) writeFile("in" + std::to_string(n) + ".raw", samples);
}

// What the tuning sections print at configuration with every key at its default: the
// stitching white-balance words (gains 1.0 = 256 in both halves) and the defect-pixel
// correction's mode line.
const std::string kDefaultTuningConsole =
    "ISP_STITCHING0_EXP0_AWB_GAIN_G:16777472\nISP_STITCHING0_EXP0_AWB_GAIN_RB:16777472\n"
    "ISP_STITCHING0_EXP1_AWB_GAIN_G:16777472\nISP_STITCHING0_EXP1_AWB_GAIN_RB:16777472\n"
    "ISP_STITCHING0_EXP2_AWB_GAIN_G:16777472\nISP_STITCHING0_EXP2_AWB_GAIN_RB:16777472\n"
    "DPC mode on\n\n";

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* config;              // written as cfg.ini
    int status;
    const char* exactAfterBanner;    // null: not compared as a whole
    std::vector<std::string> mustContain;  // in this order
    std::vector<std::string> mustNotContain;
    bool report;                     // out.rpt is written
};

std::string usageError(const char* problem) { return std::string("\n error: ") + problem + "! \n" + kUsage; }

const std::string kMissingArguments = usageError("missing arguments") + kFailed;
const std::string kWrongArguments = usageError("wrong arguments") + kFailed;
const std::string kNoName =
    "error: is not exist.\nerror: no configuration file is given: -pf CONFIG.ini names it\n" + kFailed;
const std::string kRptAsName = "error:-rpt is not exist.\nerror: -rpt: No such file or directory\n" + kFailed;
const std::string kAbsent = "error:absent.ini is not exist.\nerror: absent.ini: No such file or directory\n" + kFailed;
const std::string kDirectory = "error:. is not exist.\nerror: .: Is a directory\n" + kFailed;
std::string ignored(const std::string& argument) { return "warning: argument '" + argument + "' is ignored; see --help\n"; }
const std::string kUpperCasePf = ignored("-PF") + ignored("cfg.ini") + kNoName;
const std::string kPfWithoutName = ignored("x") + "error: missing argument for -pf\n";

const std::vector<CommandLineCase> kCases = {
    {"no arguments", {}, kOneFrame, 15, kMissingArguments.c_str(), {}, {}, false},
    {"-pf alone", {"-pf"}, kOneFrame, 15, kMissingArguments.c_str(), {}, {}, false},
    {"four arguments", {"-pf", "cfg.ini", "-rpt", "x"}, kOneFrame, 15, kWrongArguments.c_str(), {}, {}, false},
    // Returned to the program's entry like every status, without the failure line.
    {"-pf as last argument", {"x", "-pf"}, kOneFrame, 2, kPfWithoutName.c_str(), {}, {}, false},
    {"upper-case -PF is no option", {"-PF", "cfg.ini"}, kOneFrame, 10, kUpperCasePf.c_str(), {}, {}, false},
    {"-pf takes -rpt as the file", {"-pf", "-rpt"}, kOneFrame, 10, kRptAsName.c_str(), {}, {}, false},
    {"missing configuration", {"-pf", "absent.ini"}, kOneFrame, 10, kAbsent.c_str(), {}, {}, false},
    {"a directory is no configuration", {"-pf", "."}, kOneFrame, 10, kDirectory.c_str(), {}, {}, false},
    {"one frame", {"-pf", "cfg.ini"}, kOneFrame, 0, nullptr, {"\nisp processing 0 frame...\n"},
     {"Run simulator failed", "warning:", "isp processing 1"}, false},
    {"-rpt before -pf", {"-rpt", "-pf", "cfg.ini"}, kOneFrame, 0, nullptr, {"isp processing 0 frame"}, {"warning:"},
     true},
    {"-rpt after the file", {"-pf", "cfg.ini", "-rpt"}, kOneFrame, 0, nullptr, {"isp processing 0 frame"},
     {"warning:"}, true},
    {"a third argument is ignored, with a warning", {"-pf", "cfg.ini", "x"}, kOneFrame, 0, nullptr,
     {ignored("x"), "isp processing 0 frame"}, {"failed"}, false},
    {"lone dash", {"-pf", "cfg.ini", "-"}, kOneFrame, 0, nullptr,
     {"warning: argument 3 is empty!\n", "isp processing 0 frame"}, {"failed"}, false},
    {"dashes only", {"--", "-pf", "cfg.ini"}, kOneFrame, 0, nullptr, {"warning: argument 1 is empty!\n"}, {},
     false},
    {"empty argument", {"", "-pf", "cfg.ini"}, kOneFrame, 0, nullptr, {"warning: argument 1 is empty!\n"}, {},
     false},
    {"zero frames", {"-pf", "cfg.ini"}, "[read]\nframes = 0\n" PIPELINE_TEST_INPUT, 10, nullptr,
     {"error: cfg.ini:2: [read] frames = 0: the run would produce no output\n", kFailed}, {"isp processing"}, false},
    {"three frames", {"-pf", "cfg.ini"}, "[read]\nframes = 3\n" PIPELINE_TEST_INPUT, 0, nullptr,
     {"isp processing 0 frame", "isp processing 1 frame", "isp processing 2 frame"}, {"isp processing 3"},
     false},
    {"negative start_frame", {"-pf", "cfg.ini", "-rpt"}, "[read]\noutputname = out\nstart_frame = -1\n" PIPELINE_TEST_INPUT, 10,
     nullptr, {"error: cfg.ini:3: [read] start_frame = -1: frame numbers start at 0 or above\n", kFailed},
     {"isp processing"}, false},
    {"sensor type without a calibration file", {"-pf", "cfg.ini"}, "[SENSOR]\nsensor_type = 1\n" PIPELINE_TEST_SERIES, 10,
     nullptr,
     {"error: is not exist.\nerror: cfg.ini:2: [SENSOR] sensor_type = 1 needs a calibration file, and calib_xml_file "
      "is not set\n",
      kFailed},
     {"isp processing"}, false},
    {"a calibration file that is no calibration file (the INI itself)", {"-pf", "cfg.ini"},
     "[SENSOR]\nsensor_type = 1\ncalib_xml_file = cfg.ini\n" PIPELINE_TEST_SERIES, 10, nullptr,
     {"error: cfg.ini is not a calibration data file.\n", kFailed}, {"isp processing"}, false},
    {"resize the resizer would refuse (one row scaled up has scale 0)", {"-pf", "cfg.ini"},
     "[read]\noutputname = out\nframes = 2\nwidth = 4\nheight = 1\n[HDR0]\nfilename = in.raw\nbit = 12\n"
     "[RESIZE]\nresize_enable = 1\nwidth_out = 4\nheight_out = 500\n",
     10, nullptr,
     {"error: cfg.ini:12: [RESIZE] height_out = 500: gives the resize scale MRSZ_SCALE_VY = 0x00000000 for [read] "
      "height = 1, outside 1..0xFFFF; height_out must lie in 1..1\n",
      kFailed},
     {"isp processing"}, false},
    {"resize that divides by zero", {"-pf", "cfg.ini"},
     "[read]\nwidth = 1\nheight = 1\n[RESIZE]\nresize_enable = 1\nwidth_out = 0\n" PIPELINE_TEST_SERIES, 10, nullptr,
     {"error: cfg.ini:6: [RESIZE] width_out = 0: a size of 1 cannot be scaled to another size ([read] width = 1)\n",
      kFailed},
     {"isp processing"}, false},
};

std::string describe(const CommandLineCase& row) {
    std::string text = std::string(row.name) + ": pipeline_sim";
    for (const std::string& argument : row.arguments) text += " '" + argument + "'";
    return text;
}

TEST(CommandLine, ArgumentsGiveTheirMessagesAndStatus) {
    for (const CommandLineCase& row : kCases) {
        SCOPED_TRACE(describe(row));
        ScratchDir scratch;
        writeFile("cfg.ini", row.config);
        writeInputSeries(4);
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, row.arguments);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        ASSERT_EQ(run.output.rfind(kBanner, 0), 0u) << run.output;
        const std::string afterBanner = run.output.substr(kBanner.size());
        if (row.exactAfterBanner) {
            EXPECT_EQ(afterBanner, row.exactAfterBanner);
        }
        size_t from = 0;
        for (const std::string& text : row.mustContain) {
            const size_t at = afterBanner.find(text, from);
            EXPECT_NE(at, std::string::npos) << "missing or out of order: " << text << "\n" << afterBanner;
            if (at != std::string::npos) from = at + text.size();
        }
        for (const std::string& text : row.mustNotContain)
            EXPECT_EQ(afterBanner.find(text), std::string::npos) << "unexpected: " << text << "\n" << afterBanner;
        EXPECT_EQ(fileExists("out.rpt"), row.report);
    }
}

// "-h" and "--help" print the usage, the outputs, the reference and every exit status,
// run nothing and end with 0; "-pf -h" still takes "-h" as the file name.
TEST(CommandLine, HelpPrintsTheUsageAndExitsZero) {
    const std::vector<std::vector<std::string>> helpArguments = {
        {"--help"}, {"-h"}, {"-pf", "cfg.ini", "-h"}, {"-rpt", "--help", "a", "b"}};
    for (const std::vector<std::string>& arguments : helpArguments) {
        SCOPED_TRACE(arguments.front() + " ... " + arguments.back());
        ScratchDir scratch;
        writeFile("cfg.ini", kOneFrame);
        writeInputSeries(1);
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output.rfind("Usage: pipeline_sim -pf CONFIG.ini [-rpt]\n", 0), 0u) << run.output;
        for (const char* text : {"-rpt ", "OUTPUTNAME_frame<N>_out0001.bmp", "docs/configuration.md", "Exit status:",
                                 "   0  success", "   1  the OpenMP runtime", "   2  -pf is the last", "   5  out of memory", "   6  a stage",
                                 "  10  refused configuration", "  12  an output could not",
                                 "  14  calibration or control firmware failure", "  15  usage error",
                                 "  128+N  ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 131 SIGQUIT"})
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        EXPECT_EQ(run.output.find("isp processing"), std::string::npos);
        EXPECT_EQ(run.output.find("failed"), std::string::npos);
        EXPECT_FALSE(fileExists("out_frame0_out0001.bmp"));
    }
    ScratchDir scratch;
    const driver_test::ProgramRun taken = runProgram(PIPELINE_SIM_BINARY, {"-pf", "-h"});
    EXPECT_EQ(taken.exitStatus, 10);
    EXPECT_NE(taken.output.find("error:-h is not exist.\n"), std::string::npos) << taken.output;
}

// The help gives each per-frame file its number: <N> counting the frames run from 0, <F>
// the number in the input's name (start_frame + <N>), the first register log 0. A run of
// two frames from start_frame 2 writes each file under the number the help gives it, and
// not under the other.
TEST(CommandLine, HelpGivesEachPerFrameFileTheNumberARunWritesItUnder) {
    ScratchDir scratch;
    const std::string help = runProgram(PIPELINE_SIM_BINARY, {"--help"}).output;
    EXPECT_NE(help.find("<N> counts the frames run, from 0;\n<F> is a frame's number in its input's name, "
                        "start_frame + <N>"),
              std::string::npos)
        << help;
    const std::string frame(320 * 240 * 2, '\x01');  // large enough for the 3A samples
    writeFile("in2.raw", frame);
    writeFile("in3.raw", frame);
    writeFile("cfg.ini", "[read]\noutputname = o\nwidth = 320\nheight = 240\nframes = 2\nstart_frame = 2\n"
                         "dump_case_enable = 1\ncase_directory = case\n[HDR0]\nfilename = in.raw\nbit = 12\n"
                         "[V3AM]\nV3AM_enable = 1\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const struct {
        const char* help;  // what the help says of the file
        std::vector<std::string> written;  // for the two frames
        const char* otherNumber;  // the second frame's file under the other number: not written
    } rows[] = {
        {"OUTPUTNAME_frame<N>_out0001.bmp", {"o_frame0_out0001.bmp", "o_frame1_out0001.bmp"}, "o_frame3_out0001.bmp"},
        {"<input>_frame<F>_exposure_infor.txt", {"in2_frame2_exposure_infor.txt", "in3_frame3_exposure_infor.txt"},
         "in3_frame1_exposure_infor.txt"},
        {"register logs (the first frame's *_frame0.txt, the\n",
         {"case/dump_isp0_sensor0_register_frame0.txt", "case/dump_isp0_sensor0_register_frame3.txt"},
         "case/dump_isp0_sensor0_register_frame1.txt"},
        {"others' *_frame<F>.txt), input dumps (*_frame<N>.txt)",
         {"case/env_isp0_sensor0_hdr0_140xf0_frame0.txt", "case/env_isp0_sensor0_hdr0_140xf0_frame1.txt"},
         "case/env_isp0_sensor0_hdr0_140xf0_frame3.txt"},
        {"memory-interface contents, *_frame<N>.txt",
         {"dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", "dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt"},
         "dump_isp0_sensorid0_mi_mp_out_data_y_frame3.txt"},
        {"3A samples, *_frame<N>.txt",
         {"dump_isp0_sensorid0_3am_meas_in_data_frame0.txt", "dump_isp0_sensorid0_3am_meas_in_data_frame1.txt"},
         "dump_isp0_sensorid0_3am_meas_in_data_frame3.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.help);
        EXPECT_NE(help.find(row.help), std::string::npos) << help;
        for (const std::string& name : row.written) EXPECT_TRUE(fileExists(name)) << name;
        EXPECT_FALSE(fileExists(row.otherNumber)) << row.otherNumber;
    }
}

// README's status table lists exactly the statuses the help text explains.
TEST(CommandLine, ReadmeStatusTableAgreesWithTheHelpText) {
    ScratchDir scratch;
    const std::string help = runProgram(PIPELINE_SIM_BINARY, {"--help"}).output;
    const std::string readme = driver_test::readFile(std::string(PIPELINE_SOURCE_DIR) + "/README.md");
    // The status column of each: a number, or the rule that gives one ("128+N").
    std::vector<std::string> helpStatuses, readmeStatuses;
    const size_t table = help.find("Exit status:\n");
    ASSERT_NE(table, std::string::npos) << help;
    std::istringstream helpLines(help.substr(table + 13));
    for (std::string line; std::getline(helpLines, line);) {
        std::string status;
        std::istringstream(line) >> status;
        helpStatuses.push_back(status);
    }
    std::istringstream readmeLines(readme);
    for (std::string line; std::getline(readmeLines, line);) {
        char status[16] = {};
        char bar = 0;
        if (std::sscanf(line.c_str(), "| %15[0-9+N] %c", status, &bar) == 2 && bar == '|' &&
            std::isdigit(static_cast<unsigned char>(status[0])))
            readmeStatuses.push_back(status);
    }
    EXPECT_EQ(helpStatuses, readmeStatuses);
}

// A misspelled key is named on standard error with its line, and the run goes on.
TEST(CommandLine, MisspelledKeyIsNamedAndTheRunGoesOn) {
    ScratchDir scratch;
    writeFile("cfg.ini", std::string(kOneFrame) + "[GAMMA]\ngama_value = 2.2\n");
    writeInputSeries(1);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("warning: cfg.ini:10: unknown key 'gama_value' in [GAMMA]; did you mean "
                              "'gamma_value'?\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("isp processing 0 frame"), std::string::npos);
}

// A dump-case run of two frames: the first frame's register log holds the
// configuration's lines and ends with the end-of-frame control write (0x0400 as the
// CPROC section left it, 0x6000 for full-range output, OR 0x20A97); the log is closed
// after the frame and the second frame writes its own.
TEST(CommandLine, DumpCaseRunLogsTheEndOfFrameControlWrite) {
    ScratchDir scratch;
    writeFile("cfg.ini", "[read]\nframes = 2\ndump_case_enable = 1\nbayer_pattern = 1\n" PIPELINE_TEST_INPUT);
    writeInputSeries(2);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string log = driver_test::readFile("case/dump_isp0_sensor0_register_frame0.txt");
    EXPECT_EQ(log.rfind("0 000016c0 ffffffff\n0 00000404 00000008\n", 0), 0u) << log;
    const std::string endOfFrame = "0 00000400 00026a97\n";
    ASSERT_GE(log.size(), endOfFrame.size());
    EXPECT_EQ(log.substr(log.size() - endOfFrame.size()), endOfFrame) << log;
    // The second frame has a log of its own, closed the same way.
    const std::string second = driver_test::readFile("case/dump_isp0_sensor0_register_frame1.txt");
    ASSERT_GE(second.size(), endOfFrame.size()) << second;
    EXPECT_EQ(second.substr(second.size() - endOfFrame.size()), endOfFrame) << second;
}

}  // namespace
