// Demosaic filter: the green add of one pixel (demoire mix, purple weight, clip).
#include "isp_core/filt/src/v2/demosaic_passes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dmsc;

TEST(DemosaicGreenAdd, MixesDifferencesAndAddsGreen) {
    struct Case {
        std::string name;
        bool depurple;
        int32_t threshold, mode, satShrink;
        GreenAddInputs in;  // Gs, e, CAC R, CAC B, alt R, alt B, p, candidate R, candidate B
        Rgb expected;
    };
    const int32_t o = 4096;
    const Case cases[] = {
        {"differences only", false, 140, 3, 8, {1000, 0, o + 200, o - 1200, o, o, 0, o, o}, {1200, 1000, 0}},
        // ((100 * 128) + ((-50 * 24) >> 5) * 128) >> 8 = (12800 - 38 * 128) >> 8 = 31.
        {"half demoire weight", false, 140, 3, 8, {1000, 128, o + 100, o, o - 50, o, 0, o, o}, {1031, 1000, 1000}},
        // Saturation shrink above 32: (64 * -8) >> 5 = -16 at full weight.
        {"shrink above 32", false, 140, 3, 40, {1000, 256, o + 900, o, o + 64, o, 0, o, o}, {984, 1000, 1000}},
        // w = (145 - 140 + 8) * 16 = 208: (208 * -301 + 48 * 100) / 256 = -225.8, truncated to -225.
        {"purple ramp", true, 140, 1, 8, {1000, 0, o + 100, o + 50, o, o, 145, o - 301, o + 20}, {775, 1000, 1050}},
        {"purple full, both", true, 140, 3, 8, {1000, 0, o + 100, o + 50, o, o, 149, o - 301, o + 20},
         {699, 1000, 1020}},
        {"purple at D - 8", true, 140, 3, 8, {1000, 0, o + 100, o + 50, o, o, 132, o - 301, o + 20},
         {1100, 1000, 1050}},
        {"purple at D + 8", true, 140, 3, 8, {1000, 0, o + 100, o + 50, o, o, 148, o - 301, o + 20},
         {699, 1000, 1020}},
        // D - 8 below 0 compares as a large unsigned value: w stays 0 for every p.
        {"threshold below 8", true, 5, 3, 8, {1000, 0, o + 100, o + 50, o, o, 255, o - 301, o + 20},
         {1100, 1000, 1050}},
        {"blue mode only", true, 140, 2, 8, {1000, 0, o + 100, o + 50, o, o, 149, o - 301, o + 20},
         {1100, 1000, 1020}},
        {"clip high", false, 140, 3, 8, {4000, 0, o + 500, o + 95, o, o, 0, o, o}, {4095, 4000, 4095}},
    };
    for (const Case& c : cases) {
        FiltConfig config;
        config.depurpleEnable = c.depurple;
        config.depurpleThr = c.threshold;
        config.depurpleMode = c.mode;
        config.demoireSatShrink = c.satShrink;
        const Rgb rgb = greenAddPixel(config, c.in);
        EXPECT_EQ(rgb.red, c.expected.red) << c.name;
        EXPECT_EQ(rgb.green, c.expected.green) << c.name;
        EXPECT_EQ(rgb.blue, c.expected.blue) << c.name;
    }
}

}  // namespace
