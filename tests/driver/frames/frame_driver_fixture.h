// Fixture of the per-frame driver tests: a scratch working directory with a dump-case
// directory, a small simulator context, the process-wide values at their defaults, the
// frame-0 register log open as configuration leaves it, the plan of what the frames write,
// and input-file writers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "../../printed_text.h"
#include "../driver_test_support.h"
#include "driver/dng_loader.h"
#include "driver/dump_case.h"
#include "driver/input_series.h"
#include "driver/output_kinds.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "frame_test_support.h"

namespace frame_test {

// Bytes of each simulator buffer in these tests: room for the small frames they feed.
constexpr size_t kTestBufferBytes = 4096;

// Plans what frame `frameIndex` (counted from start_frame) writes for the series set in
// simConfig, named as the run names them: its register log, each exposure's input dump
// and the records beside its input, and the DNG loader's sample dump.
inline void planFrameWrites(int frameIndex) {
    const int frame = start_frame + frameIndex;
    test_outputs::plan(output_kinds::kRegisterLog, {dumpCaseFilePath(registerLogFileName(frame))});
    test_outputs::plan(output_kinds::kDngSampleDump, {kDngInputDumpName});
    for (int slot = 0; slot < 3; ++slot) {
        const std::string& series = simConfig.inputFileName[slot];
        if (series.empty()) continue;
        const InputDumpNameParts dump = inputDumpNameParts(slot, frameIndex);
        test_outputs::planPattern(output_kinds::kInputDump, dumpCaseFilePath(dump.beforeSize), dump.afterSize);
        const std::string input = seriesFileName(series, frame);
        test_outputs::plan(output_kinds::kExposureRecord, {exposureFileName(input, frame)});
        test_outputs::plan(output_kinds::kWhiteBalanceRecord, {awbCcFileName(input, frame)});
    }
}

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        simConfig = SimConfig{};
        start_frame = 0;
        dump_case_enable = 1;
        case_directory = "case";
        ASSERT_EQ(mkdir("case", 0755), 0);
        sensor_type = 0;
        sensorGain = 1.0f;
        integration_time = 0.02f;
        adpf_enable = 0;
        DEFOG_enable = 0;
        GWDR_enable = 0;
        wdr4CurveUpdate = 0;
        WDR4_global_strength = 64;
        wdr3FirmwareConfig = {1, 84, 32, 64, 0};
        denoise2dSigma = 0.0;
        aecDigitalGain = 1.0f;
        denoise3dSensorGain = 8.0f;
        eeSensorGain = 8.0f;
        sim_ = createIspSim(0, kTestBufferBytes);
        ASSERT_NE(sim_, nullptr);
        registerLogOn = 1;
        clearRunFiles();
        // What configuration and frame 0's start write in the dump case.
        test_outputs::plan(output_kinds::kRegisterLog, {frame0Log()});
        test_outputs::plan(output_kinds::kBlockList, {dumpCaseFilePath(kBlockListFileName)});
        ASSERT_TRUE(openRegisterLog(frame0Log()));
    }

    void TearDown() override {
        closeFrameDumpFiles();
        registerLogOn = 0;
        registerLogPath.clear();
        clearRunFiles();
        destroyIspSim(sim_);
    }

    static std::string frame0Log() { return "case/dump_isp0_sensor0_register_frame0.txt"; }

    // The lines of a register log so far (the open one is flushed first).
    static std::vector<std::string> logLines(const std::string& path) {
        if (registerLogFile) std::fflush(registerLogFile);
        return splitLines(path == registerLogPath && registerLogFile ? readOpenFile(path) : readFile(path));
    }


    uint16_t fedValue(int slot, size_t k) const {
        uint16_t value;
        std::memcpy(&value, sim_->hdrInput[slot].data + 2 * k, sizeof value);
        return value;
    }

    driver_test::ScratchDir scratch_;
    IspSim* sim_ = nullptr;
};

// Headerless samples of 9-16 bits: two bytes little-endian each.
inline std::string rawSamples16(const std::vector<uint16_t>& samples) {
    std::string bytes;
    for (uint16_t s : samples) {
        bytes += static_cast<char>(s & 0xFF);
        bytes += static_cast<char>(s >> 8);
    }
    return bytes;
}

// A binary PGM (P5) of width x height samples with the given maximum value.
inline std::string pgmFile(int width, int height, int maxValue, const std::vector<uint16_t>& samples) {
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                        std::to_string(maxValue) + "\n";
    for (uint16_t s : samples) {
        if (maxValue > 255) bytes += static_cast<char>(s >> 8);
        bytes += static_cast<char>(s & 0xFF);
    }
    return bytes;
}

// A VAW file: 128-byte header (width, height, bits, type), then 4-byte samples.
inline std::string vawFile32(int width, int height, int bits, const std::vector<uint32_t>& words) {
    std::string bytes(128, '\0');
    bytes[0] = static_cast<char>(width & 0xFF);
    bytes[1] = static_cast<char>(width >> 8);
    bytes[2] = static_cast<char>(height & 0xFF);
    bytes[3] = static_cast<char>(height >> 8);
    bytes[4] = static_cast<char>(bits);
    bytes[5] = 0;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>((w >> (8 * b)) & 0xFF);
    return bytes;
}

}  // namespace frame_test
