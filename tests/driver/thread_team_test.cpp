// How the program's OpenMP team waits: passively unless the environment says otherwise. The
// runtime shows its settings (OMP_DISPLAY_ENV) each time the program is loaded, so a program
// started again shows them twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver_test_support.h"

namespace {

struct WaitCase {
    const char* policy;      // OMP_WAIT_POLICY, null: unset
    const char* spinCount;   // GOMP_SPINCOUNT, null: unset
    int starts;              // times the runtime was loaded
    const char* shownPolicy; // the policy the last start runs with
};

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void setOrUnset(const char* name, const char* value) {
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(ThreadTeam, WaitsPassivelyUnlessTheEnvironmentSaysHow) {
    const WaitCase cases[] = {
        {nullptr, nullptr, 2, "PASSIVE"},   // started again with the passive policy
        {"active", nullptr, 1, "ACTIVE"},   // the user's choice
        {"passive", nullptr, 1, "PASSIVE"},
        {nullptr, "10000", 1, "PASSIVE"},   // a spin count is a choice too (shown as no policy)
    };
    const char* savedPolicy = std::getenv("OMP_WAIT_POLICY");
    const std::string saved = savedPolicy != nullptr ? savedPolicy : "";
    setenv("OMP_DISPLAY_ENV", "true", 1);
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(std::string("OMP_WAIT_POLICY=") + (c.policy ? c.policy : "(unset)") +
                     " GOMP_SPINCOUNT=" + (c.spinCount ? c.spinCount : "(unset)"));
        setOrUnset("OMP_WAIT_POLICY", c.policy);
        setOrUnset("GOMP_SPINCOUNT", c.spinCount);
        // No arguments: the usage message and status 15, from the last start only.
        const driver_test::ProgramRun run = driver_test::runProgram(PIPELINE_SIM_BINARY, {});
        EXPECT_EQ(run.exitStatus, 15) << run.output;
        EXPECT_EQ(countOf(run.output, "Usage: pipeline_sim.exe"), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "OMP_WAIT_POLICY = '"), c.starts) << run.output;
        const size_t last = run.output.rfind("OMP_WAIT_POLICY = '");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(run.output.compare(last, 20 + std::string(c.shownPolicy).size(),
                                     std::string("OMP_WAIT_POLICY = '") + c.shownPolicy + "'"),
                  0)
            << run.output.substr(last, 40);
    }
    unsetenv("OMP_DISPLAY_ENV");
    unsetenv("GOMP_SPINCOUNT");
    setOrUnset("OMP_WAIT_POLICY", savedPolicy != nullptr ? saved.c_str() : nullptr);
}

}  // namespace
