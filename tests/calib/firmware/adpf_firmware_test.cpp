// Denoise pre-filter firmware on a simulator context: a refused gain writes nothing, a sound
// one writes its whole plan, each write logged.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "calib/adpf_firmware.h"
#include "driver/shared/register_map.h"
#include "firmware_sim_fixture.h"

namespace {

using AdpfFirmwareTest = FirmwareSimTest;

TEST_F(AdpfFirmwareTest, WritesTheWholePlanOrNothing) {
    const struct {
        float gain;
        int status;
        size_t writes;
    } cases[] = {{0.5f, 13, 0}, {8.5f, 6, 0}, {std::numeric_limits<float>::quiet_NaN(), 13, 0}, {8.0f, 0, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        logLines();
        EXPECT_EQ(adpfDriver(sim_, c.gain), c.status);
        const std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), c.writes);
        EXPECT_EQ(value(reg::ISP_DPF_MODE), c.status == 0 ? 0xC1u : 0u) << "a refused gain leaves the filter off";
        if (c.status != 0) continue;
        EXPECT_EQ(lines.front(), line(0x2800, 0x81));
        EXPECT_EQ(lines[9], line(0x2820, 90)) << "row 7: 362 >> 2";
        EXPECT_EQ(lines.back(), line(0x280C, 32));
    }
}

}  // namespace
