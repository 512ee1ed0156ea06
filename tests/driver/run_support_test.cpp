// The pieces around a run: the console pause and the process exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "driver/console_pause.h"
#include "driver/run_simulator.h"

namespace {

// Scripts and CI feed no terminal: the pause returns at once instead of waiting.
TEST(ConsolePause, DoesNotWaitWithoutATerminal) {
    const int devNull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    EXPECT_FALSE(pauseForKey(devNull));
    close(devNull);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(pauseForKey(pipeFds[0]));  // an empty pipe would block a read
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(ExitStatus, EveryFailureStaysNonZero) {
    const int rows[][2] = {{0, 0}, {2, 2}, {5, 5}, {10, 10}, {15, 15}, {256, 1}, {512, 1}, {-1, 255}, {258, 2}};
    for (const auto& row : rows) EXPECT_EQ(processExitStatus(row[0]), row[1]) << row[0];
}

}  // namespace
