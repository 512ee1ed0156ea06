// Block-matching chroma noise reduction kernel: the noise level, the weights, the blend,
// the displacement order, flat pictures, a level of 0, and the whole denoiser against a
// reference that sums every window and distance in full, as the filter is described, for
// 1, 2, 3 and 8 threads (samples and console lines).
#include "isp_core/common/parallel_rows.h"
#include "isp_core/cnr2/src/default/cnr2_kernel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace algmod::cnr2 {
namespace {

TEST(Cnr2Formulas, NoiseLevelOfTheWindowSums) {
    EXPECT_EQ(noiseLevel(8192 * 300, int64_t{8192} * 300 * 300), 0);  // flat
    // Half the window 0, half 100: mean 50, mean of squares 5000: 8 * sqrt(2500) = 400.
    EXPECT_EQ(noiseLevel(4096 * 100, int64_t{4096} * 10000), 400);
    // |mean^2 - mean of squares| = 2: 8 * 1.414 truncates to 11.
    EXPECT_EQ(noiseLevel(8192 * 10, int64_t{8192} * 102), 11);
    EXPECT_EQ(noiseLevel(0, int64_t{8192} * 2000000), 8192);  // limited
}

TEST(Cnr2Formulas, WeightsOfADistance) {
    EXPECT_EQ(rawWeight(0.0f, 16), 0.0f);
    EXPECT_EQ(rawWeight(1152.0f, 16), 1000.0f);  // 18432 / 18.432
    EXPECT_EQ(matchWeight(0.0f, 10000.0f), 1.0f);          // the zero displacement
    EXPECT_FLOAT_EQ(matchWeight(5000.0f, 10000.0f), 0.17677669f);  // 0.5^2.5
    EXPECT_EQ(matchWeight(20000.0f, 40000.0f), 0.0625f);  // 0.5^(40000 / 20000 + 2)
    EXPECT_EQ(matchWeight(10000.0f, 10000.0f), 0.0f);     // base 0
    EXPECT_EQ(matchWeight(12000.0f, 10000.0f), 0.0f);     // base below 0
    EXPECT_EQ(matchWeight(0.0f, 0.0f), 0.0f);             // level 0: 0 / 0
}

TEST(Cnr2Formulas, BlendByStrength) {
    struct Case {
        int32_t strength;
        uint16_t expected;  // original 100, filtered 200
    };
    const Case cases[] = {{128, 193},  // a = 8, b = 120: 24800 >> 7
                          {200, 193}, {64, 150}, {0, 100}, {-10, 100}};
    for (const Case& k : cases) {
        const uint16_t original[1] = {100};
        uint16_t filtered[1] = {200};
        blend(k.strength, original, filtered, 1);
        EXPECT_EQ(filtered[0], k.expected) << k.strength;
    }
}

TEST(Cnr2Formulas, DisplacementOrder) {
    EXPECT_EQ(offsetRow(0), -4);
    EXPECT_EQ(offsetColumn(0), -16);
    EXPECT_EQ(offsetColumn(1), -14);
    EXPECT_EQ(offsetRow(17), -3);
    EXPECT_EQ(offsetRow(76), 0);
    EXPECT_EQ(offsetColumn(76), 0);
    EXPECT_EQ(offsetRow(152), 4);
    EXPECT_EQ(offsetColumn(152), 16);
}

// The console text a run writes, read back from a temporary file.
struct Console {
    std::FILE* file = std::tmpfile();
    ~Console() {
        if (file != nullptr) std::fclose(file);
    }
    std::string text() {
        std::fflush(file);
        std::rewind(file);
        std::string out;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
        return out;
    }
};

// Progress lines, then per block the level and, when no displacement matched, the notice.
std::string expectedConsole(int blocks, const std::string& level, bool matched) {
    std::string text = "\nCNR2 Smooth Start!\n\nCNR2 Smooth Done!\n";
    for (int b = 0; b < blocks; ++b) {
        text += "max value:" + level + "\n";
        if (!matched) text += "No matching block!!!\n";
    }
    return text;
}

// Every 10-bit value: the average of a flat block is exactly the flat value only when the
// weighted sum is formed in double (in single precision 175 came back as 174).
TEST(Cnr2Denoise, FlatPicturesKeepTheirValue) {
    for (int value = 0; value < 1024; ++value) {
        const uint16_t flat = static_cast<uint16_t>(value);
        const int width = 13, height = 7;
        std::vector<uint16_t> in(static_cast<size_t>(width) * height * 3, flat), out(in.size());
        Console console;
        denoise(Params{}, in.data(), out.data(), width, height, console.file);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], flat) << "flat " << flat << " value " << i;
        EXPECT_EQ(console.text(), expectedConsole(2 * 2, "10000.000000", true));  // centres x 4, 12; y 2, 6
    }
}

TEST(Cnr2Denoise, LevelZeroMatchesNoBlockAndKeepsEverySample) {
    const int width = 21, height = 10;  // centres x 4, 12, 20; y 2, 6
    std::vector<uint16_t> in(static_cast<size_t>(width) * height * 3), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>((i * 7919) % 1024);
    Params p;
    p.maxNoiseLevel = 0;
    Console console;
    denoise(p, in.data(), out.data(), width, height, console.file);
    EXPECT_EQ(out, in);
    EXPECT_EQ(console.text(), expectedConsole(3 * 2, "0.000000", false));
}

// ---- Reference: every sum in full, straight from the description ----

struct Picture {
    int width, height;
    std::vector<uint16_t> values;
    int at(int x, int y, int ch) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[(static_cast<size_t>(y) * width + x) * 3 + ch];
    }
};

int referenceNoise(const Picture& pic, int x, int y) {
    int64_t sumY = 0, sumY2 = 0;
    for (int r = y - 32; r < y + 32; ++r)
        for (int c = x - 64; c < x + 64; ++c) {
            const int64_t l = (4 * pic.at(c, r, 0) + 10 * pic.at(c, r, 1) + 2 * pic.at(c, r, 2)) >> 4;
            sumY += l;
            sumY2 += l * l;
        }
    const int64_t m = sumY >> 13, m2 = sumY2 >> 13;
    return static_cast<int>(std::min(std::trunc(8.0 * std::sqrt(static_cast<double>(std::llabs(m * m - m2)))), 8192.0));
}

std::vector<uint16_t> referenceDenoise(const Params& p, const Picture& pic) {
    const int w = pic.width, h = pic.height;
    std::vector<uint16_t> k = pic.values;
    const float level = static_cast<float>(p.maxNoiseLevel);
    for (int y = 2; y < h; y += 4)
        for (int x = 4; x < w; x += 8) {
            float weight[153];
            float total = 0.0f;
            int n = 0;
            for (int di = -4; di <= 4; ++di)
                for (int dj = -16; dj <= 16; dj += 2) {
                    float d = 0.0f;
                    for (int sr = 0; sr < 2; ++sr)
                        for (int sc = 0; sc < 4; ++sc) {
                            float s = 0.0f;
                            for (int r = 0; r < 4; ++r)
                                for (int c = 0; c < 4; ++c) {
                                    const int px = std::clamp(x - 8 + 4 * sc + c, 0, w - 1);
                                    const int py = std::clamp(y - 4 + 4 * sr + r, 0, h - 1);
                                    s += 0.25f * static_cast<float>(pic.at(px, py, 0) - pic.at(px + dj, py + di, 0)) +
                                         0.5f * static_cast<float>(pic.at(px, py, 1) - pic.at(px + dj, py + di, 1)) +
                                         0.25f * static_cast<float>(pic.at(px, py, 2) - pic.at(px + dj, py + di, 2));
                                }
                            d += s * s / 256.0f;
                        }
                    const float raw = static_cast<float>(static_cast<double>(d * 16.0f) / (16 * 384 * 0.003));
                    const float base = (level - raw) / level;
                    weight[n] = base > 0.0f ? std::pow(base, level / 20000.0f + 2.0f) : 0.0f;
                    total += weight[n++];
                }
            if (total <= 0.001) continue;
            for (float& wk : weight) wk /= total;
            const bool noisy = referenceNoise(pic, x, y) / 8 > 0;
            for (int r = y - 2; r <= y + 1; ++r)
                for (int c = x - 4; c <= x + 3; ++c) {
                    const int px = std::min(c, w - 1), py = std::min(r, h - 1);
                    for (int ch = 0; ch < 3; ++ch) {
                        double a = 0.0;
                        int m = 0;
                        for (int di = -4; di <= 4; ++di)
                            for (int dj = -16; dj <= 16; dj += 2)
                                a += static_cast<double>(weight[m++]) * pic.at(px + dj, py + di, ch);
                        const int v = noisy ? static_cast<int>(a + 0.5) : std::min(static_cast<int>(a), 1023);
                        k[(static_cast<size_t>(py) * w + px) * 3 + ch] = static_cast<uint16_t>(v);
                    }
                }
        }
    const int a = std::max(128 - p.strength, 8), b = 128 - a;
    for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint16_t>((a * pic.values[i] + b * k[i]) >> 7);
    return k;
}

// A gentle slope with noise, and a step in the right half, 10-bit: near the slope many
// displacements match, across the step none.
Picture testPicture(int width, int height, unsigned seed, int noise) {
    Picture pic{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                seed = seed * 1664525u + 1013904223u;
                const int base = 300 + 100 * ch + x / 4 + y / 3 + (x > 3 * width / 4 ? 250 : 0);
                const int value = base + static_cast<int>((seed >> 16) % static_cast<unsigned>(2 * noise + 1)) - noise;
                pic.values[(static_cast<size_t>(y) * width + x) * 3 + ch] =
                    static_cast<uint16_t>(std::clamp(value, 0, 1023));
            }
    return pic;
}

TEST(Cnr2Denoise, MatchesTheFullSumReference) {
    struct Case {
        int width, height;
        int noise;
        Params params;
    };
    const Case cases[] = {
        {1, 1, 20, {128, 16, 10000}},    // no block at all
        {8, 4, 30, {128, 16, 10000}},    // a single block, the picture exactly
        {13, 7, 20, {128, 16, 10000}},   // width mod 8 = 5: a block reaches past the right edge
        {20, 6, 40, {100, 16, 10000}},   // width mod 8 = 4, height mod 4 = 2: edges in no block
        {5, 3, 8, {128, 16, 3000}},      // one block, every position clamped
        {60, 20, 60, {90, 16, 10000}},   // blocks whose displaced windows lie inside
        {61, 22, 2, {128, 16, 40000}},   // faint noise: N / 8 may be 0
        {33, 11, 0, {128, 16, 10000}},   // no noise at all: smooth ramps
        {97, 29, 300, {128, 16, 10000}}, // many blocks inside, strong noise: distances far apart
        {83, 18, 15, {64, 16, 20000}},   // inside and edge blocks side by side in every row
    };
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& k : cases) {
        const Picture pic = testPicture(k.width, k.height, 77u * k.width + k.height, k.noise);
        const std::vector<uint16_t> expected = referenceDenoise(k.params, pic);
        std::string firstConsole;
        // Block rows run in parallel: the same samples and console lines for any team.
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint16_t> got(pic.values.size());
            Console console;
            denoise(k.params, pic.values.data(), got.data(), k.width, k.height, console.file);
            size_t mismatches = 0, first = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != expected[i] && mismatches++ == 0) first = i;
            EXPECT_EQ(mismatches, 0u) << k.width << "x" << k.height << ", " << threads << " threads: first at pixel "
                                      << first / 3 % k.width << "," << first / 3 / k.width << " channel " << first % 3
                                      << ": " << got[first] << " vs " << expected[first];
            if (threads == 1) firstConsole = console.text();
            EXPECT_EQ(console.text(), firstConsole) << k.width << "x" << k.height << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

TEST(Cnr2Denoise, BlockCentreNoiseMatchesTheFullWindow) {
    for (auto size : {std::make_pair(5, 3), std::make_pair(70, 45), std::make_pair(140, 70)}) {
        const Picture pic = testPicture(size.first, size.second, 5u, 50);
        const std::vector<int32_t> noise = blockCentreNoise(pic.values.data(), size.first, size.second);
        size_t n = 0;
        for (int y = 2; y < size.second; y += 4)
            for (int x = 4; x < size.first; x += 8) {
                ASSERT_LT(n, noise.size());
                EXPECT_EQ(noise[n++], referenceNoise(pic, x, y)) << size.first << "x" << size.second << " at " << x
                                                                 << "," << y;
            }
        EXPECT_EQ(n, noise.size());
    }
}

}  // namespace
}  // namespace algmod::cnr2
