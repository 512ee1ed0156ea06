// The program's OpenMP team is the runtime's own: the OMP_* settings act as the runtime
// documents them, in the one start of the program. The runtime shows its settings
// (OMP_DISPLAY_ENV) each time it is loaded, so a program started a second time would show
// them twice, the second time with the places its first start bound it to.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "driver_test_support.h"

namespace {

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The places of the runtime's "OMP_PLACES = '{0},{1}'" line, or -1 without one.
int placesShown(const std::string& output) {
    const std::string key = "OMP_PLACES = '";
    const size_t at = output.find(key);
    if (at == std::string::npos) return -1;
    const size_t end = output.find('\'', at + key.size());
    return countOf(output.substr(at + key.size(), end - at - key.size()), "{");
}

// Runs the program on a set of CPUs that the calling thread is pinned to meanwhile (the
// child inherits the mask), so the places the runtime finds do not depend on the machine.
class PinnedToFourCpus {
public:
    PinnedToFourCpus() {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0 || CPU_COUNT(&saved_) < 4) return;
        cpu_set_t four;
        CPU_ZERO(&four);
        for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&four) < 4; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &four);
        pinned_ = sched_setaffinity(0, sizeof four, &four) == 0;
    }
    ~PinnedToFourCpus() {
        if (pinned_) (void)sched_setaffinity(0, sizeof saved_, &saved_);
    }
    PinnedToFourCpus(const PinnedToFourCpus&) = delete;
    PinnedToFourCpus& operator=(const PinnedToFourCpus&) = delete;
    bool pinned() const { return pinned_; }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

struct PlacementCase {
    const char* name;   // the OMP_* variable set besides OMP_NUM_THREADS=4
    const char* value;
};

TEST(ThreadTeam, TheRuntimeStartsOnceWithThePlacesTheEnvironmentAsksFor) {
    const PlacementCase cases[] = {
        {"OMP_PROC_BIND", "spread"},  // the default places: one per CPU the process may use
        {"OMP_PLACES", "threads"},
    };
    PinnedToFourCpus cpus;
    if (!cpus.pinned()) GTEST_SKIP() << "fewer than 4 CPUs available";
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        driver_test::ProgramOptions options;
        options.environment = {{"OMP_DISPLAY_ENV", "true"}, {"OMP_NUM_THREADS", "4"}, {c.name, c.value}};
        // The runtime's own waiting: how the team waits must not change how often it starts
        // (--help starts no team, so nothing spins).
        options.unsetEnvironment = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"};
        const driver_test::ProgramRun run = driver_test::runProgram(PIPELINE_SIM_BINARY, {"--help"}, options);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(countOf(run.output, "OPENMP DISPLAY ENVIRONMENT BEGIN"), 1) << run.output;
        EXPECT_EQ(countOf(run.output, "Usage: pipeline_sim"), 1) << run.output;
        EXPECT_EQ(placesShown(run.output), 4) << run.output;
    }
}

}  // namespace
