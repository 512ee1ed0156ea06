// The run's OpenMP team under load: the free cores, never more than wanted, at least one.
#include "driver/thread_team.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ThreadTeam, TakesTheCoresTheLoadLeavesFree) {
    struct Case {
        int wanted, cores;
        double load;
        int team;
    };
    const Case cases[] = {
        {8, 8, 0.0, 8},  {8, 8, 0.49, 8}, {8, 8, 0.5, 7}, {8, 8, 5.2, 3},  {8, 8, 7.6, 1},
        {8, 8, 30.0, 1}, {4, 8, 2.0, 4},  {1, 8, 0.0, 1}, {16, 8, 1.0, 7}, {8, 8, -1.0, 8},
        {8, 8, std::nan(""), 8},  // no usable load figure: the team as wanted
    };
    for (const Case& c : cases)
        EXPECT_EQ(teamForLoad(c.wanted, c.cores, c.load), c.team) << c.wanted << " on " << c.cores << " at " << c.load;
}

}  // namespace
