// White-balance firmware on a simulator context and small stores built by the add
// operations: frame-0 failures, what frame 0 programs and writes, and adapted frames from
// statistics stored straight into the measurement and histogram registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "awb_test_store.h"
#include "calib/awb_firmware.h"
#include "calib/calib_db.h"
#include "calib/calib_report.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "firmware_sim_fixture.h"

namespace {

// Runs awbDriver frame by frame and compares three results: the returned status with its reason,
// the log of register writes, and the text record written through awbCcFile. A test builds a
// store, runs frame 0, empties log and record, puts a measurement into the registers and runs a
// later frame. Frame 0 has to succeed first, since later frames start from the context and the
// registers it leaves behind. The switches, the store handle and the record pointer are globals,
// so the fixture sets them up and puts them back around each test.
class AwbFirmwareTest : public FirmwareSimTest {
protected:
    void SetUp() override {
        // The base fixture comes first because store() below needs its simulator context.
        FirmwareSimTest::SetUp();
        awb_enable = 1;
        cc_enable = 1;
        lsc_enable = 1;
        stitchingActive = 0;
        // Frame 0 looks up the store's resolution by the acquisition size, so 4x2 has to match the
        // default StoreSpec.
        store(reg::ISP_ACQ_H_SIZE, 4);
        store(reg::ISP_ACQ_V_SIZE, 2);
        store(reg::ISP_OUT_H_SIZE_SHD, 4);
        store(reg::ISP_OUT_V_SIZE_SHD, 2);
        record_ = std::tmpfile();
        awbCcFile = record_;
    }
    void TearDown() override {
        // The global pointer is cleared before the file is closed, so it does not keep pointing at
        // a closed stream. The base teardown runs last, after the firmware has released its own
        // state.
        awbCcFile = nullptr;
        if (record_) std::fclose(record_);
        awbRelease();
        awb_enable = cc_enable = lsc_enable = 0;
        stitchingActive = 0;
        FirmwareSimTest::TearDown();
    }
    // What the firmware wrote into the record since the last call.
    std::string record() {
        std::fflush(record_);
        std::string text;
        std::rewind(record_);
        for (int c; (c = std::fgetc(record_)) != EOF;) text.push_back(static_cast<char>(c));
        // A fresh file makes the next call return only newer text. awbCcFile has to move along
        // with it, or the firmware would write to the stream just closed.
        std::fclose(record_);
        record_ = std::tmpfile();
        awbCcFile = record_;
        return text;
    }
    // A grey measurement (Y 128, Cb = Cr = 128) with `white` white pixels and empty bins.
    void greyMeasurement(uint32_t white = 0) {
        store(reg::ISP_AWB_WHITE_CNT, white);
        // The register packs three 8-bit means. All are 128 here, so the order of the fields does
        // not matter.
        store(reg::ISP_AWB_MEAN, 128u << 16 | 128u << 8 | 128u);
        for (uint32_t i = 0; i < 16; ++i) store(reg::ISP_HIST_BIN_0 + 4 * i, 0);
    }
    // A log line is "0 ", eight hex digits of address, a space and eight of value. rfind with
    // position 0 matches only at the start of the line, so a value that looks like the address is
    // not taken for it.
    static bool hasAddress(const std::vector<std::string>& lines, uint32_t address) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "0 %08x ", address);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // Later matches overwrite earlier ones, which matters for ports that are written many times in
    // one frame. The value starts at character 11 (2 + 8 + 1), and 0xDEADBEEF means the address
    // was not written.
    static uint32_t lastValue(const std::vector<std::string>& lines, uint32_t address) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "0 %08x ", address);
        uint32_t v = 0xDEADBEEF;
        for (const std::string& l : lines) {
            if (l.rfind(prefix, 0) == 0) v = static_cast<uint32_t>(std::stoul(l.substr(11), nullptr, 16));
        }
        return v;
    }

    FILE* record_ = nullptr;
};

// Each case departs from the working default store in one respect and expects the status plus a
// fragment of the reason.
TEST_F(AwbFirmwareTest, Frame0FailsWithItsStatusAndReason) {
    using awb_test::StoreSpec;
    struct Case {
        const char* name;
        StoreSpec spec;
        int status;
        const char* reason;
    };
    // Applies one change to a default StoreSpec and returns it, which keeps a case down to the
    // field that matters.
    auto spec = [](auto change) {
        StoreSpec s;
        change(s);
        return s;
    };
    // The two lsc_enable cases share a reason: buildStore lists LSC profiles only for resolution
    // rows 0 to 3, so a resolution in row 4 looks like one without profiles.
    const Case cases[] = {
        {"no resolution of the acquisition size", spec([](StoreSpec& s) { s.width = 6; }), 2, "no resolution 4x2"},
        {"no AWB globals for the resolution", spec([](StoreSpec& s) { s.globals = false; }), 2, "no AWB globals"},
        {"filter size 0", spec([](StoreSpec& s) { s.filterSize = 0; }), 2, "ExpPriorFilterSizeMax 0 is outside 1-50"},
        {"filter size 51", spec([](StoreSpec& s) { s.filterSize = 51; }), 2, "ExpPriorFilterSizeMax 51"},
        {"damping minimum below 0", spec([](StoreSpec& s) { s.dampingMin = -0.1f; }), 6, "outside [0, 1]"},
        {"damping maximum above 1", spec([](StoreSpec& s) { s.dampingMax = 1.5f; }), 6, "outside [0, 1]"},
        {"no illumination", spec([](StoreSpec& s) { s.illuminations = 0; }), 6, "no illumination"},
        {"no awb_clip_outdoor illumination", spec([](StoreSpec& s) { s.clipOutdoor = "SKY"; }), 13, "named SKY"},
        {"a listed CC profile the store lacks", spec([](StoreSpec& s) { s.missingCcName = "GHOST"; }), 13,
         "CC profile GHOST"},
        {"a listed LSC profile the store lacks", spec([](StoreSpec& s) { s.missingLscName = "GHOST"; }), 13,
         "LSC profile GHOST"},
        {"an LSC sector size of 0", spec([](StoreSpec& s) { s.lscSectorSize = 0; }), 11, "sector size is 0"},
        {"a saturation curve of no points", spec([](StoreSpec& s) { s.satCount = 0; }), 13, "has no points"},
        {"a region curve of no points", spec([](StoreSpec& s) { s.fade2Count = 0; }), 13, "afFade2 has no points"},
        {"lsc_enable without LSC profiles", spec([](StoreSpec& s) { s.lscProfiles = false; }), 13,
         "has no LSC profile for resolution"},
        {"lsc_enable with the resolution in row 4", spec([](StoreSpec& s) { s.resolutionsBefore = 4; }), 13,
         "has no LSC profile for resolution"},
        {"a manual gain that is no number",
         spec([](StoreSpec& s) { s.manualGain = std::numeric_limits<float>::quiet_NaN(); }), 6, "not all numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        awb_test::buildStore(c.spec);
        // Empties the log so that the address check below sees this case's writes alone.
        logLines();
        EXPECT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 1.0f), c.status);
        EXPECT_NE(awbFailureReason().find(c.reason), std::string::npos) << awbFailureReason();
        // Only the gain register is tested, as a marker for the output step; other writes in the
        // log would not fail the case.
        EXPECT_FALSE(hasAddress(logLines(), reg::ISP64_AWB_GAIN_GAIN_G)) << "nothing of the output step";
        EXPECT_EQ(record(), "");
    }
    // The last case's store still exists; what counts is the null handle passed in.
    EXPECT_EQ(awbDriver(sim_, nullptr, 0, 0.02f, 1.0f), 8) << "no store";
}

TEST_F(AwbFirmwareTest, Frame0ProgramsIlluminationZeroAndWritesTheRecord) {
    // Values other than 1 and 0 show that the manual settings of the illumination reach the
    // registers.
    awb_test::StoreSpec spec;
    spec.manualGain = 1.5f;
    spec.manualOffset = -1.0f;
    awb_test::buildStore(spec);
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 1.0f), 0) << awbFailureReason();
    const std::vector<std::string> lines = logLines();
    // In order: lens-shading control, sizes, gradients, gains, matrix, offsets, measuring window,
    // histogram, table addresses, samples and table select. The samples are 17 rows of 36 writes,
    // nine for each of the four colour ports. The fixed indices below depend on this order.
    ASSERT_EQ(lines.size(), 1u + 8 + 8 + 2 + 9 + 3 + 8 + 5 + 4 + 17 * 36 + 1);
    // Lens-shading control, sizes (X 2..9, Y 2) and gradients (1024 / size, 512 / 2).
    EXPECT_EQ(lines[0], line(0x2200, 1));
    // Two sector sizes share a register, the second in the upper half: 2 and 3 here, 8 and 9 in
    // the fourth register.
    EXPECT_EQ(lines[1], line(0x2244, 3u << 16 | 2));
    EXPECT_EQ(lines[4], line(0x2250, 9u << 16 | 8));
    EXPECT_EQ(lines[5], line(0x2254, 2u << 16 | 2));
    // Integer division: 1024 / 3 = 341 in the upper half and 1024 / 2 = 512 in the lower.
    EXPECT_EQ(lines[9], line(0x2224, 341u << 16 | 512));
    EXPECT_EQ(lines[13], line(0x2234, 256u << 16 | 256));
    // Gains 1.5 (0x180), matrix identity, offsets -1.
    EXPECT_EQ(lines[17], line(0x0538, 0x01800180));
    EXPECT_EQ(lines[18], line(0x053C, 0x01800180));
    // 1.0 is 0x80 in matrix code. The nine entries fill indices 19 to 27, so the offsets start at
    // 28.
    EXPECT_EQ(lines[19], line(0x05D0, 0x80));
    EXPECT_EQ(lines[20], line(0x05D4, 0));
    EXPECT_EQ(lines[28], line(0x0648, 0xFFF));
    // Measuring window: MaxY 233, MinY 30, MaxC 16, MinC 16; references 128.
    EXPECT_EQ(lines[31], line(0x0510, 6));
    // One byte per limit, from the top: 0xE9 = 233, 0x1E = 30, then 16 twice.
    EXPECT_EQ(lines[32], line(0x052C, 0xE91E1010));
    EXPECT_EQ(lines[33], line(0x0528, 0x8080));
    EXPECT_EQ(lines[39], line(0x2400, 41));
    EXPECT_EQ(lines[40], line(0x240C, 0)) << "width 4 / 5";
    // The first illumination's largest-vignetting table (1000 everywhere) through the ports.
    EXPECT_EQ(lines[44], line(0x2204, 0));
    // Samples go out in pairs of 12 bits, and each round of four writes serves the four colour
    // ports.
    EXPECT_EQ(lines[48], line(0x2214, 1000u << 12 | 1000));
    EXPECT_EQ(lines[50], line(0x2220, 1000u << 12 | 1000)) << "greenB goes to the gb port third";
    // A row has 17 samples, so after eight rounds of four writes the ninth write to a port carries
    // a single sample in the low half.
    EXPECT_EQ(lines[48 + 32], line(0x2214, 1000));
    EXPECT_EQ(lines.back(), line(0x2264, 0));

    // The record is compared byte for byte, so its spacing, tabs and digits count. On frame 0 the
    // measured window and the newly set one are the same.
    const std::string expected =
        "[AWB_gain]\nawb_gain_r=1.500\nawb_gain_b=1.500\nawb_gain_g=1.500\n"
        "\n[AWB_MeasWin]\nMaxY =233\nMinY =30\nRefCb=128\nRefCr=128\nMaxC =16\nMinC =16\n"
        "\n[AWB_MeasRes]\nWhitePixelEvaluation =0\t[0:RANGE, 1:MIN, 2:MAX]\nRegionSize =0.500000\nRgProj=0.000000\n"
        "\n[AWB_SetWin]\nMaxY =233\nMinY =30\nRefCb=128\nRefCr=128\nMaxC =16\nMinC =16\n"
        "[CCM]\ncc_coeff0=1.000\ncc_coeff1=0.000\ncc_coeff2=0.000\ncc_coeff3=0.000\ncc_coeff4=1.000\n"
        "cc_coeff5=0.000\ncc_coeff6=0.000\ncc_coeff7=0.000\ncc_coeff8=1.000\n"
        "cc_offset_r=-1.000\ncc_offset_g=-1.000\ncc_offset_b=-1.000\n\n";
    EXPECT_EQ(record(), expected);
}

TEST_F(AwbFirmwareTest, SwitchesGateWhatIsProgrammedAndWritten) {
    awb_test::buildStore({});
    awb_enable = cc_enable = lsc_enable = 0;
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 1.0f), 0) << awbFailureReason();
    std::vector<std::string> lines = logLines();
    EXPECT_EQ(record(), "") << "all switches 0: an empty record";
    // Only the eight window writes and the five histogram writes do not depend on a switch.
    ASSERT_EQ(lines.size(), 8u + 5);
    EXPECT_EQ(lines.front(), line(0x0510, 6));
    EXPECT_EQ(lines.back(), line(0x2408, 0));

    awb_enable = 1;
    stitchingActive = 1;
    // A marker value: if it survives, the gains did not go to the normal register. With stitching
    // active they go to 0x33C8 to 0x33DC instead, as 0x100 for a gain of 1.0.
    store(reg::ISP64_AWB_GAIN_GAIN_G, 0x12345);
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 1.0f), 0);
    lines = logLines();
    const std::vector<std::string> stitching(lines.begin(), lines.begin() + 6);
    const std::vector<std::string> expected = {line(0x33C8, 0x01000100), line(0x33CC, 0x01000100),
                                               line(0x33D0, 0x01000100), line(0x33D4, 0x01000100),
                                               line(0x33D8, 0x01000100), line(0x33DC, 0x01000100)};
    EXPECT_EQ(stitching, expected);
    EXPECT_FALSE(hasAddress(lines, 0x0538));
    EXPECT_EQ(value(reg::ISP64_AWB_GAIN_GAIN_G), 0x12345u);
    EXPECT_EQ(record().rfind("[AWB_gain]\n", 0), 0u);
}

TEST_F(AwbFirmwareTest, AnOffsetOutOfRangeEndsTheOutputStepBeforeTheWindow) {
    awb_test::StoreSpec spec;
    // 3000 does not fit the signed 12-bit offset field, which ends at 2047.
    spec.manualOffset = 3000.0f;
    awb_test::buildStore(spec);
    // Without the gain section the record has to begin with the matrix section.
    awb_enable = 0;
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 1.0f), 0) << "the output status does not matter on frame 0";
    const std::vector<std::string> lines = logLines();
    // 0x05F0 is the ninth matrix entry (0x05D0 + 4 * 8), so the whole matrix went out before the
    // offset stopped the step.
    EXPECT_EQ(lastValue(lines, 0x05F0), 0x80u) << "the matrix is written";
    // One address each from the offsets, the window, the histogram and the lens-shading tables,
    // the parts that come after the matrix.
    for (uint32_t address : {0x0648u, 0x0510u, 0x2400u, 0x2204u}) EXPECT_FALSE(hasAddress(lines, address)) << std::hex << address;
    const std::string text = record();
    EXPECT_EQ(text.rfind("[CCM]\n", 0), 0u);
    EXPECT_EQ(text.find("cc_offset"), std::string::npos);
}

TEST_F(AwbFirmwareTest, OneIlluminationAtTau1TakesItsColourCorrectionProfiles) {
    awb_test::buildStore({});  // damping held at 0: the frame's values are programmed undamped
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 3.0f), 0) << awbFailureReason();
    // The registers the frame left behind become the programmed state the next frame reads.
    logLines();
    // With invCov at its default of 0 the likelihood is 1 whatever the measurement, so one
    // illumination is enough to decide.
    greyMeasurement();
    ASSERT_EQ(awbDriver(sim_, calibDbHandle, 1, 0.02f, 3.0f), 0);
    const std::vector<std::string> lines = logLines();
    ASSERT_NE(awbContext, nullptr);
    EXPECT_EQ(awbContext->decision, 1) << "likelihood 1 reaches tau1 0.7";

    // Gain 3: saturation 75, halfway between the profiles of 100 and 50: diagonal 1.5,
    // off-diagonal 0, offsets (15, 2, -15).
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(lastValue(lines, 0x05D0 + 4 * i), i % 4 == 0 ? 0xC0u : 0u) << i;
    EXPECT_EQ(lastValue(lines, 0x0648), 15u);
    EXPECT_EQ(lastValue(lines, 0x064C), 2u);
    // -15 in 12-bit two's complement is 4096 - 15 = 0xFF1.
    EXPECT_EQ(lastValue(lines, 0x0650), 0xFF1u);
    // Grey gains of 1 raised by 1.01638126: the smallest code is 260.
    EXPECT_EQ(lastValue(lines, 0x0538), 260u << 16 | 260u);
    EXPECT_EQ(lastValue(lines, 0x053C), 260u << 16 | 260u);
    // Vignetting 75: tables halfway between 1000 and 2001, rounded up: 1501.
    EXPECT_EQ(lastValue(lines, 0x2214), 1501u);
    // The paired form occurs earlier in the log, so it is searched for separately.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line(0x2214, 1501u << 12 | 1501)), lines.end());
    const std::string text = record();
    EXPECT_NE(text.find("awb_gain_r=1.016\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cc_coeff0=1.500\n"), std::string::npos) << text;
}

// A later frame that cannot be computed still returns 0. It shows up as a warning on stderr, while
// registers and record stay as they were.
TEST_F(AwbFirmwareTest, AFailingLaterFrameProgramsAndWritesNothing) {
    struct Case {
        const char* name;
        awb_test::StoreSpec spec;
        float integrationTime;
    } cases[] = {
        {"integration time 0", {}, 0.0f},
        {"LSC profiles in row 4 only", [] {
             awb_test::StoreSpec s;
             s.resolutionsBefore = 4;
             return s;
         }(), 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the switch on, the row 4 store would already fail frame 0 with status 13.
        lsc_enable = 0;
        awb_test::buildStore(c.spec);
        // Frame 0 accepts an integration time of 0; only the adapted frame is stopped by it.
        ASSERT_EQ(awbDriver(sim_, calibDbHandle, 0, c.integrationTime, 3.0f), 0) << awbFailureReason();
        logLines();
        record();
        greyMeasurement();
        testing::internal::CaptureStderr();
        EXPECT_EQ(awbDriver(sim_, calibDbHandle, 1, c.integrationTime, 3.0f), 0);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(logLines(), std::vector<std::string>{});
        EXPECT_EQ(record(), "");
        EXPECT_NE(warning.find("warning: awbDriver: frame 1:"), std::string::npos) << warning;
    }
}

// Frames 1-3 on the sample calibration from a fixed measurement: every frame adapts, the
// smallest gain code is 260, and a second pass from frame 0 writes the same bytes.
TEST_F(AwbFirmwareTest, SampleCalibrationAdaptsEveryLaterFrame) {
    std::ostringstream console, diagnostics;
    // The reader's output goes to local streams, so it is switched back right after the load.
    calibdb::setCalibOutput(console, diagnostics);
    ASSERT_EQ(CalibDb::LoadCalibDb(PIPELINE_SOURCE_DIR "/examples/calib/sample_calib.xml"), CalibDbReadResult::Ok);
    calibdb::resetCalibOutput();
    // Replaces the 4x2 of SetUp. Scaled by pixel count from 600000 and 800000 at 2592x1944, the
    // white-count thresholds are about 36,580 and 48,773, which enclose the 40,000 used below.
    store(reg::ISP_ACQ_H_SIZE, 640);
    store(reg::ISP_ACQ_V_SIZE, 480);
    store(reg::ISP_OUT_H_SIZE_SHD, 640);
    store(reg::ISP_OUT_V_SIZE_SHD, 480);

    // Each pass starts again at frame 0, so equal results show that nothing of the first pass
    // carries over into the second.
    auto pass = [&] {
        std::vector<std::string> out;
        EXPECT_EQ(awbDriver(sim_, calibDbHandle, 0, 0.02f, 2.0f), 0) << awbFailureReason();
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            // Emptied before each frame, so the texts and writes collected belong to that frame
            // alone.
            record();
            logLines();
            // A warm grey; 40,000 white pixels lie between the thresholds of 640x480.
            store(reg::ISP_AWB_WHITE_CNT, 40000);
            store(reg::ISP_AWB_MEAN, 120u << 16 | 124u << 8 | 134u);
            for (uint32_t b = 0; b < 16; ++b) store(reg::ISP_HIST_BIN_0 + 4 * b, 1000 * (b + 1));
            EXPECT_EQ(awbDriver(sim_, calibDbHandle, frame, 0.02f, 2.0f), 0);
            const std::vector<std::string> lines = logLines();
            const std::string text = record();
            EXPECT_EQ(awbContext->evaluation, 3);
            EXPECT_NE(text.find("WhitePixelEvaluation =3\t"), std::string::npos) << text;
            EXPECT_NE(text.find("[CCM]\n"), std::string::npos);
            const uint32_t g = lastValue(lines, 0x0538);
            const uint32_t rb = lastValue(lines, 0x053C);
            // Each gain register holds two 10-bit codes, one in the upper half and one in the low
            // bits.
            const uint32_t codes[] = {g >> 16, g & 0x3FF, rb >> 16, rb & 0x3FF};
            // The gains are scaled so that the smallest is 1.01638126, and that is code 260
            // whichever channel it falls on.
            EXPECT_EQ(*std::min_element(std::begin(codes), std::end(codes)), 260u);
            EXPECT_EQ(lines.back(), line(0x2264, 0)) << "lens-shading tables loaded";
            // Record text and register writes are joined, so the comparison of the passes covers
            // both.
            out.push_back(text);
            for (const std::string& l : lines) out.back() += l + "\n";
        }
        return out;
    };
    const std::vector<std::string> first = pass();
    EXPECT_EQ(pass(), first);
}

}  // namespace
