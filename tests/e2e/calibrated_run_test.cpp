// Whole runs with a sensor type on the sample calibration (examples/calib/sample_calib.xml):
// the configuration's register lines, the white-balance record of frame 0, the later frames,
// a rerun byte for byte, a sensor type 2 run that leaves the colour correction alone, and
// the calibrated chart example, whose greys stay grey while the white balance comes to rest.
// Frames 1-3 adapt from the statistics stages' measurements of the frame before: each
// writes a whole record with an evaluated white pixel setting and programs the gains the
// record states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../driver/driver_test_support.h"
#include "bmp_test_support.h"

namespace {

using driver_test::fileExists;
using driver_test::readFile;
using driver_test::replaceOnce;
using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 4;

// A 12-bit frame with a diagonal ramp, a little different per frame.
void writeRampRaw(const std::string& name, int frame) {
    std::string bytes;
    bytes.reserve(2 * static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint16_t v = static_cast<uint16_t>((x * 3 + y * 5 + frame * 64) % 4096);
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    }
    writeFile(name, bytes);
}

std::string config(int sensorType, int ccEnable) {
    return "[read]\noutputname = cal\nwidth = 640\nheight = 480\nframes = 4\nbayer_pattern = 3\n"
           "dump_case_enable = 1\ncase_directory = case\n"
           "[HDR0]\nfilename = cal.raw\nbit = 12\n"
           "[SENSOR]\nsensor_type = " + std::to_string(sensorType) +
           "\nsensorGain = 2.0\nintegration_time = 0.02\n"
           "calib_xml_file = " PIPELINE_SOURCE_DIR "/examples/calib/sample_calib.xml\n"
           "cac_enable = 1\nadpf_enable = 1\nlsc_enable = 1\nawb_enable = 1\ncc_enable = " +
           std::to_string(ccEnable) + "\n[AE]\nae_enable = 1\n";
}

driver_test::ProgramRun runCalibrated(int sensorType, int ccEnable) {
    for (int n = 0; n < kFrames; ++n) writeRampRaw("cal" + std::to_string(n) + ".raw", n);
    writeFile("cfg.ini", config(sensorType, ccEnable));
    return runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
    return out;
}

// The keys of a record's "key=value" lines and section headers, in order.
std::vector<std::string> recordKeys(const std::string& record) {
    std::vector<std::string> keys;
    for (const std::string& line : lines(record)) {
        if (!line.empty()) keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

// The text after "<key>=" on the record's line of that key ("" when missing).
std::string recordValue(const std::string& record, const std::string& key) {
    for (const std::string& line : lines(record)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The value of the last write of `address` (8 hex digits) in a register log, 0 when none.
uint32_t loggedValue(const std::vector<std::string>& log, const std::string& address) {
    uint32_t value = 0;
    for (const std::string& line : log) {
        if (line.size() == 19 && line.compare(2, 8, address) == 0) value = static_cast<uint32_t>(std::stoul(line.substr(11), nullptr, 16));
    }
    return value;
}

std::string awbRecord(int n) { return readFile("cal" + std::to_string(n) + "_frame" + std::to_string(n) + "_awb_cc.txt"); }

// Every file a run leaves, by name, for the byte-for-byte rerun comparison.
std::vector<std::string> outputFiles() {
    std::vector<std::string> names = {"case/feature_list.txt"};
    for (int n = 0; n < kFrames; ++n) {
        const std::string f = std::to_string(n);
        names.push_back("cal" + f + "_frame" + f + "_awb_cc.txt");
        names.push_back("cal" + f + "_frame" + f + "_exposure_infor.txt");
        names.push_back("case/dump_isp0_sensor0_register_frame" + f + ".txt");
        names.push_back("cal_frame" + f + "_out0001.bmp");
    }
    return names;
}

const char* const kFrame0Record =
    "[AWB_gain]\nawb_gain_r=1.000\nawb_gain_b=1.000\nawb_gain_g=1.000\n"
    "\n[AWB_MeasWin]\nMaxY =233\nMinY =30\nRefCb=128\nRefCr=128\nMaxC =16\nMinC =16\n"
    "\n[AWB_MeasRes]\nWhitePixelEvaluation =0\t[0:RANGE, 1:MIN, 2:MAX]\nRegionSize =0.500000\nRgProj=0.000000\n"
    "\n[AWB_SetWin]\nMaxY =233\nMinY =30\nRefCb=128\nRefCr=128\nMaxC =16\nMinC =16\n"
    "[CCM]\ncc_coeff0=1.000\ncc_coeff1=0.000\ncc_coeff2=0.000\ncc_coeff3=0.000\ncc_coeff4=1.000\n"
    "cc_coeff5=0.000\ncc_coeff6=0.000\ncc_coeff7=0.000\ncc_coeff8=1.000\n"
    "cc_offset_r=0.000\ncc_offset_g=0.000\ncc_offset_b=0.000\n\n";

TEST(CalibratedRun, SampleCalibrationWithEveryFirmware) {
    ScratchDir scratch;
    const driver_test::ProgramRun run = runCalibrated(1, 1);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;

    // Configuration: output size again, the chromatic-aberration words of the 640x480
    // profile (centre 320 | 238 << 16 with y_offset -2), then the exposure window.
    const std::vector<std::string> log = lines(readFile("case/dump_isp0_sensor0_register_frame0.txt"));
    const auto at = std::find(log.begin(), log.end(), "0 000005b4 00000280");
    ASSERT_NE(at, log.end());
    const std::vector<std::string> expected = {
        "0 000005b4 00000280", "0 000005b8 000001e0", "0 00003e50 00000001", "0 00003e54 00ee0140",
        "0 00003e58 01fc0004", "0 00003e5c 000201fe", "0 00003e60 01ff0001", "0 00003e64 00070012",
        "0 00003e68 00070018",
    };
    ASSERT_GE(static_cast<size_t>(log.end() - at), expected.size() + 5);
    EXPECT_EQ(std::vector<std::string>(at, at + expected.size()), expected);
    const auto ae = at + expected.size();
    EXPECT_EQ(ae[0].substr(0, 11), "0 00002600 ");
    EXPECT_EQ(ae[1], "0 0000260c 0000007f");
    EXPECT_EQ(ae[2], "0 00002610 0000005e");
    // Frame 0: the pre-filter at gain 2, then lens shading of the sample's first illumination.
    EXPECT_NE(std::find(log.begin(), log.end(), "0 00002800 000000c1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "0 00002804 0000002d"), log.end()) << "inverse strength 45";
    EXPECT_NE(std::find(log.begin(), log.end(), "0 00002200 00000001"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "0 00000538 01000100"), log.end()) << "gains Gr, Gb 1.0";
    EXPECT_NE(std::find(log.begin(), log.end(), "0 0000053c 01000100"), log.end()) << "gains R, B 1.0";
    EXPECT_NE(std::find(log.begin(), log.end(), "0 000005d0 00000080"), log.end()) << "matrix entry 1.0";

    EXPECT_EQ(awbRecord(0), kFrame0Record);
    // Later frames adapt from the previous frame's measurement: no frame is skipped with
    // a warning, the record has frame 0's keys in frame 0's order, the white pixels were
    // evaluated (1: MIN or 2: MAX, never frame 0's RANGE), and the gains the record states
    // are the ones the frame's register log programs (x256; the record prints three
    // decimals, so one code either way) and no longer frame 0's reset gains.
    const std::vector<std::string> frame0Keys = recordKeys(kFrame0Record);
    for (int n = 1; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        const std::string record = awbRecord(n);
        EXPECT_EQ(run.output.find("warning: awbDriver: frame " + std::to_string(n) + ":"), std::string::npos)
            << run.output;
        EXPECT_EQ(recordKeys(record), frame0Keys) << record;
        const std::string evaluation = recordValue(record, "WhitePixelEvaluation ");
        EXPECT_TRUE(evaluation.rfind("1\t", 0) == 0 || evaluation.rfind("2\t", 0) == 0) << evaluation;

        const std::vector<std::string> log = lines(readFile("case/dump_isp0_sensor0_register_frame" + std::to_string(n) + ".txt"));
        const uint32_t greens = loggedValue(log, "00000538");
        const uint32_t redBlue = loggedValue(log, "0000053c");
        const auto code = [&](const char* key) { return std::lround(std::stod(recordValue(record, key)) * 256.0); };
        EXPECT_LE(std::abs(code("awb_gain_g") - static_cast<long>(greens & 0xFFFF)), 1) << std::hex << greens;
        EXPECT_EQ(greens >> 16, greens & 0xFFFF) << "both greens take one gain";
        EXPECT_LE(std::abs(code("awb_gain_r") - static_cast<long>(redBlue >> 16)), 1) << std::hex << redBlue;
        EXPECT_LE(std::abs(code("awb_gain_b") - static_cast<long>(redBlue & 0xFFFF)), 1) << std::hex << redBlue;
        EXPECT_NE(redBlue, 0x01000100u) << "frame 0's gains R 1.0, B 1.0";
    }

    std::vector<std::string> first;
    for (const std::string& name : outputFiles()) {
        ASSERT_TRUE(fileExists(name)) << name;
        first.push_back(readFile(name));
    }
    const driver_test::ProgramRun again = runCalibrated(1, 1);
    ASSERT_EQ(again.exitStatus, 0) << again.output;
    EXPECT_EQ(again.output, run.output);
    const std::vector<std::string> names = outputFiles();
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(readFile(names[i]), first[i]) << names[i];
}

TEST(CalibratedRun, SensorType2WithoutColourCorrectionLeavesTheMatrixAtReset) {
    ScratchDir scratch;
    const driver_test::ProgramRun run = runCalibrated(2, 0);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        for (const std::string& line : lines(readFile("case/dump_isp0_sensor0_register_frame" + std::to_string(n) + ".txt"))) {
            const uint32_t address = static_cast<uint32_t>(std::stoul(line.substr(2, 8), nullptr, 16));
            const bool colourCorrection = (address >= 0x05D0 && address <= 0x05F0) || (address >= 0x0648 && address <= 0x0650);
            EXPECT_FALSE(colourCorrection) << line;
        }
        EXPECT_EQ(awbRecord(n).find("[CCM]"), std::string::npos);
    }
    EXPECT_EQ(awbRecord(0).rfind("[AWB_gain]\n", 0), 0u);
}

// The calibrated example, run for more frames than the example's two: frame N reads
// chart<N>.raw, and the chart's two frames take turns.
constexpr int kExampleFrames = 6;
constexpr int kGreyLimit = 8;  // 8-bit levels of median |R-G| and |B-G| on the grey ramp

// Median of |R-G| and of |B-G| over the chart's grey ramp (the fifth of its eight bands,
// three rows in from the band's edges), left out the 8 columns next to the border and to
// the seam where frame N of the chart is moved right by 8 x N pixels.
std::pair<int, int> rampDeviation(const std::string& bmp, int frame) {
    std::vector<int> red, blue;
    for (int y = kHeight / 2 + 3; y < kHeight * 5 / 8 - 3; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int source = ((x - 8 * frame) % kWidth + kWidth) % kWidth;
            if (source < 8 || source >= kWidth - 8) continue;
            const int b = bmp_test::pixel(bmp, kWidth, kHeight, x, y, 0);
            const int g = bmp_test::pixel(bmp, kWidth, kHeight, x, y, 1);
            const int r = bmp_test::pixel(bmp, kWidth, kHeight, x, y, 2);
            red.push_back(std::abs(r - g));
            blue.push_back(std::abs(b - g));
        }
    }
    const auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(red), median(blue)};
}

TEST(CalibratedRun, ChartExampleStaysGreyAndItsWhiteBalanceComesToRest) {
    ScratchDir scratch;
    const std::string source = PIPELINE_SOURCE_DIR;
    ASSERT_EQ(std::system(("perl '" + source + "/examples/make_example_input.pl' >/dev/null").c_str()), 0);
    for (int n = 2; n < kExampleFrames; ++n) writeFile("chart" + std::to_string(n) + ".raw", readFile("chart" + std::to_string(n % 2) + ".raw"));
    std::string config = readFile(source + "/examples/example_calibrated.ini");
    ASSERT_TRUE(replaceOnce(config, "frames = 2\n", "frames = " + std::to_string(kExampleFrames) + "\n")) << config;
    ASSERT_TRUE(replaceOnce(config, "../../../examples/calib/", source + "/examples/calib/")) << config;
    writeFile("calibrated.ini", config);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "calibrated.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;

    std::vector<uint32_t> greens, redBlues;
    for (int n = 0; n < kExampleFrames; ++n) {
        SCOPED_TRACE(n);
        const std::string bmp = readFile("chart_awb_frame" + std::to_string(n) + "_out0001.bmp");
        ASSERT_TRUE(bmp_test::holdsPicture(bmp, kWidth, kHeight));
        const auto [red, blue] = rampDeviation(bmp, n);
        EXPECT_LE(red, kGreyLimit) << "median |R-G| on the grey ramp";
        EXPECT_LE(blue, kGreyLimit) << "median |B-G| on the grey ramp";
        const std::vector<std::string> log = lines(readFile("case_awb/dump_isp0_sensor0_register_frame" + std::to_string(n) + ".txt"));
        greens.push_back(loggedValue(log, "00000538"));
        redBlues.push_back(loggedValue(log, "0000053c"));
    }
    // Frame 0 programs the chart light's own gains, all 1.0.
    EXPECT_EQ(greens[0], 0x01000100u);
    EXPECT_EQ(redBlues[0], 0x01000100u);
    // The last frames keep their gains: each 10-bit code within one of the frame before.
    const auto code = [](uint32_t word, int high) { return static_cast<int>(high ? word >> 16 & 0x3FF : word & 0x3FF); };
    for (int n = kExampleFrames - 2; n < kExampleFrames; ++n) {
        SCOPED_TRACE(n);
        for (int high = 0; high < 2; ++high) {
            EXPECT_LE(std::abs(code(greens[n], high) - code(greens[n - 1], high)), 1) << std::hex << greens[n];
            EXPECT_LE(std::abs(code(redBlues[n], high) - code(redBlues[n - 1], high)), 1) << std::hex << redBlues[n];
        }
    }
}

}  // namespace
