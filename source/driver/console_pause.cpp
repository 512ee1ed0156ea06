// Console pause after a failed run.
#include "driver/console_pause.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

bool pauseForKey(int input) {
    if (!isatty(input)) return false;
    std::printf("Press any key to continue . . . ");
    std::fflush(stdout);
    // One key, not a whole line: switch the terminal out of line mode for the read.
    termios saved{};
    const bool raw = tcgetattr(input, &saved) == 0;
    if (raw) {
        termios oneKey = saved;
        oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        oneKey.c_cc[VMIN] = 1;
        oneKey.c_cc[VTIME] = 0;
        tcsetattr(input, TCSANOW, &oneKey);
    }
    char key;
    const ssize_t got = read(input, &key, 1);
    (void)got;  // a closed terminal ends the wait as well as a key does
    if (raw) tcsetattr(input, TCSANOW, &saved);
    std::printf("\n");
    return true;
}
