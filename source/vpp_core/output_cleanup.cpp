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

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// What each crash signal did before: the default, or a sanitizer's report.
struct sigaction previousActions[NSIG];

void removeTemporaries() {
    for (std::atomic<char*>& slot : temporaryNames) {
        if (const char* name = slot.load()) unlink(name);
    }
}

void removeTemporariesAndDie(int signalNumber) {
    removeTemporaries();
    static const char kMessage[] = "\nerror: interrupted; unfinished output files were removed\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// The signal stays blocked while the handler runs: raised again, it reaches the earlier
// action when the handler returns (and a fault that repeats meets it anyway).
void removeTemporariesAndCrash(int signalNumber) {
    removeTemporaries();
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    std::raise(signalNumber);
}

struct sigaction handlerAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;  // on a sanitizer's alternate stack, when it set one up
    sigemptyset(&action.sa_mask);
    return action;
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

void installOutputSignalHandling() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignore, nullptr);

    const struct sigaction ending = handlerAction(removeTemporariesAndDie);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction atStart {};
        if (sigaction(signalNumber, nullptr, &atStart) == 0 && atStart.sa_handler != SIG_IGN)
            sigaction(signalNumber, &ending, nullptr);
    }
    const struct sigaction crash = handlerAction(removeTemporariesAndCrash);
    for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &crash, &previousActions[signalNumber]);
}
