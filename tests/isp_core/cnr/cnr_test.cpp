// Chroma noise reduction "Cnr": threshold decode, specks on flat areas and on edges, the
// border, green and the 12-bit clip; the component filter against a sorted-median filter on
// random planes for 1, 2, 3 and 8 threads.
#include "isp_core/cnr/src/default/cnr.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "vpp_core/processing_module.h"

namespace {

using namespace algmod;

using Fill = std::function<int32_t(int plane, int x, int y)>;  // 16-bit R, G, B samples

struct CnrRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Cnr> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    CnrRun(int width, int height, uint32_t threshold, const Fill& fill, bool enable = true) {
        storeRegister(*record, reg::ISP_CTRL, enable ? 1 << 17 : 0);
        storeRegister(*record, CNR_THRESHOLD_C1, static_cast<int32_t>(threshold));
        storeRegister(*record, CNR_THRESHOLD_C2, static_cast<int32_t>(threshold));
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, 16, 16)));
        input->ImageNumber = 1;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) *input->getPlane(p)->getPixel(x, y) = fill(p, x, y);
        stage = std::make_unique<Isp64Cnr>("Cnr", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
};

constexpr int R = 0, G = 1, B = 2;

TEST(Cnr, ThresholdsAreFifteenBitFields) {
    auto record = makeResetRegisterRecord();
    storeRegister(*record, reg::ISP_CTRL, 1 << 17);
    storeRegister(*record, CNR_THRESHOLD_C1, 0x1ABCD);
    storeRegister(*record, CNR_THRESHOLD_C2, 6553);
    Isp64Cnr stage("Cnr", record.get());
    stage.configure();
    EXPECT_EQ(stage.config().cnr_enable, 1);
    EXPECT_EQ(stage.config().cnr_threshold_c1, 0x2BCD);
    EXPECT_EQ(stage.config().cnr_threshold_c2, 6553);
}

TEST(Cnr, SpeckOnAFlatAreaTakesTheMedian) {
    // Grey 2000 with a red speck of 2800 at (3, 3) and a blue one of 1500 at (2, 4):
    // differences 4896 and 3596 among 4096; the neighbourhood is flat, the median 4096.
    auto fill = [](int p, int x, int y) {
        if (p == R && x == 3 && y == 3) return 2800 << 4;
        if (p == B && x == 2 && y == 4) return 1500 << 4;
        return (2000 << 4) + 9;  // low bits are cut by the 12-bit differences
    };
    for (uint32_t threshold : {1000u, 6553u}) {
        CnrRun run(7, 7, threshold, fill);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(run.out(R, x, y), 2000 << 4) << threshold << " at " << x << "," << y;
                EXPECT_EQ(run.out(B, x, y), 2000 << 4) << threshold << " at " << x << "," << y;
                EXPECT_EQ(run.out(G, x, y), (2000 << 4) + 9) << "green passes bit-exactly";
            }
    }
    // Threshold 0 never takes the median: the specks stay.
    CnrRun off(7, 7, 0, fill);
    EXPECT_EQ(off.out(R, 3, 3), 2800 << 4);
    EXPECT_EQ(off.out(B, 2, 4), 1500 << 4);
}

TEST(Cnr, SpeckOnAStrongColourEdgeStays) {
    // R 2000 left of column 4, 3600 from it on; a speck of 2800 at (3, 3): gh = 3 * 1024 -
    // 3 * 1424 = -1200, gv = 0 -> 1200 >= 1000 keeps it. The default threshold takes the
    // median (4096, the left side).
    auto fill = [](int p, int x, int y) {
        if (p != R) return 2000 << 4;
        if (x == 3 && y == 3) return 2800 << 4;
        return (x >= 4 ? 3600 : 2000) << 4;
    };
    EXPECT_EQ(CnrRun(8, 7, 1000, fill).out(R, 3, 3), 2800 << 4);
    EXPECT_EQ(CnrRun(8, 7, 6553, fill).out(R, 3, 3), 2000 << 4);
}

TEST(Cnr, BorderKeepsItsDifferenceAndValuesClip) {
    auto fill = [](int p, int x, int y) {
        if (x == 0 && y == 2) return p == R ? 2800 << 4 : 2000 << 4;   // speck on the border
        if (x == 2 && y == 0) return p == G ? 4095 << 4 : 0;           // R - G = -4095
        if (x == 4 && y == 0) return p == G ? 0 : 4095 << 4;           // R - G = +4095
        return 2000 << 4;
    };
    CnrRun run(6, 5, 6553, fill);
    EXPECT_EQ(run.out(R, 0, 2), 2800 << 4);
    EXPECT_EQ(run.out(R, 2, 0), 0);
    EXPECT_EQ(run.out(B, 4, 0), 4095 << 4);
}

TEST(Cnr, MedianPlusGreenClipsToTwelveBits) {
    // Neighbours R - G = +2000 and B - G = -2000 around a centre whose green is 4095
    // (red) or 0 (blue): the median difference plus that green leaves 0..4095.
    auto bright = [](int p, int x, int y) {
        if (x == 2 && y == 2) return p == B ? 0 : 4095 << 4;
        return (p == R ? 3000 : 1000) << 4;
    };
    EXPECT_EQ(CnrRun(5, 5, 6553, bright).out(R, 2, 2), 4095 << 4);  // 2000 + 4095
    auto dark = [](int p, int x, int y) {
        if (x == 2 && y == 2) return p == R ? 4095 << 4 : 0;
        return (p == B ? 1000 : 3000) << 4;
    };
    EXPECT_EQ(CnrRun(5, 5, 6553, dark).out(B, 2, 2), 0);  // -2000 + 0
}

TEST(Cnr, DisabledCopiesTheInput) {
    CnrRun run(4, 3, 6553, [](int p, int x, int y) { return p * 1000 + x * 10 + y; }, /*enable=*/false);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(run.out(p, x, y), p * 1000 + x * 10 + y);
}

// The component filter written out plainly: per-sample accessors and a sorted neighbourhood.
void naiveComponentFilter(const ImageComponent& d, ImageComponent& out, int32_t threshold) {
    const int width = d.getWidth(), height = d.getHeight();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int32_t centre = *d.getPixel(x, y);
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                *out.getPixel(x, y) = centre;
                continue;
            }
            int32_t n[9];
            for (int k = 0; k < 9; ++k) n[k] = *d.getPixel(x - 1 + k % 3, y - 1 + k / 3);
            const int32_t gh = (n[0] >> 2) + (n[3] >> 2) + (n[6] >> 2) - (n[2] >> 2) - (n[5] >> 2) - (n[8] >> 2);
            const int32_t gv = (n[0] >> 2) + (n[1] >> 2) + (n[2] >> 2) - (n[6] >> 2) - (n[7] >> 2) - (n[8] >> 2);
            std::sort(n, n + 9);
            *out.getPixel(x, y) = std::abs(gh) + std::abs(gv) < threshold ? n[4] : centre;
        }
}

TEST(CnrComponentFilter, RandomPlanesMatchTheNaiveFilterForAnyNumberOfThreads) {
    struct Case {
        int width, height;
        int32_t spread;     // differences 4096 +- spread: small spreads leave many flat spots and ties
        int32_t threshold;
    };
    const Case cases[] = {{1, 1, 100, 6553}, {2, 1, 100, 6553}, {1, 5, 100, 6553}, {3, 3, 8, 6553},
                          {4, 3, 3, 100},    {7, 5, 4095, 6553}, {33, 17, 40, 200},  {64, 48, 600, 1000},
                          {65, 31, 4095, 0}, {101, 67, 20, 32767}};
    uint32_t state = 2024;
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& c : cases) {
        ImageComponent d(c.width, c.height, 16, 1, 1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                state = state * 1664525u + 1013904223u;
                *d.getPixel(x, y) = 4096 + static_cast<int32_t>((state >> 8) % (2 * c.spread + 1)) - c.spread;
            }
        ImageComponent expected(c.width, c.height, 16, 1, 1);
        naiveComponentFilter(d, expected, c.threshold);
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            ImageComponent got(c.width, c.height, 16, 1, 1);
            cnrComponentFilter(d, got, c.threshold);
            int differences = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (*got.getPixel(x, y) != *expected.getPixel(x, y) && differences++ == 0)
                        ADD_FAILURE() << c.width << "x" << c.height << ", " << threads << " threads: first difference at "
                                      << x << "," << y << ": " << *got.getPixel(x, y) << " instead of "
                                      << *expected.getPixel(x, y);
            EXPECT_EQ(differences, 0) << c.width << "x" << c.height << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
