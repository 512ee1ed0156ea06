// Green equilibration: the phase-keeping border, flat fields in every Bayer pattern, a hot
// green, and the cases that leave the plane alone.
#include "isp_core/awb_gain/src/default/green_equilibration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "isp_core/common/bayer.h"

namespace {

using namespace algmod::awbgain;

TEST(GreenEquilibration, BorderRepeatsTwoRowsOrColumnsOnEachSide) {
    const struct {
        int size;
        std::vector<int> sources;  // extended index 0 .. size + 7
    } cases[] = {
        {4, {0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3}},
        {5, {0, 1, 0, 1, 0, 1, 2, 3, 4, 4, 3, 4, 3}},  // odd: the phase is not kept below
        {2, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // one row: nothing else to repeat
    };
    for (const auto& c : cases)
        for (int i = 0; i < c.size + 8; ++i) EXPECT_EQ(extendedSource(i, c.size), c.sources[i]) << c.size << " " << i;
}

TEST(GreenEquilibration, ExtendPlaneCopiesTheMappedSamples) {
    ImageComponent plane(3, 2, 20, 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *plane.getPixel(x, y) = 10 * y + x;
    const std::vector<int32_t> extended = extendPlane(plane);
    ASSERT_EQ(extended.size(), 11u * 10u);
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(extended[i * 11 + k], 10 * extendedSource(i, 2) + extendedSource(k, 3)) << i << "," << k;
}

// Runs the equilibration on an image as the stage does: extend, equalise, take the interior.
struct Field {
    int width, height, pattern;
    std::vector<int32_t> samples;

    Field(int w, int h, int p, const std::function<int32_t(int, int)>& sample) : width(w), height(h), pattern(p) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) samples.push_back(sample(x, y));
    }
    int32_t at(int x, int y) const { return samples[y * width + x]; }
    std::vector<int32_t> equalise(float threshold, int bits = 20) const {
        ImageComponent plane(width, height, bits, 1, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) *plane.getPixel(x, y) = at(x, y);
        const std::vector<int32_t> extended = extendPlane(plane);
        std::vector<int32_t> result(extended.size());
        greenEquilibrate(extended.data(), result.data(), width + 8, height + 8, bits, pattern, threshold);
        std::vector<int32_t> interior;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) interior.push_back(result[(y + 4) * (width + 8) + x + 4]);
        return interior;
    }
};

// GR 1000, GB 1010, R and B different per sample.
int32_t twoGreens(int pattern, int x, int y) {
    switch (bayer::colourAt(pattern, x, y)) {
        case bayer::kGreenRed: return 1000;
        case bayer::kGreenBlue: return 1010;
        default: return 3000 + 37 * x + 101 * y;
    }
}

TEST(GreenEquilibration, FlatFieldGreensMeetHalfwayInEveryPattern) {
    for (int pattern = 0; pattern < 4; ++pattern) {
        const Field field(10, 8, pattern, [&](int x, int y) { return twoGreens(pattern, x, y); });
        const std::vector<int32_t> out = field.equalise(0.5f);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                const int colour = bayer::colourAt(pattern, x, y);
                const bool green = colour == bayer::kGreenRed || colour == bayer::kGreenBlue;
                // The greens of the last two columns are never visited.
                const int32_t expected = green && x < 8 ? 1005 : field.at(x, y);
                EXPECT_EQ(out[y * 10 + x], expected) << "pattern " << pattern << " (" << x << "," << y << ")";
            }
    }
}

TEST(GreenEquilibration, PlanesLeftAlone) {
    const struct {
        const char* name;
        int pattern;
        float threshold;
        std::function<int32_t(int, int)> sample;
    } cases[] = {
        {"equal greens", 1, 0.5f, [](int x, int y) { return bayer::colourAt(1, x, y) % 3 == 0 ? 7 * x * y : 500; }},
        {"threshold 0", 2, 0.0f, [](int x, int y) { return twoGreens(2, x, y); }},
        {"two columns: nothing visited", 0, 0.5f, [](int x, int y) { return twoGreens(0, x, y); }},
    };
    for (const auto& c : cases) {
        const int width = std::string(c.name) == "two columns: nothing visited" ? 2 : 9;
        const Field field(width, 7, c.pattern, c.sample);
        EXPECT_EQ(field.equalise(c.threshold), field.samples) << c.name;
    }
}

TEST(GreenEquilibration, HotGreenIsPulledHalfwayAndItsNeighboursSeeNoFlatArea) {
    // Pattern 0: GR at odd columns of even rows. A hot GR of 3000 at (7, 6) in a 16 x 14 field.
    const Field field(16, 14, 0, [](int x, int y) { return x == 7 && y == 6 ? 3000 : twoGreens(0, x, y); });
    const std::vector<int32_t> out = field.equalise(0.5f);
    auto outAt = [&](int x, int y) { return out[y * 16 + x]; };
    // Every diagonal estimate is (3000 - 1000) / 2 + 1010 = 2010; (2010 + 3000) / 2.
    EXPECT_EQ(outAt(7, 6), 2505);
    // Diagonal neighbours (GB): the other greens spread by 1000 > |1500 - 1010| x 2.
    for (const auto& d : {std::pair<int, int>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) EXPECT_EQ(outAt(7 + d.first, 6 + d.second), 1010);
    // Same greens two steps away: their own spread is 1000 as well.
    for (const auto& d : {std::pair<int, int>{-2, 0}, {2, 0}, {0, -2}, {0, 2}}) EXPECT_EQ(outAt(7 + d.first, 6 + d.second), 1000);
    // Greens beyond the 7 x 7 window of the hot sample see a flat field.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const int colour = bayer::colourAt(0, x, y);
            const bool green = colour == bayer::kGreenRed || colour == bayer::kGreenBlue;
            if (green && (std::abs(x - 7) > 3 || std::abs(y - 6) > 3)) {
                EXPECT_EQ(outAt(x, y), 1005) << x << "," << y;
            }
        }
}

TEST(GreenEquilibration, AGreenFarBelowItsEstimateStaysPut) {
    // GR 100, GB 1000, thr 0.5: a GR's estimate is 1000, and (1000 + 100) x 0.5 = 550 does not
    // exceed 1000 - 100, so it keeps 100; a GB moves to (100 + 1000) x 0.5 = 550.
    const Field field(10, 8, 3, [](int x, int y) {
        const int colour = bayer::colourAt(3, x, y);
        return colour == bayer::kGreenRed ? 100 : colour == bayer::kGreenBlue ? 1000 : 9;
    });
    const std::vector<int32_t> out = field.equalise(0.5f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int colour = bayer::colourAt(3, x, y);
            const int32_t expected = colour == bayer::kGreenBlue ? 550 : field.at(x, y);
            EXPECT_EQ(out[y * 10 + x], expected) << x << "," << y;
        }
}

TEST(GreenEquilibration, ThresholdScalesTheMeanDifferenceByFour) {
    // The hot GR of 3000 again, threshold 1: a same green two steps away now sees
    // |1010 - 1500| x 4 = 1960 > its spread of 1000 and moves to (1010 + 1000) / 2.
    const Field field(16, 14, 0, [](int x, int y) { return x == 7 && y == 6 ? 3000 : twoGreens(0, x, y); });
    const std::vector<int32_t> out = field.equalise(1.0f);
    for (const auto& d : {std::pair<int, int>{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
        EXPECT_EQ(out[(6 + d.second) * 16 + 7 + d.first], 1005) << d.first << "," << d.second;
}

}  // namespace
