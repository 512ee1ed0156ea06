// Defect-pixel frame walk: random frames with clusters of hot pixels against the walk written
// out pixel by pixel in raster order, for 1, 2, 3 and 8 threads, in Bayer and grayscale mode,
// with a bad-pixel table.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/shared/register_file.h"
#include "dpcc_test_support.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/dpcc/src/default/dpcc_frame.h"
#include "isp_core/dpcc/src/default/dpcc_registers.h"

namespace algmod::dpcc {
namespace {

// The walk in raster order with every window position looked up on its own.
void naiveCorrectFrame(const Settings& s, const BadPixelTable& table, WorkPlanes& planes) {
    const int w = planes.width, h = planes.height;
    auto index = [](int i, int d, int n) {
        int j = i + d;
        if (j >= 0 && j < n) return j;
        j = (d == 2 || d == -2) ? i : (d == -1 ? i + 1 : i - 1);
        return j >= 0 && j < n ? j : -1;
    };
    int next = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Window window;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int row = index(y, dy, h), column = index(x, dx, w);
                    const bool even = ((x + y) & 1) == 0;
                    const bool evenColumns = (even && s.bayerPattern >= 2) || (!even && s.bayerPattern <= 1);
                    const bool aboveCorrected = evenColumns ? (dx == -2 || dx == 0 || dx == 2) : (dx == -1 || dx == 1);
                    const bool corrected = (dy == -2 && y >= 2) || (s.grayscale && dy == -1 && y >= 1 && aboveCorrected);
                    if (row < 0 || column < 0) continue;
                    window.at(dx, dy) = (corrected ? planes.corrected : planes.original)[static_cast<size_t>(row) * w + column];
                }
            const int position = ((((y & 1) << 1) | (x & 1)) ^ s.bayerPattern) & 3;
            const bool hit = s.tableCorrection && next < table.count &&
                             static_cast<uint32_t>(table.entries[next]) == ((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
            if (hit) ++next;
            const PixelClass c = s.grayscale ? PixelClass::Grayscale
                                             : (position == 1 || position == 2 ? PixelClass::Green : PixelClass::RedBlue);
            const PixelVerdict verdict = judgePixel(s, c, window, hit, {x, y, position}, nullptr);
            if (verdict.stage1 || hit) planes.corrected[static_cast<size_t>(y) * w + x] = verdict.value;
        }
}

TEST(DpccFrame, RandomFramesMatchTheRasterWalkForAnyNumberOfThreads) {
    struct Case {
        int width, height;
        uint32_t mode;  // 5 Bayer, 7 grayscale
        int pattern;
        bool table;
    };
    // Hot pixels in pairs of rows: many pixels meet a correction above them and are judged again.
    const Case cases[] = {{1, 1, 5, 0, false},    {2, 3, 7, 1, false},   {5, 4, 5, 2, true},
                          {129, 6, 5, 3, true},   {130, 9, 7, 0, true},  {300, 40, 5, 1, true},
                          {300, 40, 7, 2, false}, {517, 23, 7, 3, true}, {1000, 12, 5, 0, true}};
    uint32_t state = 31;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                                 std::to_string(c.mode) + " pattern " + std::to_string(c.pattern);
        auto record = makeResetRegisterRecord();
        dpcc_test::programDriverValues(*record, c.mode);
        if (c.table) storeRegister(*record, 0x295C, 0x2);
        Config config;
        decodeRegisters(*record, c.pattern, config);
        const Settings settings = deriveSettings(config);
        // Hot and cold pixels, often side by side and in pairs of rows, on a noisy ramp.
        WorkPlanes input;
        input.resize(c.width, c.height + 2);
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t r = next();
                const int32_t v = 0x600 + 3 * x + 5 * y + static_cast<int32_t>(r % 64);
                input.original[static_cast<size_t>(y) * c.width + x] = r % 9 == 0 ? 0xFF0 : (r % 13 == 0 ? 0x010 : v & 0xFFF);
            }
        input.corrected = input.original;
        // Table entries in raster order, one out of order part way, which stops the walk there.
        std::vector<int32_t> entries;
        for (int y = 0; y < c.height; y += 2)
            for (int x = y % 5; x < c.width; x += 7) entries.push_back((y << 16) | x);
        if (entries.size() > 6) entries[entries.size() * 3 / 4] = entries[1];
        const BadPixelTable table{entries.data(), static_cast<int>(entries.size())};

        WorkPlanes expected = input;
        naiveCorrectFrame(settings, table, expected);
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            WorkPlanes got = input;
            correctFrame(settings, table, got, nullptr);
            size_t differences = 0, first = 0;
            for (size_t i = 0; i < got.corrected.size(); ++i)
                if (got.corrected[i] != expected.corrected[i] && differences++ == 0) first = i;
            EXPECT_EQ(differences, 0u) << name << ", " << threads << " threads: first at (" << first % c.width << ","
                                       << first / c.width << ")";
        }
        // Not a trivial frame: pixels were corrected.
        if (c.width * c.height >= 100) {
            EXPECT_NE(expected.corrected, input.corrected) << name;
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
}  // namespace algmod::dpcc
