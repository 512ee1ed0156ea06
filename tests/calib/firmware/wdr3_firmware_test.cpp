// WDR3 firmware on a simulator context: the logged register block, the commit of the
// strength words and the skipped frame of a too small acquisition.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "calib/wdr3_firmware.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "firmware_sim_fixture.h"

namespace {

// Runs the two WDR3 firmware steps on a simulator context and checks registers, log and console.
// setAcquisition gives the frame size, programWdr3Registers writes the block layout and tables,
// and updateWdr3Parameters then replaces the strength words with values derived from the frame
// statistics. The update must come second, because programming writes default strengths to the
// same registers. The tests cover zero statistics, seeded statistics and a frame too small for the
// 32 x 32 block grid.
class Wdr3FirmwareTest : public FirmwareSimTest {
protected:
    // These writes do not show up in the register log; the line count of 68 and the empty log of
    // the skipped frame both depend on that.
    void setAcquisition(uint32_t width, uint32_t height) {
        writeRegister(sim_->regiVari, reg::ISP_ACQ_H_SIZE, static_cast<int32_t>(width));
        writeRegister(sim_->regiVari, reg::ISP_ACQ_V_SIZE, static_cast<int32_t>(height));
    }
};

TEST_F(Wdr3FirmwareTest, FirstFrameWritesSixtyEightLoggedWordsAndCommitsTheStrengths) {
    setAcquisition(64, 40);
    // 84, 32 and 64 are upper limits for strength, max gain and global strength, not the values
    // that end up in the registers.
    const Wdr3FirmwareConfig config = {1, 84, 32, 64, 1};
    ::testing::internal::CaptureStdout();
    programWdr3Registers(sim_, config);
    EXPECT_EQ(updateWdr3Parameters(sim_, config), 0);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("\nwidth:64, height:40, block_width:2, block_height:1, width left:0, height left:8\n"),
              std::string::npos);
    EXPECT_NE(console.find("Frame contrast:0\n"), std::string::npos);

    const auto lines = logLines();
    // 64 words from programming, three rewritten strength words and one control write. The
    // assertion also keeps the indexing below within the vector.
    ASSERT_EQ(lines.size(), 68u);
    EXPECT_EQ(lines[0], "0 00003500 00000001");
    EXPECT_EQ(lines[2], "0 00003508 00000202");  // block height 1 in bits 9-17, width 2
    EXPECT_EQ(lines[3], "0 0000350c 00080000");  // 2^20 / (2 * 1)
    // 2^20 / 2 = 524288 = 0x80000.
    EXPECT_EQ(lines[12], "0 00003530 000000ff");
    EXPECT_EQ(lines[63], "0 00003604 00667788");
    // First frame: statistics 0 give strength 0, max gain 0, global min(64, 128).
    EXPECT_EQ(lines[64], "0 00003514 00804000");
    EXPECT_EQ(lines[65], "0 00003518 80ff80ff");
    EXPECT_EQ(lines[66], "0 0000351c 000332cc");
    // The expected line is built from the register's present value, so the test fixes only bit
    // 0x200 of the control word and not the bits the context started with.
    char ctrl[32];
    std::snprintf(ctrl, sizeof ctrl, "0 00000400 %08x", value(reg::ISP_CTRL));
    EXPECT_EQ(lines[67], ctrl);
    EXPECT_TRUE(value(reg::ISP_CTRL) & 0x200u);
    EXPECT_EQ(value(reg::ISP_WDR3_STRENGTH_SHD), 0x00804000u);
    EXPECT_EQ(value(reg::ISP_WDR3_PIXEL_SLOPE_SHD), 0x80FF80FFu);
    EXPECT_EQ(value(reg::ISP_WDR3_ENTROPY_SLOPE_SHD), 0x000332CCu);
}

TEST_F(Wdr3FirmwareTest, StatisticsOfThePreviousFrameSetTheStrengths) {
    setAcquisition(1024, 1024);  // N = 2^20: A and S are the mean and mean square
    // The sums must be in place before the update reads them: 524288 gives mean 512, and 327680 =
    // 512^2 + 256^2 gives deviation 256.
    storeRegister(*sim_->regiVari, reg::ISP_WDR3_FRAME_AVERAGE, 524288);
    storeRegister(*sim_->regiVari, reg::ISP_WDR3_FRAME_STD, 327680);
    const Wdr3FirmwareConfig config = {1, 84, 32, 64, 1};
    ::testing::internal::CaptureStdout();
    programWdr3Registers(sim_, config);
    updateWdr3Parameters(sim_, config);
    ::testing::internal::GetCapturedStdout();
    // strength 21, local 128, global min(64, 79), max gain 6
    EXPECT_EQ(value(reg::ISP_WDR3_STRENGTH), (21u << 24) | (128u << 16) | (64u << 8) | 6u);
    EXPECT_EQ(value(reg::ISP_WDR3_STRENGTH_SHD), value(reg::ISP_WDR3_STRENGTH));
}

TEST_F(Wdr3FirmwareTest, AcquisitionBelowThirtyTwoSkipsTheFrameWithAWarning) {
    // One short side is enough: 16 / 32 leaves a block width of 0, although 1080 rows would do.
    setAcquisition(16, 1080);
    const Wdr3FirmwareConfig config = {1, 84, 32, 64, 1};
    const uint32_t ctrlBefore = value(reg::ISP_CTRL);
    ::testing::internal::CaptureStdout();
    programWdr3Registers(sim_, config);
    // A skipped frame returns 0 as well, so the status alone does not tell it from a programmed
    // one.
    EXPECT_EQ(updateWdr3Parameters(sim_, config), 0);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("WARNING"), std::string::npos);
    EXPECT_NE(console.find("16x1080"), std::string::npos);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(value(reg::ISP_CTRL), ctrlBefore);
}

}  // namespace
