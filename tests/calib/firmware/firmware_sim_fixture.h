// Fixture of the firmware tests that write registers: a small simulator context with the
// register log (planned) open in the test's temporary directory, the log's lines, and direct register
// stores for the statistics the firmware reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "calib/calib_db_store.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"

class FirmwareSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim_ = createIspSim(0, 4096);
        ASSERT_NE(sim_, nullptr);
        logPath_ = ::testing::TempDir() + "firmware_log_" + std::to_string(::getpid()) + ".txt";
        test_outputs::plan(output_kinds::kRegisterLog, {logPath_});
        ASSERT_TRUE(openRegisterLog(logPath_));
        registerLogOn = 1;
    }
    void TearDown() override {
        closeRegisterLog();
        registerLogOn = 0;
        clearRunFiles();
        destroyIspSim(sim_);
        calibDbDestroy();
        std::remove(logPath_.c_str());
    }
    void store(uint32_t address, uint32_t value) { storeRegister(*sim_->regiVari, address, static_cast<int32_t>(value)); }
    uint32_t value(uint32_t address) const { return registerBits(*sim_->regiVari, address); }
    // The lines logged since the last call.
    std::vector<std::string> logLines() {
        closeRegisterLog();
        std::ifstream in(logPath_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        openRegisterLog(logPath_);
        return lines;
    }
    static std::string line(uint32_t address, uint32_t value) {
        char text[32];
        std::snprintf(text, sizeof text, "0 %08x %08x", address, value);
        return text;
    }

    IspSim* sim_ = nullptr;
    std::string logPath_;
};
