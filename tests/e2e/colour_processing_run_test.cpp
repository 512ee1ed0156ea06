// Whole runs of pipeline_sim with [CPROC] on: each key does to the 8-bit YCbCr picture
// what the configuration reference says. contrast multiplies luma about 0, bright is then
// added, saturation multiplies the chroma pair about neutral, hue turns it by an angle in
// degrees. Read from the YUV video of a flat frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::readFile;
using driver_test::writeFile;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A headerless 12-bit RGGB mosaic: `red` on the red sites, `other` on the rest.
void writeMosaic(const std::string& name, uint16_t red, uint16_t other) {
    std::string bytes;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint16_t value = (x % 2 == 0 && y % 2 == 0) ? red : other;
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>(value >> 8));
        }
    }
    writeFile(name, bytes);
}

struct Ycc {
    int y, cb, cr;
};

// The centre sample of the one 4:2:0 frame of the run's video with `cproc` as the
// [CPROC] keys. The Bayer tone mapping is off so the levels are those of the gamma.
Ycc centreOfRun(const std::string& cproc) {
    writeFile("run.ini", "[read]\noutputname = out\nwidth = 64\nheight = 48\ndump_yuv_video = 1\n"
                         "yuv_video_filename = out.yuv\n[HDR0]\nfilename = in.raw\nbit = 12\n[WDR4]\nWDR4_enable = 0\n"
                         "[CPROC]\ncproc_enable = 1\n" +
                             cproc);
    const driver_test::ProgramRun run = driver_test::runProgram(PIPELINE_SIM_BINARY, {"-pf", "run.ini"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string yuv = readFile("out.yuv");
    const size_t lumaBytes = size_t{kWidth} * kHeight;
    const size_t chromaBytes = lumaBytes / 4;
    if (yuv.size() != lumaBytes + 2 * chromaBytes) {
        ADD_FAILURE() << "out.yuv holds " << yuv.size() << " bytes\n" << run.output;
        return {};
    }
    const size_t chromaAt = (kHeight / 4) * (kWidth / 2) + kWidth / 4;
    return {static_cast<uint8_t>(yuv[(kHeight / 2) * kWidth + kWidth / 2]),
            static_cast<uint8_t>(yuv[lumaBytes + chromaAt]), static_cast<uint8_t>(yuv[lumaBytes + chromaBytes + chromaAt])};
}

// A flat 12-bit 3000 reaches colour processing as 10-bit luma 749 (the default gamma);
// luma = ((749 * contrast code + 256) >> 9) + bright, the code being contrast x 128.
TEST(ColourProcessingRun, ContrastIsALumaGainAboutZeroAndBrightAnOffsetAfterIt) {
    driver_test::ScratchDir scratch;
    writeMosaic("in0.raw", 3000, 3000);
    const struct {
        const char* keys;
        int luma;
    } rows[] = {
        {"", 187},
        {"contrast = 0.5\n", 94},                // half the mean, not halfway to mid-grey (157)
        {"contrast = 1.5\n", 255},               // 281 saturates at 255
        {"contrast = 0.75\n", (749 * 96 + 256) >> 9},
        {"bright = 20\n", 207},
        {"contrast = 0.5\nbright = -30\n", 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const Ycc centre = centreOfRun(row.keys);
        EXPECT_EQ(centre.y, row.luma);
        EXPECT_EQ(centre.cb, 128);  // a grey stays grey
        EXPECT_EQ(centre.cr, 128);
    }
}

// A reddish flat field: saturation scales (Cb - 128, Cr - 128), hue turns it by about the
// angle given (a positive angle from Cr toward Cb) and leaves luma alone.
TEST(ColourProcessingRun, SaturationScalesChromaAboutNeutralAndHueTurnsItInDegrees) {
    driver_test::ScratchDir scratch;
    writeMosaic("in0.raw", 3000, 1000);
    const Ycc plain = centreOfRun("");
    const double cb = plain.cb - 128.0;
    const double cr = plain.cr - 128.0;
    ASSERT_GT(std::hypot(cb, cr), 30.0) << plain.cb << " " << plain.cr;  // a clear colour to scale and turn

    const Ycc half = centreOfRun("saturation = 0.5\n");
    EXPECT_EQ(half.y, plain.y);
    EXPECT_NEAR(half.cb - 128.0, cb / 2, 1.0);
    EXPECT_NEAR(half.cr - 128.0, cr / 2, 1.0);
    const Ycc none = centreOfRun("saturation = 0\n");
    EXPECT_EQ(none.cb, 128);
    EXPECT_EQ(none.cr, 128);

    for (const double degrees : {60.0, -45.0}) {
        SCOPED_TRACE(degrees);
        const Ycc turned = centreOfRun("hue = " + std::to_string(degrees) + "\n");
        EXPECT_EQ(turned.y, plain.y);
        const double before = std::atan2(cr, cb) * 180.0 / M_PI;
        const double after = std::atan2(turned.cr - 128.0, turned.cb - 128.0) * 180.0 / M_PI;
        EXPECT_NEAR(before - after, degrees, 3.0);
        EXPECT_NEAR(std::hypot(turned.cb - 128.0, turned.cr - 128.0), std::hypot(cb, cr), 2.0);
    }
}

}  // namespace
