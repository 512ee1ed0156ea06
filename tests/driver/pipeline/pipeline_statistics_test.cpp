// The statistics stages in a whole frame through the pipeline assembly: a flat 640 x 480
// frame with the exposure measurement and the histogram programmed as the configuration
// programs them with ae_enable 1 gives 25 equal exposure means and bins that sum to the
// sampled count, which the exposure firmware then reads.
#include <gtest/gtest.h>

#include "../driver_test_support.h"
#include "calib/aec_firmware.h"
#include "driver/frame_exposure.h"
#include "driver/pipeline_assembly.h"
#include "driver/shared/tuning_values_sections.h"
#include "pipeline_test_support.h"

namespace {

using driver_test::ScratchDir;
using namespace pipeline_test;

TEST(PipelineStatistics, FlatFrameGivesEqualExposureMeansAndAFullHistogramBin) {
    ScratchDir dir;
    OutputSettings keep("stats");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    globalRegiVari& r = *sim->regiVari;
    // setupAec with ae_enable 1 (window from a 640 x 480 output: 127 wide, 94 high) and the
    // histogram defaults (period 3, sub-windows 128 x 96, weights 1).
    ae_enable = 1;
    set_point = 80;
    hist_mode = 1;
    aecDigitalGain = 1.0f;
    storeRegister(r, reg::ISP_OUT_H_SIZE_SHD, 640);
    storeRegister(r, reg::ISP_OUT_V_SIZE_SHD, 480);
    ASSERT_EQ(setupAec(sim.get(), nullptr), 0);
    const uint32_t hist[][2] = {{reg::ISP_HIST_PROP, 0x19}, {reg::ISP_HIST_H_SIZE, 128}, {reg::ISP_HIST_V_SIZE, 96}};
    for (const auto& w : hist) writeRegister(&r, w[0], static_cast<int32_t>(w[1]));
    for (uint32_t k = 0; k < 6; ++k) writeRegister(&r, reg::ISP_HIST_WEIGHT_00TO30 + 4 * k, 0x01010101);
    writeRegister(&r, reg::ISP_HIST_WEIGHT_44, 1);

    // 12-bit 1000 reaches the colour correction as 16000 in every plane: brightness
    // ((3 * (16000 >> 8)) * 85) >> 8 = 61, histogram bin 16000 >> 12 = 3.
    loadFrame(*sim, 640, 480, 12, flatFrame(640, 480, 1000));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);
    for (uint32_t k = 0; k < 25; ++k) EXPECT_EQ(registerBits(r, reg::ISP_EXP_MEAN_00 + 4 * k), 61u) << k;
    uint32_t total = 0;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t bin = registerBits(r, reg::ISP_HIST_BIN_0 + 4 * k);
        EXPECT_EQ(bin, k == 3 ? 102400u : 0u) << k;
        total += bin;
    }
    EXPECT_EQ(total, 640u * 160u);
    // Exposure and histogram done bits and the stabilisation bit (Vsm writes every frame);
    // the white-balance measurement is off (mode 0).
    EXPECT_EQ(registerBits(r, reg::ISP_MEAS_STATUS), 0x40000u | 0x8000u | 0x80000u);

    // Before frame 2 the exposure firmware reads them: a mean of 61 under the set point
    // 80 raises the gain.
    EXPECT_EQ(runExposureControl(*sim, 2), 0);
    EXPECT_EQ(aecContext.meanLuma, 61.0f);
    EXPECT_GT(aecDigitalGain, 1.0f);
    ae_enable = 0;
    aecDigitalGain = 1.0f;
}

}  // namespace
