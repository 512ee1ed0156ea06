// The real-sensor template (examples/real_sensor.ini) develops a 12-bit RGGB raw whose sensor
// matches the template's own numbers: black level 128, a red response of 1/2 and a blue
// response of 1/1.6 of green's. The template then gives black blacks, neutral greys and a
// gamma-2.2 tone scale; every key it sets is one the program reads, but for the other
// program's tone mapping section, which each program names in its one warning; and it
// leaves either program's tone mapping off, so a second frame develops as the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"
#include "bmp_test_support.h"

namespace {

using driver_test::readFile;
using driver_test::replaceOnce;
using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBlackRows = 60;      // the top rows see black; below, a grey ramp from left to right
constexpr int kBlackLevel = 128;    // 12-bit
constexpr double kResponse[4] = {1 / 2.0, 1.0, 1.0, 1 / 1.6};  // R, Gr, Gb, B of an RGGB mosaic

std::string rampRaw() {
    std::string bytes;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double light = y < kBlackRows ? 0.0 : static_cast<double>(x) / (kWidth - 1);
            const double response = kResponse[(y % 2) * 2 + x % 2];
            const int v = static_cast<int>(kBlackLevel + light * response * (4095 - kBlackLevel) + 0.5);
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    }
    return bytes;
}

// The template at the test's frame size, with `frames` frames.
std::string templateConfig(int frames) {
    std::string config = readFile(PIPELINE_SOURCE_DIR "/examples/real_sensor.ini");
    EXPECT_TRUE(replaceOnce(config, "\nwidth = 4000\n", "\nwidth = 640\n")) << config;
    EXPECT_TRUE(replaceOnce(config, "\nheight = 3000\n", "\nheight = 480\n")) << config;
    EXPECT_TRUE(replaceOnce(config, "\nframes = 1\n", "\nframes = " + std::to_string(frames) + "\n")) << config;
    EXPECT_NE(config.find("\nfilename = shot.raw\n"), std::string::npos) << "a series: frame 0 reads shot0.raw";
    return config;
}

// How many times `text` holds `part`.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Every warning of the run names the other program's section (a warning line, then the
// frame summary quoting the first warning).
void expectOnlyTheOtherProgramsSectionNamed(const driver_test::ProgramRun& run, const std::string& named) {
    EXPECT_EQ(occurrences(run.output, "warning:"), occurrences(run.output, "warning: " + named)) << run.output;
    EXPECT_NE(run.output.find("warning: " + named), std::string::npos) << run.output;
}

TEST(RealSensorTemplate, DevelopsAMatchingRawWithBlackBlacksNeutralGreysAndGamma) {
    ScratchDir scratch;
    writeFile("real_sensor.ini", templateConfig(1));
    writeFile("shot0.raw", rampRaw());

    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "real_sensor.ini"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    expectOnlyTheOtherProgramsSectionNamed(run, "real_sensor.ini:91: [WDR3] is read only by pipeline_sim_v1");
    EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    const std::string bmp = readFile("shot_frame0_out0001.bmp");
    ASSERT_TRUE(bmp_test::holdsPicture(bmp, kWidth, kHeight));
    const auto px = [&](int x, int y, int c) { return static_cast<int>(bmp_test::pixel(bmp, kWidth, kHeight, x, y, c)); };

    // Black: the black level in 20-bit units takes the whole 128 away.
    for (int x : {8, kWidth / 2, kWidth - 9})
        for (int c = 0; c < 3; ++c) EXPECT_LE(px(x, kBlackRows / 2, c), 2) << "x " << x << " channel " << c;

    // Along the ramp: neutral (the gains undo the responses, the matrix rows add up to 1)
    // and about 255 x light^(1/2.2) (the black level leaves 3% less range).
    for (int x = 16; x < kWidth - 16; x += 48) {
        SCOPED_TRACE(x);
        const int y = (kBlackRows + kHeight) / 2;
        const int g = px(x, y, 1);
        EXPECT_LE(std::abs(px(x, y, 2) - g), 3) << "red";
        EXPECT_LE(std::abs(px(x, y, 0) - g), 3) << "blue";
        const double light = static_cast<double>(x) / (kWidth - 1);
        EXPECT_NEAR(g, 255.0 * std::pow(light, 1 / 2.2), 8.0);
    }
}

// Neither program's tone mapping is left on: the same raw twice gives the same picture
// twice (a tone mapping that is on lifts the second frame from the first one's statistics).
TEST(RealSensorTemplate, LeavesEitherProgramsToneMappingOff) {
    const struct {
        const char* program;
        const char* otherSection;  // the warning naming the other program's section
    } rows[] = {
        {PIPELINE_SIM_BINARY, "real_sensor.ini:91: [WDR3] is read only by pipeline_sim_v1"},
        {PIPELINE_SIM_V1_BINARY, "real_sensor.ini:86: [WDR4] is read only by pipeline_sim"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        ScratchDir scratch;
        writeFile("real_sensor.ini", templateConfig(2));
        writeFile("shot0.raw", rampRaw());
        writeFile("shot1.raw", rampRaw());
        const driver_test::ProgramRun run = runProgram(row.program, {"-pf", "real_sensor.ini"});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        expectOnlyTheOtherProgramsSectionNamed(run, row.otherSection);
        const std::string first = readFile("shot_frame0_out0001.bmp");
        ASSERT_TRUE(bmp_test::holdsPicture(first, kWidth, kHeight));
        EXPECT_TRUE(readFile("shot_frame1_out0001.bmp") == first) << "frame 1 develops as frame 0";
    }
}

}  // namespace
