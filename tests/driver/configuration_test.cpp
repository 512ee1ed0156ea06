// Configuration of a run: the `read`, HDR0-HDR2, RESIZE and SENSOR readers, the
// dump-case opening, the report and the refusals, each on a small INI file.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "driver/config_access.h"
#include "driver/configure_simulator.h"
#include "driver/report.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "vpp_core/output/output_target.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "configured_run_support.h"
#include "driver_test_support.h"
#include "vpp_core/parameters.h"

namespace {

using driver_test::fileExists;
using driver_test::readFile;
using driver_test::writeFile;

// A context with small buffers (configuration never touches them), an empty store
// and a scratch working directory that receives every file the run writes.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        Parameters::clear();
        registerLogOn = 0;
        reportEnabled = 0;
        sim = createIspSim(0, 4096);
        ASSERT_NE(sim, nullptr);
    }
    void TearDown() override {
        driver_test::finishConfiguredRun();
        destroyIspSim(sim);
        Parameters::clear();
        registerLogOn = 0;
        reportEnabled = 0;
        std::cout.clear();  // the calibration step switches the stream off
    }

    // A run's configuration names an input series (one that names none is refused before
    // anything is planned): a configuration of no series of its own is given
    // "[HDR0] filename = in.raw" after its lines, which keep their numbers.
    int configure(const std::string& ini) {
        static const std::regex kSeries("(^|\n)filename *=");
        writeFile("cfg.ini", std::regex_search(ini, kSeries) ? ini : ini + "\n[HDR0]\nfilename = in.raw\n");
        return driver_test::configureAsARun(sim, "cfg.ini");
    }
    uint32_t reg(uint32_t address) const { return registerBits(*sim->regiVari, address); }

    driver_test::ScratchDir scratch;
    IspSim* sim = nullptr;
};

TEST_F(Configuration, OnlyInputNamesTakeTheDefaults) {
    ASSERT_EQ(configure("[HDR0]\nfilename = in.raw\n"), 0);
    EXPECT_EQ(simConfig.width, 0);
    EXPECT_EQ(simConfig.height, 0);
    EXPECT_EQ(simConfig.frames, 1);
    EXPECT_EQ(start_frame, 0);
    EXPECT_EQ(dump_case_enable, 0);
    EXPECT_EQ(simConfig.inputFileName[0], "in.raw");
    EXPECT_EQ(simConfig.inputFileName[1], "");
    EXPECT_EQ(reg(reg::ISP_OUT_H_SIZE_SHD), 0u);
    EXPECT_EQ(reg(reg::ISP_OUT_V_SIZE_SHD), 0u);
    EXPECT_EQ(reg(reg::ISP_STITCHING0_EXP_BITS), 0x05050505u);
    EXPECT_EQ(sensor_type, 0);
    EXPECT_FLOAT_EQ(sensorGain, 8.0f);
    EXPECT_FLOAT_EQ(integration_time, 0.016f);
    EXPECT_FALSE(fileExists(".rpt"));
}

// Each unreadable value is named once, with its file, line, section and key; the readers
// go on with the defaults and the configuration is refused at its end.
TEST_F(Configuration, ValuesThatDoNotParseRefuseTheConfiguration) {
    ::testing::internal::CaptureStderr();
    const int status = configure("[READ]\nwidth = 12abc\nheight = 0x1E0\nframes = many\n"
                                 "[sensor]\nsensorGain = fast\nintegration_time = nan\n");
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 10);
    for (const char* line : {"error: cfg.ini:2: [read] width = 12abc cannot be read as an integer\n",
                             "error: cfg.ini:4: [read] frames = many cannot be read as an integer\n",
                             "error: cfg.ini:6: [SENSOR] sensorGain = fast cannot be read as a number\n",
                             "error: cfg.ini:7: [SENSOR] integration_time = nan cannot be read as a number\n",
                             "error: cfg.ini: 4 value(s) cannot be used; the configuration is refused\n"}) {
        EXPECT_EQ(console.find(line), console.rfind(line)) << line << console;
        EXPECT_NE(console.find(line), std::string::npos) << line << console;
    }
    EXPECT_EQ(simConfig.width, 0);
    EXPECT_EQ(simConfig.height, 480);  // hexadecimal reads; upper-case header selects `read`
    EXPECT_EQ(simConfig.frames, 1);
    EXPECT_FLOAT_EQ(sensorGain, 8.0f);
    EXPECT_FLOAT_EQ(integration_time, 0.016f);
}

// The one helper of every clamped or replaced value: a value outside its range gives the
// nearer end and one warning naming the key, the value given and the value used; the
// ends themselves are inside, and a key named once stays quiet when read again.
TEST_F(Configuration, ClampedValuesAreNamedOnceWithTheValueUsed) {
    ASSERT_EQ(loadConfigText("cfg.ini", "[AWB_gain]\nawb_gain_r = 5\nawb_gain_b = -1e9\nawb_gain_g = 3.996\n\n[BLS]\n"
                                        "bls_a = 2000000\nbls_b = -1048576\n"),
              0);
    const struct {
        const char* section;
        const char* key;
        double value, lowest, highest;
        bool integer;  // through limitConfigInteger
        double used;
        const char* warning;  // the whole line, "" for none
    } rows[] = {
        {"AWB_gain", "awb_gain_r", 5, 0, 3.996, false, 3.996,
         "warning: cfg.ini:2: [AWB_gain] awb_gain_r = 5 is outside 0..3.996; 3.996 is used\n"},
        {"AWB_gain", "awb_gain_b", -1e9, 0, 3.996, false, 0,
         "warning: cfg.ini:3: [AWB_gain] awb_gain_b = -1e9 is outside 0..3.996; 0 is used\n"},
        {"AWB_gain", "awb_gain_g", 3.996, 0, 3.996, false, 3.996, ""},
        {"AWB_gain", "awb_gain_r", 5, 0, 3.996, false, 3.996, ""},  // named already
        {"AWB_gain", "awb_gain_gr", 7, 0, 3.996, false, 3.996,
         "warning: cfg.ini: [AWB_gain] awb_gain_gr (not set) is outside 0..3.996; 3.996 is used\n"},
        {"BLS", "bls_a", 2000000, -1048576, 1048575, true, 1048575,
         "warning: cfg.ini:7: [BLS] bls_a = 2000000 is outside -1048576..1048575; 1048575 is used\n"},
        {"BLS", "bls_b", -1048576, -1048576, 1048575, true, -1048576, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        selectConfigSection(row.section);
        ::testing::internal::CaptureStderr();
        const double used = row.integer ? limitConfigInteger(row.key, static_cast<int>(row.value),
                                                             static_cast<int>(row.lowest), static_cast<int>(row.highest))
                                        : limitConfigNumber(row.key, row.value, row.lowest, row.highest);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.warning);
        EXPECT_EQ(used, row.used);
    }
    EXPECT_EQ(refusedConfigValues(), 0) << "a clamp does not refuse the configuration";
}

// The keys stages and loggers read while a frame runs are checked with the configuration:
// a value they would ignore or misread is refused before any frame.
TEST_F(Configuration, StageAndLoggerValuesAreCheckedWithTheConfiguration) {
    const struct {
        const char* ini;
        const char* error;  // part of the one "error:" line before the closing one; "" when taken
    } rows[] = {
        {"[main]\nlogLevel = info\nfatalityLevel = def\nlogEnableStdout = off\n", ""},
        {"[MAIN]\nlogLevel =\nfatalityLevel = E\n", ""},
        {"[Dpcc]\nlogLevel = D2\nlogEnableStdout = yes\n", ""},
        {"[imagewriteConverter]\nformat = P_COLOR_RGB\ninterlaced = no\nbits = 8\nlumaBits = 8\nchromaBits = 8\n", ""},
        {"[imagewriteConverter]\nformat = rGb\n", ""},
        {"[imagewriteConverter]\nformat = P_COLOR_P420\ninterlaced = 0\n",
         "cfg.ini:2: [imagewriteConverter] format = P_COLOR_P420: the BMP picture is 8-bit RGB and progressive; format "
         "must be RGB"},
        {"[main]\nlogLevel = verbose\n", "cfg.ini:2: [main] logLevel = verbose cannot be read as a log level"},
        {"[main]\nfatalityLevel = 3\n", "cfg.ini:2: [main] fatalityLevel = 3 cannot be read as a log level"},
        {"[Dpcc]\n\nlogEnableStdout = maybe\n", "cfg.ini:3: [Dpcc] logEnableStdout = maybe cannot be read as a switch"},
        {"[imagewriteConverter]\nbits = abc\n", "cfg.ini:2: [imagewriteConverter] bits = abc cannot be read as an integer"},
        {"[imagewriteConverter]\nchromaBits = 17\n",
         "cfg.ini:2: [imagewriteConverter] chromaBits = 17: the BMP picture is 8-bit RGB and progressive; chromaBits "
         "must be 8"},
        {"[imagewriteConverter]\ninterlaced = maybe\n", "cfg.ini:2: [imagewriteConverter] interlaced = maybe cannot be read as a switch"},
        {"[imagewriteConverter]\nformat = 4:1:1\n",
         "cfg.ini:2: [imagewriteConverter] format = 4:1:1: the BMP picture is"},
        {"[imagewriteConverter]\nformat = rgb 8\n",
         "cfg.ini:2: [imagewriteConverter] format = rgb 8: the BMP picture is"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ini);
        Parameters::clear();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = configure(row.ini);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        const bool refused = *row.error != '\0';
        EXPECT_EQ(status, refused ? 10 : 0) << errors;
        EXPECT_EQ(errors.find(std::string("error: ") + row.error), refused ? 0u : std::string::npos) << errors;
    }
}

TEST_F(Configuration, EmptyFileTakesEveryDefault) {
    ASSERT_EQ(configure(""), 0);
    EXPECT_EQ(simConfig.frames, 1);
    EXPECT_EQ(reg(reg::ISP_STITCHING0_EXP_BITS), 0x05050505u);
}

// The bytes checked are the bytes loaded: those the caller read, whatever the file holds
// by the time the store is filled. A NUL byte in them refuses them however clean the
// file is now, and the file's NUL byte does not refuse clean bytes.
TEST_F(Configuration, TheBytesCheckedAreTheBytesLoaded) {
    const std::string clean = "[read]\nwidth = 16\n";
    const std::string withNul = std::string("[read]\nwidth = 8\n") + '\0' + "height = 8\n";
    writeFile("cfg.ini", withNul);
    ASSERT_EQ(loadConfigText("cfg.ini", clean), 0);
    selectConfigSection("read");
    EXPECT_EQ(getConfigInt("width", 0), 16);

    writeFile("cfg.ini", clean);
    ::testing::internal::CaptureStderr();
    const int status = loadConfigText("cfg.ini", withNul);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 10);
    EXPECT_EQ(errors, "error: cfg.ini: line 3 holds a NUL byte; a configuration is text\n");
}

// The run opens its configuration once (the preloaded library refuses, with a line, any
// later open of the file), so the bytes it checks are the bytes it loads, on every path
// a configuration takes: the plain run, the report, the dump case, a log and the
// calibration, and a file refused for a NUL byte. The first row shows the library at work.
TEST(ConfigurationFile, TheRunOpensItOnce) {
    const std::string input = "[HDR0]\nfilename = in.raw\nbit = 12\n[read]\noutputname = o\n";
    const std::string frame = input + "width = 4\nheight = 4\n";
    // The calibration holds 640x480.
    const std::string calibratedFrame = input + "width = 640\nheight = 480\n";
    const struct {
        const char* name;
        std::vector<std::string> command;  // the program and its arguments
        std::string config;
        int status;
        const char* message;  // part of what the run prints
    } rows[] = {
        {"a program that opens it twice", {"cat", "cfg.ini", "cfg.ini"}, frame, 1, "second open of cfg.ini"},
        {"a plain run", {PIPELINE_SIM_BINARY, "-pf", "cfg.ini"}, frame, 0, "isp processing 0 frame"},
        {"a run with its report, dump case, log and calibration",
         {PIPELINE_SIM_BINARY, "-pf", "cfg.ini", "-rpt"},
         calibratedFrame + "dump_case_enable = 1\n[main]\nlogFile = run.log\n[SENSOR]\nsensor_type = 1\ncalib_xml_file = " +
             PIPELINE_SOURCE_DIR + "/examples/calib/sample_calib.xml\n",
         0, "isp processing 0 frame"},
        {"a configuration holding a NUL byte", {PIPELINE_SIM_BINARY, "-pf", "cfg.ini"},
         frame + std::string(1, '\0') + "[GAMMA]\n", 10, "error: cfg.ini: line 8 holds a NUL byte"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        writeFile("cfg.ini", row.config);
        writeFile("in0.raw", std::string(640 * 480 * 2, '\x01'));
        driver_test::ProgramOptions options =
            driver_test::preloading(SECOND_OPEN_REFUSED_LIBRARY, {{"PIPELINE_TEST_OPEN_ONCE", "cfg.ini"}});
        options.timeLimitSeconds = 60;
        const std::vector<std::string> arguments(row.command.begin() + 1, row.command.end());
        const driver_test::ProgramRun run = driver_test::runProgram(row.command[0], arguments, options);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        if (row.status != 1) {
            EXPECT_EQ(run.output.find("second open of"), std::string::npos) << run.output;
        }
    }
}

TEST_F(Configuration, NullArgumentsAreRefused) {
    EXPECT_EQ(loadConfiguration(nullptr, "[read]\n"), 10);
    EXPECT_EQ(applyConfiguration(nullptr, "cfg.ini"), 10);
    EXPECT_EQ(applyConfiguration(sim, nullptr), 10);
}

TEST_F(Configuration, ExposureDepthsGiveOneWidthCodePerByte) {
    struct Row {
        int bits[3];
        uint32_t expected;
    };
    const Row rows[] = {
        {{12, 12, 12}, 0x05050505},  // up to 16 bits: code 5
        {{20, 12, 0}, 0x07050505},
        {{18, 19, 16}, 0x06060505},
        {{24, 17, 32}, 0x09050D05},  // 17: (9 >> 1) + 1 = 5; 32: 12 + 1 = 13
        {{8, 0, -3}, 0x05050505},
    };
    for (const Row& row : rows) {
        Parameters::clear();
        std::string ini;
        for (int n = 0; n < 3; ++n) ini += "[HDR" + std::to_string(n) + "]\nbit = " + std::to_string(row.bits[n]) + "\n";
        ASSERT_EQ(configure(ini), 0);
        EXPECT_EQ(reg(reg::ISP_STITCHING0_EXP_BITS), row.expected) << row.bits[0] << " " << row.bits[1] << " " << row.bits[2];
    }
}

TEST_F(Configuration, BayerPatternGoesToAcquisitionBits3And4Unmasked) {
    struct Row {
        int pattern;
        uint32_t expected;
    };
    const Row rows[] = {{0, 0x00}, {1, 0x08}, {2, 0x10}, {3, 0x18}, {5, 0x28}};
    for (const Row& row : rows) {
        Parameters::clear();
        storeRegister(*sim->regiVari, reg::ISP_ACQ_PROP, 0x0F00001F);  // bits 3-4 are replaced, the rest kept
        ASSERT_EQ(configure("[read]\nbayer_pattern = " + std::to_string(row.pattern) + "\n"), 0);
        EXPECT_EQ(reg(reg::ISP_ACQ_PROP), 0x0F000007u | row.expected) << row.pattern;
        EXPECT_EQ(bayer_pattern, row.pattern);
    }
}

struct ResizeRow {
    const char* ini;
    uint32_t control;
    uint32_t scaleH;
    uint32_t scaleV;
    int status = 0;
};

TEST_F(Configuration, ResizeProgramsControlAndScaleFactors) {
    const ResizeRow rows[] = {
        // (1280 * 65536 - 65536) / 1919 + 1 and, with the default target 500, (500 * 65536 - 65536) / 1079 + 1
        {"[read]\nwidth = 1920\nheight = 1080\n[RESIZE]\nresize_enable = 1\nwidth_out = 1280\n", 0x0F, 43680, 30309},
        // up: (640 * 65536 - 65536) / 1279, equal height: no bits
        {"[read]\nwidth = 640\nheight = 480\n[RESIZE]\nresize_enable = 1\nwidth_out = 1280\nheight_out = 480\n",
         0x33, 32742, 0},
        // up vertically: (480 * 65536 - 65536) / 959 = 32733
        {"[read]\nwidth = 640\nheight = 480\n[RESIZE]\nresize_enable = 1\nwidth_out = 640\nheight_out = 960\n",
         0xCC, 0, 32733},
        // a target that does not parse becomes 500: (500 * 65536 - 65536) / 639 + 1 = 51178
        // (the configuration is then refused)
        {"[read]\nwidth = 640\nheight = 500\n[RESIZE]\nresize_enable = 1\nwidth_out = wide\n", 0x03, 51178, 0,
         10},
    };
    for (const ResizeRow& row : rows) {
        Parameters::clear();
        ASSERT_EQ(configure(row.ini), row.status) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_CTRL_SHD), row.control) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_SCALE_HY_SHD), row.scaleH) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_SCALE_HCB_SHD), row.scaleH) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_SCALE_HCR_SHD), row.scaleH) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_SCALE_VY_SHD), row.scaleV) << row.ini;
        EXPECT_EQ(reg(reg::MRSZ_SCALE_VC_SHD), row.scaleV) << row.ini;
    }
}

TEST_F(Configuration, ResizeOffOrAbsentKeepsTheResetValues) {
    for (const char* ini : {"[read]\nwidth = 640\n[RESIZE]\nresize_enable = 0\nwidth_out = 320\n",
                            "[read]\nwidth = 640\n"}) {
        Parameters::clear();
        for (uint32_t address = reg::MRSZ_CTRL_SHD; address <= reg::MRSZ_SCALE_VC_SHD; address += 4)
            storeRegister(*sim->regiVari, address, 0x1234);
        ASSERT_EQ(configure(ini), 0);
        for (uint32_t address = reg::MRSZ_CTRL_SHD; address <= reg::MRSZ_SCALE_VC_SHD; address += 4)
            EXPECT_EQ(reg(address), 0x1234u) << ini;
    }
}

TEST_F(Configuration, ResizeThatWouldDivideByZeroIsRefused) {
    for (const char* ini : {"[read]\nwidth = 1\nheight = 8\n[RESIZE]\nresize_enable = 1\nwidth_out = 0\nheight_out = 8\n",
                            "[read]\nwidth = 0\nheight = 0\n[RESIZE]\nresize_enable = 1\nwidth_out = 1\n"}) {
        Parameters::clear();
        EXPECT_EQ(configure(ini), 10) << ini;
    }
}

TEST_F(Configuration, DumpCaseLogStartsWithMarkerAndAcquisitionLine) {
    ASSERT_EQ(configure("[read]\ndump_case_enable = 1\nbayer_pattern = 2\nwidth = 64\nheight = 48\n[RESIZE]\n"
                        "resize_enable = 1\n"
                        "[SENSOR]\nsensorGain = 2\n"),
              0);
    EXPECT_EQ(case_directory, "./case/");
    EXPECT_EQ(registerLogPath, "./case/dump_isp0_sensor0_register_frame0.txt");
    closeRegisterLog();
    // The `read` and RESIZE writes come before the log opens and are not in it; the log
    // starts with the marker and the acquisition write, the tuning sections follow.
    const std::string log = readFile("case/dump_isp0_sensor0_register_frame0.txt");
    EXPECT_EQ(log.rfind("0 000016c0 ffffffff\n0 00000404 00000010\n", 0), 0u) << log;
}

TEST_F(Configuration, DumpCaseLogGoesToTheConfiguredDirectoryOrTheWorkingDirectory) {
    struct Row {
        const char* ini;
        const char* log;
    };
    const Row rows[] = {
        {"[read]\ndump_case_enable = 1\ncase_directory = mycase\n", "mycase/dump_isp0_sensor0_register_frame0.txt"},
        {"[read]\ndump_case_enable = 2\ncase_directory = other/\n", "other/dump_isp0_sensor0_register_frame0.txt"},
        // No default directory for a value other than 1: the working directory, never the root.
        {"[read]\ndump_case_enable = 2\n", "dump_isp0_sensor0_register_frame0.txt"},
    };
    for (const Row& row : rows) {
        Parameters::clear();
        ASSERT_EQ(configure(row.ini), 0);
        closeRegisterLog();
        const std::string log = readFile(row.log);
        EXPECT_EQ(log.rfind("0 000016c0 ffffffff\n0 00000404 00000000\n", 0), 0u) << row.ini << log;
    }
    EXPECT_FALSE(fileExists("case"));
}

TEST_F(Configuration, NoDumpCaseWritesNoLog) {
    ASSERT_EQ(configure("[read]\ndump_case_enable = 0\ncase_directory = mycase\n"), 0);
    EXPECT_EQ(registerLogOn, 0);
    EXPECT_EQ(registerLogFile, nullptr);
    EXPECT_FALSE(fileExists("mycase"));
}

TEST_F(Configuration, NegativeStartFrameIsRefusedAndLeavesNoFile) {
    reportEnabled = 1;
    EXPECT_EQ(configure("[read]\noutputname = out\nstart_frame = -2\ndump_case_enable = 1\n"
                        "dump_yuv_video = 1\nyuv_video_filename = v.yuv\n"),
              10);
    endRun(10, 0);  // as the program ends a run refused before its first frame
    EXPECT_FALSE(fileExists("out.rpt"));
    EXPECT_FALSE(fileExists("v.yuv"));
    EXPECT_FALSE(fileExists("case"));
}

TEST_F(Configuration, NegativeFrameSizeIsRefused) {
    EXPECT_EQ(configure("[read]\nwidth = -640\nheight = 480\n"), 10);
    Parameters::clear();
    EXPECT_EQ(configure("[read]\nwidth = 640\nheight = -1\n"), 10);
}

TEST_F(Configuration, SensorTypeIsRefusedUntilTheCalibrationDatabaseExists) {
    EXPECT_EQ(configure("[SENSOR]\nsensor_type = 1\ncalib_xml_file = absent.xml\n"), 10);
    EXPECT_EQ(sensor_type, 1);
}

TEST_F(Configuration, SensorSectionIsReadWhole) {
    ASSERT_EQ(configure("[SENSOR]\nsensor_type = 0\nsensorGain = 2.5\nintegration_time = 0.033\n"
                        "calib_xml_file = cal.xml\ncac_enable = 1\nadpf_enable = 2\nlsc_enable = 3\n"
                        "awb_enable = 4\ncc_enable = 5\ncpd_expand_enable = 6\ncpd_compress_enable = 7\n"),
              0);
    EXPECT_FLOAT_EQ(sensorGain, 2.5f);
    EXPECT_FLOAT_EQ(integration_time, 0.033f);
    EXPECT_EQ(calib_xml_file, "cal.xml");
    const int switches[] = {cac_enable, adpf_enable, lsc_enable, awb_enable, cc_enable, cpd_expand_enable,
                            cpd_compress_enable};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(switches[k], k + 1);
}

// The calibration reader's trace goes to std::cout: the configuration leaves it usable.
TEST_F(Configuration, CalibrationStepLeavesTheTraceStreamOn) {
    ASSERT_EQ(configure("[read]\n"), 0);
    EXPECT_FALSE(std::cout.fail());
}

TEST_F(Configuration, YuvVideoIsCreatedWhenAsked) {
    ASSERT_EQ(configure("[read]\ndump_yuv_video = 1\nyuv_video_filename = v.yuv\n"), 0);
    EXPECT_NE(yuvVideoFile, nullptr);
    EXPECT_TRUE(fileExists(temporaryNameOf("v.yuv", 0))) << "written under a temporary name until the run ends";
    Parameters::clear();
    driver_test::finishConfiguredRun();
    EXPECT_TRUE(fileExists("v.yuv"));
    EXPECT_FALSE(fileExists(temporaryNameOf("v.yuv", 0)));
    ASSERT_EQ(configure("[read]\ndump_yuv_video = 0\nyuv_video_filename = w.yuv\n"), 0);
    EXPECT_EQ(yuvVideoFile, nullptr);
    EXPECT_FALSE(fileExists("w.yuv"));
}

// Whether `text` begins with the shape of `mask`, where '#' stands for any digit.
bool startsWithMask(const std::string& text, const std::string& mask) {
    if (text.size() < mask.size()) return false;
    for (size_t i = 0; i < mask.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (mask[i] == '#' ? !digit : text[i] != mask[i]) return false;
    }
    return true;
}

const char* const kHeader = "-------------------------[OBX ISP Simulator Report]-------------------------\n";

TEST_F(Configuration, ReportHoldsHeaderTimePatternAndInputs) {
    reportEnabled = 1;
    ASSERT_EQ(configure("[read]\noutputname = run1\nbayer_pattern = 3\n[HDR0]\nfilename = a.pgm\n"
                        "[HDR2]\nfilename = c.pgm\n"),
              0);
    driver_test::finishConfiguredRun();
    const std::string report = readFile("run1.rpt");
    ASSERT_EQ(report.rfind(kHeader, 0), 0u) << report;
    const std::string rest = report.substr(std::string(kHeader).size());
    // The input and sensor sections come first; the tuning sections' lines follow.
    EXPECT_TRUE(startsWithMask(rest, "Time:####-##-## ##:##:##\n\n"
                                  "bayer_pattern:3\n"
                                  "Input Raw File HDR0: a.pgm\n"
                                  "Input Raw File HDR1: \n"
                                  "Input Raw File HDR2: c.pgm\n"
                                  "\n"))
        << rest;
}

TEST_F(Configuration, LongInputNameIsCutInItsReportLine) {
    reportEnabled = 1;
    // 600 characters in short components: a name a directory can hold.
    std::string name;
    while (name.size() < 594) name += "./";
    name += "nn.raw";
    ASSERT_EQ(configure("[read]\noutputname = long\n[HDR0]\nfilename = " + name + "\n"), 0);
    EXPECT_EQ(simConfig.inputFileName[0], name);  // the value itself is whole
    driver_test::finishConfiguredRun();
    const std::string report = readFile("long.rpt");
    // 21 characters of text, 477 of the name and the newline: 499 characters.
    const std::string line = "Input Raw File HDR0: " + name.substr(0, 477) + "\n";
    EXPECT_NE(report.find(line + "Input Raw File HDR1: \n"), std::string::npos) << report;
}

TEST_F(Configuration, NoReportWithoutTheOption) {
    ASSERT_EQ(configure("[read]\noutputname = quiet\n"), 0);
    writeReportLine("text %d\n", 1);
    EXPECT_FALSE(fileExists("quiet.rpt"));
}

// The getters the readers rely on: a default for every kind of absence.
TEST_F(Configuration, GettersFallBackToTheirDefaults) {
    loadConfigText("cfg.ini", "[values]\nhex = 0x10\noctal = 010\nbad = 08\nreal = 1.5\nnotreal = 1.5x\nname = cam\n");
    selectConfigSection("VALUES");
    EXPECT_EQ(getConfigInt("hex", 7), 16);
    EXPECT_EQ(getConfigInt("octal", 7), 8);
    EXPECT_EQ(getConfigInt("bad", 7), 7);
    EXPECT_EQ(getConfigInt("absent", 7), 7);
    EXPECT_DOUBLE_EQ(getConfigDouble("real", 2.0), 1.5);
    EXPECT_DOUBLE_EQ(getConfigDouble("notreal", 2.0), 2.0);
    EXPECT_EQ(getConfigString("name"), "cam");
    EXPECT_EQ(getConfigString("absent"), "");
    selectConfigSection("no such section");
    EXPECT_EQ(getConfigInt("hex", 7), 7);
    EXPECT_DOUBLE_EQ(getConfigDouble("real", 2.0), 2.0);
    EXPECT_EQ(getConfigString("name"), "");
}

}  // namespace
