// Frame start of the earlier program: the Gaussian 2-D denoise weights written into the
// active words for the same frame, and the DEFOG values of its Bayer tone mapping.
#include <array>
#include <cstdint>

#include "../driver/frames/frame_driver_fixture.h"
#include "driver/build_profile.h"
#include "driver/frame_start.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver_v1/v1_build_profile.h"
#include "driver_v1/v1_frame_start.h"
#include "driver/shared/v1_tuning_values.h"

namespace {

using frame_test::FrameDriverTest;

// The 60 weights as the 2-D denoise reads them from the active words 0x3A68-0x3AC4.
std::array<uint32_t, 60> activeWeights(const globalRegiVari& record) {
    std::array<uint32_t, 60> w{};
    for (int k = 0; k < 12; ++k) {
        const uint32_t a = registerBits(record, 0x3A68 + 8u * k), b = registerBits(record, 0x3A6C + 8u * k);
        w[5 * k] = a & 0xFFF;
        w[5 * k + 1] = (a >> 12) & 0xFFF;
        w[5 * k + 2] = ((a >> 24) & 0x3F) << 6 | ((b >> 24) & 0x3F);
        w[5 * k + 3] = b & 0xFFF;
        w[5 * k + 4] = (b >> 12) & 0xFFF;
    }
    return w;
}

class V1FrameStartTest : public FrameDriverTest {
protected:
    void SetUp() override {
        FrameDriverTest::SetUp();
        v1::resetTuningValues();
        setActiveBuildProfile(v1::earlierBuildProfile());
    }
    void TearDown() override {
        setActiveBuildProfile(currentBuildProfile());
        v1::resetTuningValues();
        FrameDriverTest::TearDown();
    }
};

TEST(V1Denoise2dWeights, GaussianOfTheSigma) {
    const std::array<uint32_t, 60> w = v1::gaussianDenoise2dWeights(2.0);
    const uint32_t head[10] = {4095, 3614, 2484, 1329, 554, 180, 45, 9, 1, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], head[i]) << i;
    for (int i = 10; i < 60; ++i) EXPECT_EQ(w[i], 0u) << i;
    // No fixed table above 2.75: a wide sigma still follows the Gaussian.
    const std::array<uint32_t, 60> wide = v1::gaussianDenoise2dWeights(8.0);
    EXPECT_EQ(wide[1], 4063u);   // exp(-1/128) 4095 + 0.5
    EXPECT_EQ(wide[20], 180u);   // exp(-400/128) 4095 + 0.5
}

TEST_F(V1FrameStartTest, WeightsReachTheActiveWordsOfThisFrame) {
    denoise2dSigma = 2.0;
    const std::string text = printedBy([&] { startFrame(sim_, 1); });
    EXPECT_NE(text.find("\nDENOISE2D sensor gain 1.000000 sigma 2.000000\n"), std::string::npos) << text;
    const std::array<uint32_t, 60> w = activeWeights(*sim_->regiVari);
    const uint32_t head[10] = {4095, 3614, 2484, 1329, 554, 180, 45, 9, 1, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], head[i]) << i;
    // Logged after the frame's control writes, with nothing copying over them before the
    // pipeline; the programmed words are not written.
    const std::vector<std::string> lines = logLines(frame0Log());
    ASSERT_GE(lines.size(), 26u);
    EXPECT_EQ(lines[2], "0 00003a68 26e1efff");  // 4095, 3614 and the top of 2484
    EXPECT_EQ(lines[25].substr(0, 11), "0 00003ac4 ");
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].substr(0, 9), "0 00003a0") << lines[i];
        EXPECT_NE(lines[i].substr(0, 11), "0 00000400 ") << "no ISP_CTRL write after the weights: " << lines[i];
    }
}

TEST_F(V1FrameStartTest, DefogLimitsTheStagesOwnStrength) {
    struct Case {
        float gain;
        int strength, maxGain;
    };
    const Case cases[] = {{40.0f, 0, 1}, {8.0f, 96, 48}, {1.5f, 122, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        v1::resetTuningValues();
        DEFOG_enable = 1;
        GWDR_enable = 1;
        sensorGain = c.gain;
        denoise2dSigma = 4.0;
        printedBy([&] { startFrame(sim_, 1); });
        EXPECT_EQ(v1::wdr3CurveUpdate, 1);
        EXPECT_EQ(v1::WDR3_strength_fw, c.strength);
        EXPECT_EQ(v1::WDR3_max_gain_fw, c.maxGain);
        EXPECT_EQ(v1::WDR3_global_strength_fw, 0);
        EXPECT_EQ(GWDR_enable, 0);
        EXPECT_EQ(registerBits(*sim_->regiVari, 0x0804), 192u);
        EXPECT_EQ(registerBits(*sim_->regiVari, 0x0808), 136u);
        // The current program's values stay as they were.
        EXPECT_EQ(wdr4CurveUpdate, 0);
        EXPECT_EQ(WDR4_global_strength, 64);
        EXPECT_EQ(wdr3FirmwareConfig.strength, 84) << "the firmware took its copy at configuration";
    }
}

}  // namespace
