// Test fixture of the tuning readers: a simulator context, a configuration loaded from
// text and the register log of one reader call (planned), parsed into (address, value)
// writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "driver/config_access.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/parameters.h"

namespace tuning_test {

struct Write {
    uint32_t address;
    uint32_t value;
    bool operator==(const Write& other) const { return address == other.address && value == other.value; }
};
inline std::ostream& operator<<(std::ostream& out, const Write& w) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x=%08x", w.address, w.value);
    return out << text;
}
using Writes = std::vector<Write>;

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TuningReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tuning_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
        sim_ = createIspSim(0, 4096);
        ASSERT_NE(sim_, nullptr);
        test_outputs::plan(output_kinds::kRegisterLog, {dir_ + "/register.log"});
    }
    void TearDown() override {
        closeRegisterLog();
        registerLogOn = 0;
        clearRunFiles();
        destroyIspSim(sim_);
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Loads `ini` as the configuration.
    void loadIni(const std::string& ini) {
        Parameters::clear();
        loadConfigText((dir_ + "/config.ini").c_str(), ini);
    }

    // Runs `reader` on the configuration `ini` and returns its logged writes.
    template <typename Reader>
    Writes run(Reader reader, const std::string& ini) {
        loadIni(ini);
        const std::string logPath = dir_ + "/register.log";
        EXPECT_TRUE(openRegisterLog(logPath));
        registerLogOn = 1;
        reader(*sim_);
        closeRegisterLog();
        registerLogOn = 0;
        Writes writes;
        std::istringstream lines(readWholeFile(logPath));
        for (std::string line; std::getline(lines, line);) {
            unsigned address = 0;
            unsigned value = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "0 %8x %8x", &address, &value), 2) << line;
            EXPECT_EQ(line.size(), 19u) << line;
            writes.push_back({address, value});
        }
        return writes;
    }

    // Runs `reader` as run does, keeping what it printed on standard error (its "error:"
    // and "warning:" lines) in `diagnostics_`.
    template <typename Reader>
    Writes runDiagnosed(Reader reader, const std::string& ini) {
        ::testing::internal::CaptureStderr();
        const Writes writes = run(reader, ini);
        diagnostics_ = ::testing::internal::GetCapturedStderr();
        return writes;
    }

    // The configuration's status after the readers that ran: 10 when they refused a
    // value (its closing "error:" line is not kept).
    int refusedStatus() {
        ::testing::internal::CaptureStderr();
        const int status = refusedConfigValues();
        ::testing::internal::GetCapturedStderr();
        return status;
    }

    // How many lines of `diagnostics_` start with `prefix` ("warning: ").
    size_t diagnosticLines(const std::string& prefix) const {
        size_t count = 0;
        std::istringstream lines(diagnostics_);
        for (std::string line; std::getline(lines, line);) count += line.compare(0, prefix.size(), prefix) == 0;
        return count;
    }

    uint32_t reg(uint32_t address) const { return registerBits(*sim_->regiVari, address); }

    std::string dir_;
    std::string diagnostics_;
    IspSim* sim_ = nullptr;
};

}  // namespace tuning_test
