// Chromatic-aberration firmware on a simulator context: when it switches the correction off,
// and the words it programs from a profile.
#include <gtest/gtest.h>

#include <vector>

#include "awb_test_store.h"
#include "calib/cac_firmware.h"
#include "driver/shared/register_map.h"
#include "firmware_sim_fixture.h"

namespace {

// Checks cacDriver through the register log and its console output. buildStore fills the global
// calibration store, outputSize sets the size registers by which the driver finds a resolution,
// and the fixture's logLines returns what the driver wrote. One test walks through conditions that
// leave the correction off; the other compares the full list of words for 1920x1080. Store and
// size must be in place before cacDriver runs; the direct register stores add no lines to the log.
class CacFirmwareTest : public FirmwareSimTest {
protected:
    // A store with 1920x1080 and 640x480; a CAC profile only for 1920x1080.
    void buildStore() {
        calibDbDestroy();
        calibDbCreate();
        const struct {
            const char* name;
            uint16_t w, h;
        } sizes[] = {{"1920x1080", 1920, 1080}, {"640x480", 640, 480}};
        uint32_t id = 1;
        for (const auto& s : sizes) {
            CalibDbResolution r{};
            awb_test::setName(r.name, sizeof r.name, s.name);
            r.width = s.w;
            r.height = s.h;
            r.id = id++;
            calibDbAddResolution(&r, calibDbHandle);
        }
        CalibDbCacProfile p{};
        awb_test::setName(p.name, sizeof p.name, "CAC_1080");
        // The profile is tied to its resolution by this text, so it must equal a name added above.
        // 640x480 gets none, which the off test relies on.
        awb_test::setName(p.resolution, sizeof p.resolution, "1920x1080");
        p.x_normshift = 0x17;  // only the low 4 bits reach the register
        p.x_normfactor = 0x3F;  // only the low 5 bits
        p.y_normshift = 7;
        p.y_normfactor = 24;
        const float red[3] = {0.5f, -0.5f, 16.0f};
        const float blue[3] = {-0.25f, 0.0625f, 0.0f};
        std::memcpy(p.red_parameters, red, sizeof red);
        std::memcpy(p.blue_parameters, blue, sizeof blue);
        p.x_offset = 0;
        p.y_offset = -2;
        calibDbAddCacProfile(&p, calibDbHandle);
    }
    void outputSize(uint32_t w, uint32_t h) {
        store(reg::ISP_OUT_H_SIZE_SHD, w);
        store(reg::ISP_OUT_V_SIZE_SHD, h);
    }
};

TEST_F(CacFirmwareTest, OffWithoutAProgrammableProfile) {
    buildStore();
    struct Case {
        const char* name;
        int enable, sensorType;
        bool withStore;
        uint32_t w, h;
    } cases[] = {
        {"cac_enable 0", 0, 1, true, 1920, 1080},
        {"sensor_type 0", 1, 0, true, 1920, 1080},
        {"no store", 1, 1, false, 1920, 1080},
        {"no resolution of the output size", 1, 1, true, 1280, 720},
        {"a resolution without a CAC profile", 1, 1, true, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines();
        outputSize(c.w, c.h);
        // Starts each case with the correction on, so the expected 0 is a real change.
        store(reg::ISP_CAC_CTRL, 1);
        testing::internal::CaptureStdout();
        cacDriver(c.enable, sim_, c.withStore ? calibDbHandle : nullptr, c.sensorType);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(logLines(), std::vector<std::string>{line(0x3E50, 0)}) << "exactly one write, the correction off";
        // Only the 640x480 row finds its resolution and then misses the profile; the other rows
        // must print nothing.
        const bool noProfile = c.w == 640;
        EXPECT_EQ(printed, noProfile ? "cacDriver: CAC profile 640x480 not available (2)\n" : "");
    }
}

TEST_F(CacFirmwareTest, ProgramsTheProfileAroundTheCentre) {
    buildStore();
    outputSize(1920, 1080);
    cacDriver(1, sim_, calibDbHandle, 2);
    // Coefficients are programmed in sixteenths as 9-bit two's complement: 0.5 gives 8, -0.25
    // gives -4 = 0x1FC, and 16.0 gives 256 = 0x100, the sign bit. The centre is half the output
    // size plus the offsets: 1080 / 2 - 2 = 538. Shift 0x17 is cut to 7 and factor 0x3F to 0x1F.
    const std::vector<std::string> expected = {
        line(0x3E50, 1),
        line(0x3E54, 960 | (538u << 16)),  // centre plus offsets (0, -2)
        line(0x3E58, 0x1FCu << 16 | 8),    // blue -0.25, red 0.5
        line(0x3E5C, 1u << 16 | 0x1F8),    // blue 0.0625, red -0.5
        line(0x3E60, 0u << 16 | 0x100),    // blue 0, red 16 (reads as -256)
        line(0x3E64, 7u << 16 | 0x1F),
        line(0x3E68, 7u << 16 | 24),
    };
    EXPECT_EQ(logLines(), expected);
}

}  // namespace
