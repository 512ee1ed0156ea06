// The run's signal handlers, their alternate stacks, and the naming windows.
#include "vpp_core/output/ending_signals.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "vpp_core/output/temporary_files.h"

namespace {

// Signals whose default action ends the process, besides the crashes and the two that
// are ignored; the real-time signals are added at installation.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// What each crash signal did before: the default, or a sanitizer's report.
struct sigaction previousActions[NSIG];

// The run's state as the handlers see it, in one word: 0 while nothing is named and no
// signal acts; kEnding once a handler has begun ending the run; otherwise the number of
// open naming windows times kOneWindow, plus the number of the first ending signal that
// arrived while they were open (0 for none; signal numbers stay below 65).
constexpr int kOneWindow = 1 << 8;
constexpr int kRecordedSignal = kOneWindow - 1;
constexpr int kEnding = -1;
std::atomic<int> runState{0};

// The threads creating a temporary file (CreatingTemporary), by thread ID; 0 is a free place.
constexpr int kCreatorPlaces = 64;
std::atomic<pid_t> creators[kCreatorPlaces];

// Waits until no thread but this one is creating a temporary file.
void waitForTheCreations() {
    const pid_t self = gettid();
    const struct timespec pause = {0, 100 * 1000};
    for (const std::atomic<pid_t>& creator : creators) {
        for (pid_t id = creator.load(); id != 0 && id != self; id = creator.load()) nanosleep(&pause, nullptr);
    }
}

// This thread creates no temporary file any more (it waits for the end).
void leaveTheCreations() {
    const pid_t self = gettid();
    for (std::atomic<pid_t>& creator : creators) {
        pid_t id = self;
        creator.compare_exchange_strong(id, 0);
    }
}

[[noreturn]] void waitForTheEnd() {
    leaveTheCreations();
    for (;;) pause();
}

// Whether the handler of `signalNumber` ends the run now: false when a naming window is
// open (the signal is recorded for its close). A thread that finds another handler ending
// the run already waits for that end.
bool claimTheEnd(int signalNumber) {
    int state = runState.load();
    for (;;) {
        if (state == kEnding) waitForTheEnd();
        if (state >= kOneWindow) {
            if ((state & kRecordedSignal) != 0 || runState.compare_exchange_weak(state, state | signalNumber))
                return false;
        } else if (runState.compare_exchange_weak(state, kEnding)) {
            return true;
        }
    }
}

void endTheRun(int signalNumber) {
    const int savedErrno = errno;
    if (!claimTheEnd(signalNumber)) {
        errno = savedErrno;
        return;
    }
    // Every temporary file another thread is creating is listed before the table is read.
    waitForTheCreations();
    settleUnfinishedOutputs();
    static const char kMessage[] = "\nerror: interrupted; unfinished output files were removed\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    // Blocked while the handler runs: the default action ends the process on its return.
    raise(signalNumber);
}

// The signal stays blocked while the handler runs: raised again, it reaches the earlier
// action when the handler returns (and a fault that repeats meets it anyway).
void settleAndCrash(int signalNumber) {
    runState.store(kEnding);
    waitForTheCreations();
    settleUnfinishedOutputs();
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    raise(signalNumber);
}

// While a handler runs every ending signal waits, so that none interrupts the settling.
struct sigaction handlerAction(void (*handler)(int), const sigset_t& blocked) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    action.sa_mask = blocked;
    return action;
}

// Ends the process by `signalNumber` through the handler when the signal's action at the
// start is the default one.
void installEndingHandler(int signalNumber, const struct sigaction& ending) {
    struct sigaction atStart {};
    if (sigaction(signalNumber, nullptr, &atStart) != 0) return;
    if ((atStart.sa_flags & SA_SIGINFO) == 0 && atStart.sa_handler == SIG_DFL)
        sigaction(signalNumber, &ending, nullptr);
}

}  // namespace

void installOutputSignalHandling() {
    giveThreadAnAlternateSignalStack();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignore, nullptr);

    sigset_t endingSignals;
    sigemptyset(&endingSignals);
    for (const int signalNumber : kEndingSignals) sigaddset(&endingSignals, signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&endingSignals, signalNumber);

    const struct sigaction ending = handlerAction(endTheRun, endingSignals);
    for (const int signalNumber : kEndingSignals) installEndingHandler(signalNumber, ending);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        installEndingHandler(signalNumber, ending);
    const struct sigaction crash = handlerAction(settleAndCrash, endingSignals);
    for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &crash, &previousActions[signalNumber]);
}

void giveThreadAnAlternateSignalStack() {
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    // Room for the handlers' copies of names (a few PATH_MAX buffers) and a sanitizer's
    // report; never freed, as the thread keeps it to its end.
    const size_t size = std::max<size_t>(64 * 1024, 4 * static_cast<size_t>(SIGSTKSZ));
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t alternate {};
    alternate.ss_sp = memory;
    alternate.ss_size = size;
    if (sigaltstack(&alternate, nullptr) != 0) munmap(memory, size);
}

void giveEveryThreadAnAlternateSignalStack() {
#pragma omp parallel
    giveThreadAnAlternateSignalStack();
}

NamingWindow::NamingWindow() {
    int state = runState.load();
    for (;;) {
        if (state == kEnding) waitForTheEnd();
        if (runState.compare_exchange_weak(state, state + kOneWindow)) return;
    }
}

NamingWindow::~NamingWindow() {
    int state = runState.load();
    for (;;) {
        if (state == kEnding) waitForTheEnd();  // a crash is being handled
        const int rest = state - kOneWindow;
        const int next = rest >= kOneWindow ? rest : 0;
        if (runState.compare_exchange_weak(state, next)) {
            if (next == 0 && (state & kRecordedSignal) != 0) raise(state & kRecordedSignal);
            return;
        }
    }
}

CreatingTemporary::CreatingTemporary() {
    const pid_t self = gettid();
    while (place_ < 0) {
        for (int k = 0; k < kCreatorPlaces && place_ < 0; ++k) {
            pid_t free = 0;
            if (creators[k].compare_exchange_strong(free, self)) place_ = k;
        }
        if (place_ < 0) sched_yield();  // more threads than places create files at once
    }
    if (runState.load() == kEnding) waitForTheEnd();
}

CreatingTemporary::~CreatingTemporary() { creators[place_].store(0); }
