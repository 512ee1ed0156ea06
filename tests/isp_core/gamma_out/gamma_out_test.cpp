// Output gamma "Gamma_Out": the worked values of the linear curve, the segment bounds, the
// last point's 1024 rule, the planes and the disabled copy.
#include "isp_core/gamma_out/src/default/gamma_out.h"

#include <gtest/gtest.h>

#include <memory>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "vpp_core/processing_module.h"

namespace {

using namespace algmod;

// The curve of gamma_value 1: 1023 * x_k / 4096 + 0.5, truncated, at the segment starts.
constexpr int32_t kLinear[17] = {0, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 384, 512, 639, 767, 895, 1023};

// Seventeen points bound sixteen segments. The last point is 1023, so each test on this curve also
// goes through the rule that reads it as 1024.
GammaOutConfig linear() {
    GammaOutConfig c;
    c.gamma_out_enable = 1;
    for (int k = 0; k < 17; ++k) c.y[k] = kLinear[k];
    return c;
}

TEST(GammaOut, CurveWorkedValues) {
    struct Case {
        int32_t x;  // 12-bit input
        int32_t y;  // 10-bit output
    };
    // 3000 lies 440 into the segment that starts at 2560, between 639 and 767: (128 * 440) >> 4 >>
    // 3 >> 1 = 220, then (220 + 1 + 1278) >> 1 = 749.
    const Case cases[] = {
        {4095, 1023},  // last segment with y16 taken as 1024: 1024, clamped
        {2048, 512},   {0, 0},
        {63, 16},      // segment 0: ((16 * 63) >> 4 >> 1) + 1 + 0 = 32 >> 1
        {64, 16},      // a bound belongs to the upper segment
        {100, 25},     {3000, 749},
    };
    const GammaOutConfig c = linear();
    for (const Case& k : cases) {
        // Samples are 16 bits wide with the value at the top: 12 bits in, shifted by 4, and 10
        // bits out, shifted by 6.
        EXPECT_EQ(gammaOutSample(c, k.x << 4), k.y << 6) << "x " << k.x;
        EXPECT_EQ(gammaOutSample(c, (k.x << 4) | 0xF), k.y << 6) << "low bits of x " << k.x;
    }
}

TEST(GammaOut, LastPointOf1020To1023ReadsAs1024) {
    GammaOutConfig c = linear();
    // 1020 is the telling value: taken literally it would give (249 + 1 + 1790) >> 1 = 1020, while
    // 1023 gives 1023 with or without the rule.
    for (int32_t y16 : {1020, 1023}) {
        c.y[16] = y16;
        EXPECT_EQ(gammaOutSample(c, 0xFFF0), 1023 << 6) << y16;
    }
    c.y[16] = 1019;  // (1019 - 895) * 511 >> 4 >> 3 >> 1 = 247; (247 + 1 + 1790) >> 1
    EXPECT_EQ(gammaOutSample(c, 0xFFF0), 1019 << 6);
    // The reset curve: (65 * 511 >> 4 >> 3 >> 1) + 1 + 1918 = 2048 -> 1024 -> 1023.
    EXPECT_EQ(gammaOutSample(GammaOutConfig{}, 0xFFF0), 1023 << 6);
}

TEST(GammaOut, StageMapsAllThreePlanesOrCopiesWhenDisabled) {
    for (bool enable : {true, false}) {
        auto record = makeResetRegisterRecord();
        // Bit 11 alone switches the stage on.
        storeRegister(*record, reg::ISP_CTRL, enable ? 1 << 11 : 0);
        // Bit 10 is set just above each 10-bit point, so the config check below fails if the stage
        // keeps more than the field.
        for (int k = 0; k < 17; ++k) storeRegister(*record, reg::ISP64_GAMMA_OUT_Y0 + 4 * k, kLinear[k] | 0x400);
        Isp64Gamma_Out stage("Gamma_Out", record.get());
        CountingModule counter("counter");
        stage.connectOutput(&counter);
        std::unique_ptr<Image> input(Image::create(ImageInfo::frame(3, 2, P_COLOR_RGB, 16, 16)));
        input->ImageNumber = 1;
        // Each plane gets its own level, so a swapped or skipped plane shows up. The mapped values
        // are those of the worked cases.
        const int32_t samples[3] = {2048 << 4, 100 << 4, 3000 << 4};
        const int32_t mapped[3] = {512 << 6, 25 << 6, 749 << 6};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) *input->getPlane(p)->getPixel(x, y) = samples[p];
        ImageInfo info = input->getInfo();
        stage.init(info);
        stage.process(input.get());
        // This holds in the disabled pass too: the points are loaded even when the samples are
        // only copied.
        for (int k = 0; k < 17; ++k) EXPECT_EQ(stage.config().y[k], kLinear[k]) << "10-bit point " << k;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(*stage.getOutputImage()->getPlane(p)->getPixel(x, y), enable ? mapped[p] : samples[p])
                        << "plane " << p << (enable ? "" : " (disabled)");
        // The next module receives the picture once, whether it was mapped or copied.
        EXPECT_EQ(counter.getCount(), 1);
    }
}

}  // namespace
