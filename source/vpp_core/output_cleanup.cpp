// The table of unfinished temporary files and the signal handler that removes them.
#include "vpp_core/output_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Temporary names of the open outputs, read by the signal handler: plain C strings in
// fixed slots, so the handler needs neither allocation nor locks.
constexpr int kTemporarySlots = 64;
std::atomic<char*> temporaryNames[kTemporarySlots];

void removeTemporariesAndDie(int signalNumber) {
    for (std::atomic<char*>& slot : temporaryNames) {
        if (const char* name = slot.load()) unlink(name);
    }
    static const char kMessage[] = "\nerror: interrupted; unfinished output files were removed\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

int recordUnfinishedOutput(const std::string& name) {
    char* copy = strdup(name.c_str());
    if (copy == nullptr) return -1;
    for (int k = 0; k < kTemporarySlots; ++k) {
        char* expected = nullptr;
        if (temporaryNames[k].compare_exchange_strong(expected, copy)) return k;
    }
    std::free(copy);
    return -1;
}

void forgetUnfinishedOutput(int& entry) {
    if (entry < 0) return;
    std::free(temporaryNames[entry].exchange(nullptr));
    entry = -1;
}

void removeUnfinishedOutputsOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
