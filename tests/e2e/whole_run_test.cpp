// Whole runs of pipeline_sim: flat frames give flat pictures of the grey the stages predict,
// in 24-bit bottom-up BMP files at 3780 pixels per metre, 4:2:0 YUV frames of the right
// size, and in a dump-case run the memory-interface files in their "%08x %08x" layout;
// a resized run dumps the resized picture; the bundled chart example keeps its colours; a
// run with every configurable stage on writes the same files for 1, 2, 3 and 8 threads, and
// the same files whether the chain lets its stages' images go early or keeps them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"
#include "bmp_test_support.h"
#include "driver/pipeline_assembly.h"
#include "driver/run_simulator.h"

namespace {

using driver_test::fileExists;
using driver_test::readFile;
using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

// A headerless 12-bit frame: little-endian 16-bit samples, all `value`.
void writeFlatRaw(const std::string& name, int width, int height, uint16_t value) {
    std::string bytes;
    bytes.reserve(2 * static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    writeFile(name, bytes);
}

uint32_t u32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

using bmp_test::pixel;

// Checks the 24-bit BMP layout of a width x height picture.
void expectBmpLayout(const std::string& b, int width, int height) {
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    const size_t image = bmp_test::rowBytes(width) * height;
    EXPECT_EQ(b.size(), 54 + image);
    EXPECT_EQ(u32(b, 2), 54 + image);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), static_cast<uint32_t>(width));
    EXPECT_EQ(u32(b, 22), static_cast<uint32_t>(height));  // positive: bottom-up rows
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 24);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), image);
    EXPECT_EQ(u32(b, 38), 3780u);
    EXPECT_EQ(u32(b, 42), 3780u);
}

// Number of pixel bytes (padding excluded) that differ from `value`; all of them when the
// file is missing or short.
size_t bmpBytesNotEqual(const std::string& b, int width, int height, int value) {
    if (b.size() < 54 + bmp_test::rowBytes(width) * height) return 3 * static_cast<size_t>(width) * height;
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) wrong += pixel(b, width, height, x, y, c) != value;
    return wrong;
}

struct DumpCheck {
    size_t lines = 0;
    bool layout = true;  // every line "%08x %08x\n", lower-case hexadecimal
    uint32_t firstAddress = 0;
    std::vector<uint32_t> addresses;
    size_t valuesNotEqual = 0;
};

DumpCheck checkDump(const std::string& text, uint32_t value) {
    DumpCheck d;
    d.layout = text.size() % 18 == 0;
    for (size_t at = 0; at + 18 <= text.size(); at += 18) {
        for (size_t i = 0; i < 17; ++i) {
            const char c = text[at + i];
            const bool ok = i == 8 ? c == ' ' : (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
            if (!ok) d.layout = false;
        }
        if (text[at + 17] != '\n') d.layout = false;
        const uint32_t address = static_cast<uint32_t>(std::strtoul(text.substr(at, 8).c_str(), nullptr, 16));
        const uint32_t byte = static_cast<uint32_t>(std::strtoul(text.substr(at + 9, 8).c_str(), nullptr, 16));
        d.addresses.push_back(address);
        d.valuesNotEqual += byte != value;
        ++d.lines;
    }
    if (!d.addresses.empty()) d.firstAddress = d.addresses.front();
    return d;
}

// Grey of a flat 12-bit frame through the chain with the Bayer tone mapping off (its
// curves, carried from one frame to the next, would brighten a later frame; the default
// chain's own runs are in tests/driver/pipeline): the front-end stages, off by default,
// pass the 20-bit mosaic on, the tone mapping brings it to 16 bits, the defect correction
// leaves a flat field alone and the denoisers are off; the demosaic
// keeps a flat field (the constant blur kernel the DEMOSAIC section writes gives no
// sharpening, denoise strength 0), so do the chroma noise reduction and the identity
// colour correction of the CCM defaults; the GAMMA default (gamma 1) maps 1000 -> 250 and
// 3000 -> 749 (10 bits, Part-style segment interpolation worked out by hand); the CPROC
// matrix keeps a grey's value with neutral chroma; colour processing, disabled by default,
// keeps the top 8 bits (62, 187), and enabled rounds: (v10 * 128 + 256) >> 9 (63, 187).
constexpr int kGrey1000 = 62;
constexpr int kGrey3000 = 187;
constexpr int kGrey1000Processed = 63;

const char* const kTwoFrameConfig =
    "[read]\n"
    "outputname = out\n"
    "width = 640\n"
    "height = 480\n"
    "frames = 2\n"
    "dump_case_enable = 1\n"
    "case_directory = case\n"
    "dump_yuv_video = 1\n"
    "yuv_video_filename = out.yuv\n"
    "[HDR0]\n"
    "filename = flat.raw\n"
    "bit = 12\n"
    "[WDR4]\n"
    "WDR4_enable = 0\n";

TEST(WholeRun, TwoFramesOf640x480GivePicturesYuvFramesAndDumps) {
    ScratchDir scratch;
    writeFlatRaw("flat0.raw", 640, 480, 1000);
    writeFlatRaw("flat1.raw", 640, 480, 3000);
    writeFile("run.ini", kTwoFrameConfig);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("0 error(s), 0 warning(s)"), std::string::npos) << run.output;

    const int greys[2] = {kGrey1000, kGrey3000};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string bmp = readFile("out_frame" + std::to_string(frame) + "_out0001.bmp");
        expectBmpLayout(bmp, 640, 480);
        EXPECT_EQ(bmpBytesNotEqual(bmp, 640, 480, greys[frame]), 0u);

        const std::string stem = "dump_isp0_sensorid0_mi_mp_out_data_";
        const std::string suffix = "_frame" + std::to_string(frame) + ".txt";
        const DumpCheck luma = checkDump(readFile(stem + "y" + suffix), greys[frame]);
        EXPECT_TRUE(luma.layout);
        ASSERT_EQ(luma.lines, 640u * 480u);  // 640 bytes per row = the line length
        for (size_t i = 0; i < luma.lines; ++i) ASSERT_EQ(luma.addresses[i], i);
        EXPECT_EQ(luma.valuesNotEqual, 0u);
        const DumpCheck chroma = checkDump(readFile(stem + "cb" + suffix), 128);
        EXPECT_TRUE(chroma.layout);
        ASSERT_EQ(chroma.lines, 640u * 480u);  // 320 Cb, Cr pairs per row
        EXPECT_EQ(chroma.firstAddress, 4u * 640 * 480);
        EXPECT_EQ(chroma.valuesNotEqual, 0u);
        EXPECT_TRUE(fileExists(stem + "cr" + suffix));
        EXPECT_EQ(readFile(stem + "cr" + suffix), "");
    }

    // Two 4:2:0 frames: Y, then U and V of 320 x 240 each.
    const std::string yuv = readFile("out.yuv");
    const size_t frameBytes = 640 * 480 * 3 / 2;
    ASSERT_EQ(yuv.size(), 2 * frameBytes);
    for (int frame = 0; frame < 2; ++frame) {
        size_t wrong = 0;
        for (size_t i = 0; i < frameBytes; ++i) {
            const int expected = i < 640 * 480 ? greys[frame] : 128;
            wrong += static_cast<uint8_t>(yuv[frame * frameBytes + i]) != expected;
        }
        EXPECT_EQ(wrong, 0u) << "frame " << frame;
    }
}

TEST(WholeRun, ResizedRunWritesAndDumpsTheResizedPicture) {
    ScratchDir scratch;
    writeFlatRaw("flat0.raw", 640, 480, 1000);
    writeFile("run.ini",
              "[read]\noutputname = small\nwidth = 640\nheight = 480\nframes = 1\ndump_case_enable = 1\n"
              "case_directory = case\ndump_yuv_video = 1\nyuv_video_filename = small.yuv\n"
              "[HDR0]\nfilename = flat.raw\nbit = 12\n"
              "[RESIZE]\nresize_enable = 1\nwidth_out = 320\nheight_out = 240\n"
              "[CPROC]\ncproc_enable = 1\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const std::string bmp = readFile("small_frame0_out0001.bmp");
    expectBmpLayout(bmp, 320, 240);
    EXPECT_EQ(bmpBytesNotEqual(bmp, 320, 240, kGrey1000Processed), 0u);
    EXPECT_EQ(readFile("small.yuv").size(), 320u * 240u * 3 / 2);

    // The picture registers hold the frame size (640 x 480, line length 640); the dump
    // takes the 320 x 240 picture: 320 bytes per row, each row one line length further.
    const DumpCheck luma = checkDump(readFile("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"), kGrey1000Processed);
    EXPECT_TRUE(luma.layout);
    ASSERT_EQ(luma.lines, 320u * 240u);
    for (size_t y = 0; y < 240; ++y)
        for (size_t x = 0; x < 320; ++x) ASSERT_EQ(luma.addresses[y * 320 + x], y * 640 + x);
    EXPECT_EQ(luma.valuesNotEqual, 0u);
}

// Exposure control on a flat scene: frames 0 and 1 come out at the plain grey; before
// frame 2 the firmware reads frame 1's exposure means (61 on the 8-bit scale) and
// histogram, raises the gain towards the set point 80, and frames 2 and 3 come out at one
// brighter grey, far from white. The Bayer tone mapping is off, so the exposure
// measurement reads the colour-corrected picture.
TEST(WholeRun, ExposureControlBrightensAFlatSceneFromFrameTwo) {
    ScratchDir scratch;
    for (int frame = 0; frame < 4; ++frame) writeFlatRaw("flat" + std::to_string(frame) + ".raw", 640, 480, 1000);
    writeFile("run.ini",
              "[read]\noutputname = ae\nwidth = 640\nheight = 480\nframes = 4\n"
              "[HDR0]\nfilename = flat.raw\nbit = 12\n"
              "[AE]\nae_enable = 1\n"
              "[WDR4]\nWDR4_enable = 0\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Every frame's logging summary line reports no error and no warning.
    size_t summaries = 0;
    for (size_t at = run.output.find(" error(s), "); at != std::string::npos; at = run.output.find(" error(s), ", at + 1)) {
        const size_t lineStart = run.output.rfind('\n', at) + 1;  // npos + 1 = 0 on the first line
        EXPECT_EQ(run.output.compare(lineStart, 24, "0 error(s), 0 warning(s)"), 0) << run.output.substr(lineStart, 40);
        ++summaries;
    }
    EXPECT_EQ(summaries, 4u) << run.output;
    std::string bmps[4];
    for (int frame = 0; frame < 4; ++frame) bmps[frame] = readFile("ae_frame" + std::to_string(frame) + "_out0001.bmp");
    EXPECT_EQ(bmpBytesNotEqual(bmps[0], 640, 480, kGrey1000), 0u);
    EXPECT_EQ(bmpBytesNotEqual(bmps[1], 640, 480, kGrey1000), 0u);
    ASSERT_EQ(bmps[2].size(), 54 + bmp_test::rowBytes(640) * 480);
    const int brighter = pixel(bmps[2], 640, 480, 0, 0, 0);
    EXPECT_GT(brighter, kGrey1000);
    EXPECT_LT(brighter, 128);
    EXPECT_EQ(bmpBytesNotEqual(bmps[2], 640, 480, brighter), 0u);
    EXPECT_EQ(bmps[3], bmps[2]);
}

// Pictures are numbered by the frames the run has processed, from 0, whatever start_frame
// selects as the first input of the series.
TEST(WholeRun, PictureNumbersStartAtZeroWhateverTheStartFrame) {
    ScratchDir scratch;
    writeFlatRaw("flat3.raw", 16, 8, 1000);
    writeFlatRaw("flat4.raw", 16, 8, 3000);
    writeFile("run.ini",
              "[read]\noutputname = s\nwidth = 16\nheight = 8\nframes = 2\nstart_frame = 3\n"
              "[HDR0]\nfilename = flat.raw\nbit = 12\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(bmpBytesNotEqual(readFile("s_frame0_out0001.bmp"), 16, 8, kGrey1000), 0u);
    EXPECT_EQ(bmpBytesNotEqual(readFile("s_frame1_out0001.bmp"), 16, 8, kGrey3000), 0u);
    EXPECT_FALSE(fileExists("s_frame3_out0001.bmp"));
}

TEST(WholeRun, PercentInTheOutputNameIsKeptAsText) {
    ScratchDir scratch;
    writeFlatRaw("flat0.raw", 16, 8, 3000);
    writeFile("run.ini",
              "[read]\noutputname = p%s%d%n\nwidth = 16\nheight = 8\nframes = 1\n"
              "[HDR0]\nfilename = flat.raw\nbit = 12\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string bmp = readFile("p%s%d%n_frame0_out0001.bmp");
    expectBmpLayout(bmp, 16, 8);
    EXPECT_EQ(bmpBytesNotEqual(bmp, 16, 8, kGrey3000), 0u);
}

// With the WDR3 firmware driving the tone mapping (WDR4_use_driver 1), a flat 64 x 64 frame
// of 1000 hands it 10-bit mixed values of 316 in 2 x 2 blocks of 32 x 32: average
// 4096 * 316 >> 10 = 1264, sum of squares 4096 * 316^2 >> 20 = 390, so the mean square
// 390 * 2^20 / 4096 = 99840 lies below 316^2 = 99856. That negative variance is no
// deviation (0), not a NaN flowing into the strengths.
TEST(WholeRun, FlatFrameGivesTheWdr3FirmwareNoDeviation) {
    ScratchDir scratch;
    for (int f = 0; f < 3; ++f) writeFlatRaw("flat" + std::to_string(f) + ".raw", 64, 64, 1000);
    writeFile("run.ini", "[read]\noutputname = w\nwidth = 64\nheight = 64\nframes = 3\n"
                         "[HDR0]\nfilename = flat.raw\nbit = 12\n[WDR4]\nWDR4_use_driver = 1\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("WDR3_frame_avg:316.000000 (1264)\nWDR3_frame_std:0.000000 (390)\nFrame contrast:0\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("nan"), std::string::npos);
    EXPECT_EQ(run.output.find("-2147483648"), std::string::npos);
}

// An odd-size frame (97 x 63: the chain takes the even 96 columns) with and without
// resizing up. The default chain leaves the flat 1000 at 62 up to the BMP's last column.
// The memory-interface dump holds the picture cut to the picture registers the dump case
// programs (97 x 63, line length 112), each row padded to a multiple of 16 bytes: 96 luma
// bytes per row unresized; resized (the RESIZE section scales from the configured 97
// columns to 131, over the chain's 96: 1 + (95 << 16) / 48395 = 129 columns, 77 rows)
// 97 picture bytes and 15 padding bytes of 0. Chroma: 48 Cb, Cr pairs per row either way.
struct OddSizeCase {
    const char* label;
    int resize;
    int width, height;          // of the picture
    size_t lumaLines, zeroLumaLines, chromaLines;
};

// The label names the case in listings, instead of a dump of its bytes (pointers among them).
void PrintTo(const OddSizeCase& c, std::ostream* os) { *os << c.label; }

class OddSizeRun : public ::testing::TestWithParam<OddSizeCase> {};

TEST_P(OddSizeRun, PictureAndDumpSizesStaySound) {
    const OddSizeCase& c = GetParam();
    ScratchDir scratch;
    writeFlatRaw("flat0.raw", 97, 63, 1000);
    writeFile("run.ini", "[read]\noutputname = odd\nwidth = 97\nheight = 63\nframes = 1\ndump_case_enable = 1\n"
                         "case_directory = case\n[HDR0]\nfilename = flat.raw\nbit = 12\n[RESIZE]\nresize_enable = " +
                             std::to_string(c.resize) + "\nwidth_out = 131\nheight_out = 77\n");
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string bmp = readFile("odd_frame0_out0001.bmp");
    expectBmpLayout(bmp, c.width, c.height);
    EXPECT_EQ(bmpBytesNotEqual(bmp, c.width, c.height, kGrey1000), 0u);

    const DumpCheck luma = checkDump(readFile("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"), kGrey1000);
    EXPECT_TRUE(luma.layout);
    EXPECT_EQ(luma.lines, c.lumaLines);
    EXPECT_EQ(luma.valuesNotEqual, c.zeroLumaLines);
    const DumpCheck zeros = checkDump(readFile("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"), 0);
    EXPECT_EQ(zeros.valuesNotEqual, c.lumaLines - c.zeroLumaLines) << "the other bytes are padding of 0";
    const DumpCheck chroma = checkDump(readFile("dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt"), 128);
    EXPECT_TRUE(chroma.layout);
    EXPECT_EQ(chroma.lines, c.chromaLines);
    EXPECT_EQ(chroma.valuesNotEqual, 0u);
}

INSTANTIATE_TEST_SUITE_P(WholeRun, OddSizeRun,
                         ::testing::Values(OddSizeCase{"unresized", 0, 96, 63, 96 * 63, 0, 96 * 63},
                                           OddSizeCase{"resized_up", 1, 129, 77, 112 * 63, 15 * 63, 96 * 63}),
                         [](const ::testing::TestParamInfo<OddSizeCase>& info) { return std::string(info.param.label); });

// A textured 12-bit frame: a diagonal ramp with a fixed pseudo-random grain.
void writeTexturedRaw(const std::string& name, int width, int height, uint32_t seed) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int value = std::min(4095, 200 + 12 * x + 9 * y + static_cast<int>(seed >> 24));
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>(value >> 8));
        }
    writeFile(name, bytes);
}

// Every file a run writes in its directory (pictures, YUV video, memory-interface dumps,
// state files, the dump case), name and bytes.
std::string filesOfRun(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names) all += name + "\n" + readFile(name);
    return all;
}

// The chain with its heavy stages on (2-D and 3-D denoise, CNR2, edge enhancement, green
// equilibration besides the default tone mapping and defect correction) on a textured
// 97 x 49 series of two frames writes the same bytes for OMP_NUM_THREADS 1, 2, 4 and 8,
// each run in a fresh directory (so the reruns also show that nothing carries over).
TEST(WholeRun, SameBytesForAnyThreadCountAndInAFreshDirectory) {
    const char* config =
        "[read]\noutputname = tex\nwidth = 97\nheight = 49\nframes = 2\ndump_case_enable = 1\n"
        "case_directory = case\ndump_yuv_video = 1\nyuv_video_filename = tex.yuv\n"
        "[HDR0]\nfilename = tex.raw\nbit = 12\n[DENOISE2D]\nDENOISE2D_enable = 1\n"
        "[DENOISE3D]\nDenoise3D_enable = 1\n[CNR2]\ncnr2_enable = 1\n"
        "[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\n[Green_Balance]\ngreen_balance_enable = 1\n";
    const std::vector<std::string> outputs = {
        "tex_frame0_out0001.bmp", "tex_frame1_out0001.bmp", "tex.yuv", "3d_denoise.ref",
        "sensor_last.inf", "sensor_last_last.inf",
        "dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt", "dump_isp0_sensorid0_mi_mp_out_data_cb_frame1.txt",
        "case/dump_isp0_sensor0_register_frame1.txt"};
    std::string reference;
    for (const char* threads : {"1", "2", "4", "8"}) {
        SCOPED_TRACE(std::string("OMP_NUM_THREADS=") + threads);
        ScratchDir scratch;  // a fresh directory for every run
        writeTexturedRaw("tex0.raw", 97, 49, 1);
        writeTexturedRaw("tex1.raw", 97, 49, 2);
        writeFile("run.ini", config);
        driver_test::ProgramOptions options;
        options.environment = {{"OMP_NUM_THREADS", threads}};
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"}, options);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        for (const std::string& name : outputs) EXPECT_TRUE(fileExists(name)) << name;
        const std::string files = filesOfRun(outputs);
        if (reference.empty())
            reference = files;
        else
            EXPECT_TRUE(files == reference) << "the outputs differ";
    }
}

// The bundled example: the chart's patches keep their colours (top row red, green, blue,
// yellow, cyan, magenta), its white border stays bright and its black patch dark.
TEST(WholeRun, BundledChartKeepsItsColours) {
    ScratchDir scratch;
    const std::string source = PIPELINE_SOURCE_DIR;
    ASSERT_EQ(std::system(("perl '" + source + "/examples/make_example_input.pl' >/dev/null").c_str()), 0);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", source + "/examples/example.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (const char* name : {"chart_frame0_out0001.bmp", "chart_frame1_out0001.bmp"}) {
        SCOPED_TRACE(name);
        const std::string bmp = readFile(name);
        expectBmpLayout(bmp, 640, 480);
        if (bmp.size() != 54 + bmp_test::rowBytes(640) * 480) continue;
        auto px = [&](int x, int y, int c) { return static_cast<int>(pixel(bmp, 640, 480, x, y, c)); };
        // Patch centres of the top row (frame 1 is moved right by 8 pixels: still inside).
        enum { B, G, R };
        const int y = 60;
        struct Patch {
            int x;
            int strongest;  // channel that dominates
        };
        for (const Patch& p : {Patch{53, R}, Patch{160, G}, Patch{266, B}}) {
            const int other1 = (p.strongest + 1) % 3, other2 = (p.strongest + 2) % 3;
            EXPECT_GT(px(p.x, y, p.strongest), px(p.x, y, other1) + 60) << "patch at " << p.x;
            EXPECT_GT(px(p.x, y, p.strongest), px(p.x, y, other2) + 60) << "patch at " << p.x;
        }
        // Yellow (R and G high, B low), cyan (G and B high), magenta (R and B high).
        EXPECT_GT(std::min(px(373, y, R), px(373, y, G)), px(373, y, B) + 60);
        EXPECT_GT(std::min(px(480, y, G), px(480, y, B)), px(480, y, R) + 60);
        EXPECT_GT(std::min(px(586, y, R), px(586, y, B)), px(586, y, G) + 60);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GT(px(320, 1, c), 200) << "border";
            EXPECT_LT(px(586, 180, c), 60) << "black patch";
        }
    }
    EXPECT_EQ(readFile("chart.yuv").size(), 2u * 640 * 480 * 3 / 2);
}

// A noisy 12-bit frame with hot and dead pixels, different for every seed.
void writeNoisyRaw(const std::string& name, int width, int height, uint32_t seed) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t r = seed >> 8;
            const uint16_t v = r % 97 == 0 ? 4095 : (r % 89 == 0 ? 0 : static_cast<uint16_t>(600 + 20 * x + 9 * y + r % 300));
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    writeFile(name, bytes);
}

// Every stage the configuration can switch on, two frames (so the stages that carry state
// from frame to frame take part), with the dump case and the YUV video; the frame is large
// enough for the stages to run their rows on the team.
const char* const kEveryStageConfig =
    "[read]\noutputname = all\nwidth = 320\nheight = 240\nframes = 2\nbayer_pattern = 0\n"
    "dump_case_enable = 1\ncase_directory = case\ndump_yuv_video = 1\nyuv_video_filename = all.yuv\n"
    "[HDR0]\nfilename = noisy.raw\nbit = 12\n"
    "[SENSOR]\nlsc_enable = 1\nawb_enable = 1\ncc_enable = 1\nadpf_enable = 1\ncac_enable = 1\n"
    "[DPCC]\ndpcc_enable = 1\n"
    "[DENOISE2D]\nDENOISE2D_enable = 1\n"
    "[DENOISE3D]\nDenoise3D_enable = 1\n"
    "[DEMOSAIC]\ncac_enable = 1\ndmsc_skin_enable = 1\ndmsc_sharpen_line_enable = 1\n"
    "[CNR2]\ncnr2_enable = 1\n"
    "[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\n"
    "[CPROC]\ncproc_enable = 1\n"
    "[GWDR]\nGWDR_enable = 1\n"
    "[DEFOG]\nDEFOG_enable = 1\n"
    "[Green_Balance]\ngreen_balance_enable = 1\n"
    "[V3AM]\nV3AM_enable = 1\n"
    "[AE]\nae_enable = 1\n";

// What a run of kEveryStageConfig writes.
const char* const kEveryStageFiles[] = {"all_frame0_out0001.bmp",
                                        "all_frame1_out0001.bmp",
                                        "all.yuv",
                                        "case/dump_isp0_sensor0_register_frame0.txt",
                                        "case/dump_isp0_sensor0_register_frame1.txt",
                                        "dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt",
                                        "debugFile_3.txt"};

TEST(WholeRun, EveryStageOnGivesTheSameFilesForAnyNumberOfThreads) {
    const auto& files = kEveryStageFiles;
    std::vector<std::string> first;
    std::string firstConsole;
    for (const char* threads : {"1", "2", "3", "8"}) {
        SCOPED_TRACE(std::string("OMP_NUM_THREADS=") + threads);
        ScratchDir scratch;
        writeNoisyRaw("noisy0.raw", 320, 240, 11);
        writeNoisyRaw("noisy1.raw", 320, 240, 12);
        writeFile("run.ini", kEveryStageConfig);
        driver_test::ProgramOptions options;
        // OMP_DYNAMIC false: the whole team, however busy the machine.
        options.environment = {{"OMP_NUM_THREADS", threads}, {"OMP_DYNAMIC", "false"}};
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"}, options);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        std::vector<std::string> contents;
        for (const char* name : files) {
            contents.push_back(readFile(name));
            EXPECT_FALSE(contents.back().empty()) << name;
        }
        if (first.empty()) {
            first = contents;
            firstConsole = run.output;
            continue;
        }
        for (size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(contents[i] == first[i]) << files[i] << " differs";
        EXPECT_EQ(run.output, firstConsole);
    }
}

// The console without the logging summaries ("N error(s), M warning(s), K lines total"),
// whose counts run on over every run in a process.
std::string withoutLogSummaries(const std::string& console) {
    std::string kept;
    size_t start = 0;
    while (start < console.size()) {
        size_t end = console.find('\n', start);
        end = end == std::string::npos ? console.size() : end + 1;
        const std::string line = console.substr(start, end - start);
        if (line.find(" lines total") == std::string::npos) kept += line;
        start = end;
    }
    return kept;
}

// The chain hands a stage's output storage on once its last reader has run; a stage or a
// side-input receiver that read an image after that would change the files (or fail on the
// missing storage). In process, every stage on: the same files and console with the early
// release off and on. The calibration firmware carries its results from run to run in a
// process (its console says how far it moved), so a first run sets that state, and the two
// runs compared start from the same one; the logging summaries count on over the runs.
TEST(WholeRun, EveryStageOnGivesTheSameFilesWhetherImagesGoEarlyOrNot) {
    std::vector<std::string> kept;
    std::string keptConsole;
    const bool runs[] = {true, false, true};  // settling run, kept to the end, let go early
    for (size_t run = 0; run < 3; ++run) {
        const bool early = runs[run];
        SCOPED_TRACE(early ? "images let go early" : "images kept to the frame's end");
        ScratchDir scratch;
        writeNoisyRaw("noisy0.raw", 320, 240, 11);
        writeNoisyRaw("noisy1.raw", 320, 240, 12);
        writeFile("run.ini", kEveryStageConfig);
        setEarlyImageRelease(early);
        const char* const argv[] = {"pipeline_sim", "-pf", "run.ini"};
        ::testing::internal::CaptureStdout();
        const int status = runSimulator(3, argv);
        const std::string console = withoutLogSummaries(::testing::internal::GetCapturedStdout());
        setEarlyImageRelease(true);
        ASSERT_EQ(status, 0) << console;
        std::vector<std::string> contents;
        for (const char* name : kEveryStageFiles) {
            contents.push_back(readFile(name));
            EXPECT_FALSE(contents.back().empty()) << name;
        }
        if (run == 1) {
            kept = contents;
            keptConsole = console;
        }
        if (run < 2) continue;
        for (size_t i = 0; i < contents.size(); ++i)
            EXPECT_TRUE(contents[i] == kept[i]) << kEveryStageFiles[i] << " differs";
        const auto differ = std::mismatch(console.begin(), console.end(), keptConsole.begin(), keptConsole.end());
        EXPECT_TRUE(console == keptConsole)
            << "the console differs from character " << (differ.first - console.begin()) << ": \""
            << std::string(differ.first, console.end()).substr(0, 300) << "\" instead of \""
            << std::string(differ.second, keptConsole.end()).substr(0, 300) << "\"";
    }
}

}  // namespace
