// Video-stabilisation measurement on frame pairs: a picture moved down by two rows, two
// identical pictures, two uniform pictures, a frame with the measurement off between two
// measured ones, and a picture beyond the projection history.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "../common/stage_harness.h"
#include "driver/shared/register_map.h"
#include "isp_core/vsm/src/default/vsm.h"
#include "isp_core/vsm/src/default/vsm_kernel.h"

namespace algmod {
namespace {

using stage_test::Fill;
using stage_test::StageHarness;

// Grey rows that brighten downwards (R = G = B, luma 40 * (y + 10)).
int32_t ramp(int, int, int y) { return (40 * (y + 10)) << 4; }

// The same picture moved down by `d` rows (new rows at the top repeat the first).
Fill movedDown(int d) {
    return [d](int p, int x, int y) { return ramp(p, x, std::max(y - d, 0)); };
}

struct VsmRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    int width, height;

    VsmRun(int w, int h, uint32_t segments, uint32_t mode = 3) : width(w), height(h) {
        const uint32_t regs[][2] = {{reg::ISP_VSM_MODE, mode},          {reg::ISP_VSM_H_OFFS, 0},
                                    {reg::ISP_VSM_V_OFFS, 0},           {reg::ISP_VSM_H_SIZE, static_cast<uint32_t>(w)},
                                    {reg::ISP_VSM_V_SIZE, static_cast<uint32_t>(h)}, {reg::ISP_VSM_H_SEGMENTS, segments},
                                    {reg::ISP_VSM_V_SEGMENTS, segments}};
        for (const auto& r : regs) storeRegister(*record, r[0], static_cast<int32_t>(r[1]));
    }
    // One frame through a fresh stage; returns {delta_h, delta_v} register values.
    std::pair<uint32_t, uint32_t> frame(const Fill& fill) {
        StageHarness<IspVsm> run("Vsm", ImageInfo::frame(width, height, P_COLOR_RGB, 16, 16), fill);
        run.record = std::move(record);
        run.build();
        storeRegister(*run.record, reg::ISP_MEAS_STATUS, 0);
        run.run();
        EXPECT_EQ(stage_test::compareImages(run.output(), *run.input), "");
        EXPECT_EQ(run.reg(reg::ISP_MEAS_STATUS), 0x80000u);
        const std::pair<uint32_t, uint32_t> deltas{run.reg(reg::ISP_VSM_DELTA_H), run.reg(reg::ISP_VSM_DELTA_V)};
        record = std::move(run.record);
        return deltas;
    }
};

TEST(VsmStage, FramePairs) {
    struct Row {
        const char* label;
        uint32_t segments;
        Fill first, second;
        uint32_t deltaH, deltaV;
    };
    const Fill uniform = [](int, int, int) { return 1000 << 4; };
    const Row rows[] = {
        // prev[l + j] matches cur[l] at j = -2; every column moved alike, so all
        // horizontal candidates cost the same and the first, j = 8, stays.
        {"moved down two rows", 1, ramp, movedDown(2), 8, 0xFFE},
        {"moved down two rows, range 2", 2, ramp, movedDown(2), 16, 0xFFE},
        // Identical pictures with an even range factor reach j = 0 in the coarse stage.
        {"identical", 2, ramp, ramp, 16, 0},
        // quirk: with equal costs the first candidate, 8g, wins and is never replaced.
        {"uniform", 1, uniform, uniform, 8, 8},
        {"uniform, range 3", 3, uniform, uniform, 24, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        VsmRun run(48, 64, row.segments);
        run.frame(row.first);
        const auto deltas = run.frame(row.second);
        EXPECT_EQ(deltas.first, row.deltaH);
        EXPECT_EQ(deltas.second, row.deltaV);
    }
}

TEST(VsmStage, FirstMeasuredFrameIsComparedWithZeroProjections) {
    VsmRun run(48, 64, 1);
    // Against zeros a shift j costs 16 x the mean of cur over its overlap, rows 0 .. 63 - j
    // for j > 0: the darker the rows it keeps, the cheaper. Coarse 8 (beats -8), middle
    // 8 + 12 = 20, fine 20 + 3 = 23; columns are all alike, so 8 stays.
    const auto deltas = run.frame(ramp);
    EXPECT_EQ(deltas.first, 8u);
    EXPECT_EQ(deltas.second, 23u);
}

TEST(VsmStage, DisabledFrameWritesZerosAndKeepsTheHistory) {
    VsmRun run(48, 64, 2);
    run.frame(ramp);
    const std::vector<int32_t> rows(run.record->vsmRowSums[0], run.record->vsmRowSums[0] + 64);
    storeRegister(*run.record, reg::ISP_VSM_MODE, 0);
    const auto off = run.frame(movedDown(5));
    EXPECT_EQ(off.first, 0u);
    EXPECT_EQ(off.second, 0u);
    EXPECT_EQ(std::vector<int32_t>(run.record->vsmRowSums[0], run.record->vsmRowSums[0] + 64), rows);
    storeRegister(*run.record, reg::ISP_VSM_MODE, 3);
    const auto again = run.frame(movedDown(2));  // compared with the last measured frame
    EXPECT_EQ(again.second, 0xFFEu);
}

TEST(VsmStage, HistoryBelongsToTheSensorId) {
    VsmRun run(48, 64, 2);
    run.frame(ramp);
    storeRegister(*run.record, reg::ISP_SENSOR_CTRL, 1 << 20);
    run.frame(movedDown(7));
    storeRegister(*run.record, reg::ISP_SENSOR_CTRL, 0);
    EXPECT_EQ(run.frame(movedDown(2)).second, 0xFFEu);
}

TEST(VsmStage, PictureBeyondTheHistoryIsSkippedWithAWarning) {
    VsmRun run(kVsmHistoryLength + 1, 2, 1);
    storeRegister(*run.record, reg::ISP_VSM_DELTA_H, 77);
    vpp_test::resetLoggingState();
    const auto deltas = run.frame(ramp);
    EXPECT_EQ(logLineCounts[LOG_WARNING], 1);
    EXPECT_EQ(deltas.first, 0u);
    EXPECT_EQ(deltas.second, 0u);
    EXPECT_EQ(run.record->vsmColumnSums[0][0], 0);
}

TEST(VsmKernel, ProjectionShiftsAndLuma) {
    const std::pair<uint32_t, int> shifts[] = {{0, 3}, {127, 3}, {128, 4}, {255, 4}, {256, 5},
                                               {511, 5}, {512, 6}, {1023, 6}, {1024, 7}, {0xFFFFFFFF, 7}};
    for (const auto& s : shifts) EXPECT_EQ(vsm::projectionShift(s.first), s.second) << s.first;
    EXPECT_EQ(vsm::measurementLuma(0xFFFF, 0xFFFF, 0xFFFF), 4095u);
    EXPECT_EQ(vsm::measurementLuma(16, 32, 48), (1u + 4u + 3u) >> 2);
    EXPECT_EQ(vsm::measurementLuma(0x7FFFFFFF, 0, 0), 4095u);  // clipped
}

// A range factor far beyond the window loops over the window's shifts only.
TEST(VsmKernel, SearchStaysWithinTheWindowAndHistoryAndItsCostDoesNotWrap) {
    std::vector<int32_t> cur(64), prev(64);
    for (int i = 0; i < 64; ++i) {
        cur[static_cast<size_t>(i)] = i * i;
        prev[static_cast<size_t>(i)] = (i + 3) * (i + 3);
    }
    EXPECT_EQ(vsm::searchShift(cur.data(), prev.data(), 64, 64, 0, 64, 0xFFFFFFF0u, true), -3);
    EXPECT_EQ(vsm::searchShift(cur.data(), prev.data(), 64, 64, 0, 64, 1, false), 0);
    // Projections of 2^20 steps: a wrong shift's sum of differences, times 16, passes 2^31
    // and must not wrap into a small cost.
    std::vector<int32_t> bigCur(64), bigPrev(64);
    for (int i = 0; i < 64; ++i) {
        bigCur[static_cast<size_t>(i)] = i << 20;
        bigPrev[static_cast<size_t>(i)] = std::min(i + 3, 63) << 20;
    }
    EXPECT_EQ(vsm::searchShift(bigCur.data(), bigPrev.data(), 64, 64, 0, 64, 1, true), -3);
    // A window reaching far past the 64-entry history reads no entry beyond it.
    EXPECT_EQ(vsm::searchShift(cur.data(), prev.data(), 64, 64, 0, 0xFFFFFFFFu, 0x10000000u, true), -3);
}

}  // namespace
}  // namespace algmod
