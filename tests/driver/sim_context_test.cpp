// Simulator context: creation and its memory cost, the logged register write, the
// input-sample helpers at their bounds, and the frame count of processFrame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../planned_outputs.h"
#include "driver/frame_processing.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/output/output_file.h"
#include "driver_test_support.h"

// Under AddressSanitizer an impossible allocation must return null, as it does
// without it, so the refusal path can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using driver_test::readFile;

// Resident memory of this process in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel's line looks like "VmRSS:   1234 kB": substr(6) drops the six characters of the
    // key, and stol skips the blanks and stops before the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(SimContext, CreateGivesResetContextWithoutTouchingItsBuffers) {
    const long before = residentKiB();
    IspSim* sim = createIspSim(0);
    ASSERT_NE(sim, nullptr);
    // Read before the checks below look into the buffers, so the difference counts creation alone.
    // The limit of 64 * 1024 KiB is 64 MiB, while five fully written buffers would add 5 * 256 =
    // 1280 MiB.
    const long after = residentKiB();
    EXPECT_EQ(sim->type, 21);
    EXPECT_EQ(sim->regBase, 0);
    EXPECT_EQ(sim->inputSize.width, 0);
    EXPECT_EQ(sim->inputSize.height, 0);
    EXPECT_EQ(sim->inputSize.bits, 0);
    for (const IspSimBuffer* buffer : {&sim->acqBuffer, &sim->mpOutBuffer, &sim->hdrInput[0], &sim->hdrInput[1],
                                       &sim->hdrInput[2]}) {
        ASSERT_NE(buffer->data, nullptr);
        EXPECT_EQ(buffer->size, 0x10000000u);
    }
    EXPECT_EQ(sim->regiVari->ispId, 0);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x2A94), 0x1000u);  // a default-table value
    // Five 256 MiB buffers, but only pages that are written cost memory.
    EXPECT_LT(after - before, 64 * 1024) << "KiB resident after creation";
    EXPECT_EQ(sim->hdrInput[2].data[0x10000000 - 1], 0);
    destroyIspSim(sim);
    destroyIspSim(nullptr);
}

// The second argument is the size of each buffer in bytes. SIZE_MAX / 2 is more than the allocator
// can give, so creation has to report on stderr and return null.
TEST(SimContext, AllocationFailureIsRefusedWithNull) {
    testing::internal::CaptureStderr();
    IspSim* sim = createIspSim(0, SIZE_MAX / 2);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim, nullptr);
    EXPECT_NE(output.find("error: cannot allocate the simulator buffers"), std::string::npos) << output;
    EXPECT_EQ(kStatusOutOfMemory, 5);
}

// A context with small buffers and the register log in a scratch file.
class RegisterLog : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs; sim starts as null, which
    // destroyIspSim accepts.
    void SetUp() override {
        sim = createIspSim(0, 64);
        ASSERT_NE(sim, nullptr);
        registerLogOn = 1;
        test_outputs::plan(output_kinds::kRegisterLog, {"log.txt"});
        ASSERT_TRUE(openRegisterLog("log.txt"));
    }
    // The log flag and stream are global, so they are put back for the next test. logText may have
    // closed the log already, so closing has to work twice.
    void TearDown() override {
        closeRegisterLog();
        registerLogOn = 0;
        clearRunFiles();
        destroyIspSim(sim);
    }
    // Closing first flushes the buffered lines, so the file is complete when it is read. Call it
    // after the last write that should be logged: later writes reach only the register.
    std::string logText() {
        closeRegisterLog();
        return readFile("log.txt");
    }

    driver_test::ScratchDir scratch;
    IspSim* sim = nullptr;
};

// Each line is a 0, the address and the value. 0xABCDEF shows the padding to 00abcdef, and
// 0xFFFFFFFF that a value with its top bit set is printed unsigned.
TEST_F(RegisterLog, LinesAreAddressAndValueInEightLowerCaseDigits) {
    writeRegisterLogged(sim, 0x0404, 0x18);
    writeRegisterLogged(sim, 0x16C0, 0xFFFFFFFF);
    writeRegisterLogged(sim, 0x3E68, 0xABCDEF);
    EXPECT_EQ(logText(), "0 00000404 00000018\n0 000016c0 ffffffff\n0 00003e68 00abcdef\n");
    EXPECT_EQ(registerBits(*sim->regiVari, 0x0404), 0x18u);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x16C0), 0xFFFFFFFFu);
}

// 0x0504 - 0x100 = 0x0404 serves both the store and the log line; the register at the unreduced
// address stays 0.
TEST_F(RegisterLog, RegisterBaseIsSubtractedForWriteAndLine) {
    sim->regBase = 0x100;
    writeRegisterLogged(sim, 0x0504, 7);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x0404), 7u);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x0504), 0u);
    EXPECT_EQ(logText(), "0 00000404 00000007\n");
}

TEST_F(RegisterLog, WritesWithTheLogOffOrClosedStillReachTheRegister) {
    registerLogOn = 0;
    writeRegisterLogged(sim, 0x0410, 640);
    registerLogOn = 1;
    closeRegisterLog();  // on, but no file (its creation failed)
    writeRegisterLogged(sim, 0x0414, 480);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x0410), 640u);
    EXPECT_EQ(registerBits(*sim->regiVari, 0x0414), 480u);
    EXPECT_EQ(readFile("log.txt"), "");
}

TEST_F(RegisterLog, WritesKeepTheirSideEffects) {
    // ISP_CTRL with bit 9 copies the programmed output window to its active copy.
    writeRegisterLogged(sim, reg::ISP_OUT_H_SIZE, 1280);
    // The size has to be written first: the copy takes the value that stands when this write
    // arrives. 0x200 is bit 9 alone.
    writeRegisterLogged(sim, reg::ISP_CTRL, 0x200);
    EXPECT_EQ(registerBits(*sim->regiVari, reg::ISP_OUT_H_SIZE_SHD), 1280u);
}

TEST(SimContextLog, UncreatableLogIsAnErrorAndLeavesNoneOpen) {
    // The failure count is global: it is cleared here so that the 1 below belongs to this open,
    // and again at the end so that later tests do not inherit it.
    resetOutputFailures();
    test_outputs::plan(output_kinds::kRegisterLog, {"/nonexistent-directory/log.txt"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openRegisterLog("/nonexistent-directory/log.txt"));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(registerLogFile, nullptr);
    EXPECT_EQ(registerLogPath, "/nonexistent-directory/log.txt");
    EXPECT_NE(output.find("error: cannot write /nonexistent-directory/log.txt: No such file or directory"),
              std::string::npos)
        << output;
    EXPECT_EQ(outputFailureCount(), 1) << "counted, so the run ends non-zero";
    resetOutputFailures();
    clearRunFiles();
}

uint16_t sampleAt(const IspSimBuffer& buffer, size_t offset) {
    uint16_t value;
    std::memcpy(&value, buffer.data + offset, sizeof value);
    return value;
}

// Kinds 6, 7 and 8 select hdrInput[0], [1] and [2]. Of 0x12345 only the low 16 bits, 0x2345, are
// stored. Offset 14 fills bytes 14 and 15 of 16; offset 15 would need byte 16. SIZE_MAX is tried
// because SIZE_MAX + 2 wraps to 1, which a check that adds before comparing would accept.
TEST(SimContext, StoreInputSampleKeepsInsideItsBuffer) {
    constexpr size_t kBytes = 16;
    IspSim* sim = createIspSim(0, kBytes);
    ASSERT_NE(sim, nullptr);
    struct Row {
        int kind;
        size_t offset;
        bool stored;
    };
    const Row rows[] = {
        {6, 0, true}, {7, 6, true}, {8, kBytes - 2, true},       // the last whole sample
        {8, kBytes - 1, false}, {6, kBytes, false}, {6, SIZE_MAX, false},  // would reach past the end
        {5, 0, false}, {9, 0, false}, {0, 0, false},             // no exposure buffer of that kind
    };
    for (const Row& row : rows) {
        EXPECT_EQ(storeInputSample(sim, row.kind, row.offset, 0x12345), row.stored) << row.kind << " " << row.offset;
        if (row.stored) {
            EXPECT_EQ(sampleAt(sim->hdrInput[row.kind - 6], row.offset), 0x2345) << row.offset;
        }
    }
    // Nothing else was written: every other byte is still 0.
    size_t nonZero = 0;
    for (const IspSimBuffer& buffer : sim->hdrInput)
        for (size_t i = 0; i < buffer.size; ++i) nonZero += buffer.data[i] != 0;
    // Three stored samples of two bytes each, and neither 0x23 nor 0x45 is 0: 3 * 2 = 6.
    EXPECT_EQ(nonZero, 6u);
    EXPECT_FALSE(storeInputSample(nullptr, 6, 0, 1));
    destroyIspSim(sim);
}

std::vector<uint32_t> wordsOf(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes.data(), count * 4);
    return words;
}

TEST(SimContext, WidenRawSamplesShiftsEachSampleIntoAWord) {
    // The 0xEE filler behind the samples shows that all four bytes of each word are rewritten.
    // 0xFFFF shifted left by 4 is 0xFFFF0, more than 16 bits hold.
    std::vector<uint8_t> buffer(8, 0xEE);
    const uint16_t samples[] = {0x0001, 0xFFFF};
    std::memcpy(buffer.data(), samples, sizeof samples);
    ASSERT_TRUE(widenRawSamples(buffer.data(), buffer.size(), 2));
    EXPECT_EQ(wordsOf(buffer, 2), (std::vector<uint32_t>{0x10, 0xFFFF0}));
}

// The widening is done in place: word i covers the bytes of samples 2i and 2i + 1. Going from the
// front, word 1 would destroy samples 2 and 3 before they are read, so the expected words come
// from a separate copy.
TEST(SimContext, WidenRawSamplesMatchesACopyThroughATemporary) {
    constexpr size_t kCount = 37;  // odd, so the last word overlaps no later sample
    std::vector<uint8_t> buffer(kCount * 4);
    std::vector<uint16_t> samples(kCount);
    for (size_t i = 0; i < kCount; ++i) samples[i] = static_cast<uint16_t>(i * 1777 + 3);
    std::memcpy(buffer.data(), samples.data(), kCount * 2);
    ASSERT_TRUE(widenRawSamples(buffer.data(), buffer.size(), kCount));
    std::vector<uint32_t> expected(kCount);
    for (size_t i = 0; i < kCount; ++i) expected[i] = static_cast<uint32_t>(samples[i]) << 4;
    EXPECT_EQ(wordsOf(buffer, kCount), expected);
}

// The refusal comes before the first write, so a buffer that is too small keeps its samples. A
// count of 0 succeeds and changes nothing.
TEST(SimContext, WidenRawSamplesRefusesWhatDoesNotFit) {
    std::vector<uint8_t> buffer(12, 0x11);
    const std::vector<uint8_t> untouched = buffer;
    EXPECT_FALSE(widenRawSamples(buffer.data(), buffer.size(), 4));  // 16 bytes of words in 12
    EXPECT_EQ(buffer, untouched);
    EXPECT_FALSE(widenRawSamples(nullptr, 12, 1));
    EXPECT_TRUE(widenRawSamples(buffer.data(), buffer.size(), 0));
    EXPECT_EQ(buffer, untouched);
    EXPECT_TRUE(widenRawSamples(buffer.data(), buffer.size(), 3));  // exactly full
    EXPECT_EQ(wordsOf(buffer, 3), (std::vector<uint32_t>(3, 0x11110)));
}

// frameNumber is the zero-based number of the frame just processed, and sensorFrameCount includes
// that frame: after two frames they are 1 and 2. Switching to sensor 2 takes frameNumber back to
// 0, while sensor 0 keeps its count of 2.
TEST(SimContext, ProcessFrameCountsFramesPerSensorAndCopiesTheInputSize) {
    IspSim* sim = createIspSim(0, 64);
    ASSERT_NE(sim, nullptr);
    sim->inputSize = {640, 480, 12};
    processFrame(sim);
    EXPECT_EQ(frameNumber, 0);
    EXPECT_EQ(getFrameNumber(), 0);
    processFrame(sim);
    EXPECT_EQ(frameNumber, 1);
    EXPECT_EQ(sim->regiVari->sensorFrameCount[0], 2);
    EXPECT_EQ(sim->regiVari->informSizeWidth, 640);
    EXPECT_EQ(sim->regiVari->informSizeHeight, 480);
    EXPECT_EQ(sim->regiVari->informBits, 12);
    // Sensor id 2 in ISP_SENSOR_CTRL bits 20-21 has its own count.
    storeRegister(*sim->regiVari, reg::ISP_SENSOR_CTRL, 2 << 20);
    processFrame(sim);
    EXPECT_EQ(frameNumber, 0);
    EXPECT_EQ(sim->regiVari->sensorFrameCount[2], 1);
    EXPECT_EQ(sim->regiVari->sensorFrameCount[0], 2);
    processFrame(nullptr);
    destroyIspSim(sim);
}

}  // namespace
