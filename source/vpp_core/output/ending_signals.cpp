// The run's signal handlers, their alternate stacks, and the naming windows.
#include "vpp_core/output/ending_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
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

// The thread that installed the handlers, which runs the run: the only one that handles an
// ending signal.
std::atomic<pid_t> runThread{0};
// The ending signals, the real-time ones included; filled at installation.
sigset_t endingSignals;

// Sends `signalNumber` to the run's thread (async-signal-safe).
void sendToTheRunThread(int signalNumber) {
    const pid_t target = runThread.load();
    if (target == 0 || target == gettid())
        raise(signalNumber);
    else
        tgkill(getpid(), target, signalNumber);
}

// With an empty mask, so that whatever else arrives meanwhile (the crash being handled
// raised again, a second signal whose default action ends the process) takes its course.
[[noreturn]] void waitForTheEnd() {
    sigset_t none;
    sigemptyset(&none);
    for (;;) sigsuspend(&none);
}

// Whether the handler of `signalNumber` ends the run now: false when a naming window is
// open (the signal is recorded for its close). A handler that finds a crash ending the run
// already waits for that end.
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

// The handler's line, only when standard error takes it at once: a console whose reader
// reads nothing (a full pipe, a stopped terminal) never holds the end back. The descriptor
// is shared with other processes, so its flags stay as they are: one write of a line
// shorter than PIPE_BUF after a poll that found room, which a pipe takes whole.
void tellTheConsole() {
    static const char kMessage[] = "\nerror: interrupted; unfinished output files were removed\n";
    struct pollfd room = {STDERR_FILENO, POLLOUT, 0};
    if (poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0)
        (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
}

// The default action is restored and the signal unblocked before it is raised, so it ends
// the process here and now: no other signal pending meanwhile is handled first.
[[noreturn]] void endBySignal(int signalNumber) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);  // never: every ending signal's default action ends the process
}

void endTheRun(int signalNumber, siginfo_t*, void* context) {
    const int savedErrno = errno;
    if (gettid() != runThread.load()) {
        // A thread that did not block the ending signals: the run's thread finishes the
        // run, and this one takes none of them any more once the handler returns.
        sendToTheRunThread(signalNumber);
        sigset_t& maskAfterwards = static_cast<ucontext_t*>(context)->uc_sigmask;
        sigorset(&maskAfterwards, &maskAfterwards, &endingSignals);
        errno = savedErrno;
        return;
    }
    if (!claimTheEnd(signalNumber)) {
        errno = savedErrno;
        return;
    }
    settleUnfinishedOutputs();
    tellTheConsole();
    endBySignal(signalNumber);
}

// The signal stays blocked while the handler runs: raised again, it reaches the earlier
// action when the handler returns (and a fault that repeats meets it anyway). A fault is
// handled on the thread that made it, while the run's thread may go on: a file it creates
// meanwhile is removed by leaveNothingIfTheRunIsEnding.
void settleAndCrash(int signalNumber, siginfo_t*, void*) {
    runState.store(kEnding);
    settleUnfinishedOutputs();
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    raise(signalNumber);
}

// While a handler runs every ending signal waits, so that none interrupts the settling.
struct sigaction handlerAction(void (*handler)(int, siginfo_t*, void*), const sigset_t& blocked) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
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
    runThread.store(gettid());
    giveThreadAnAlternateSignalStack();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignore, nullptr);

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

void startTheTeamForSignals(void (*startTeam)()) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &endingSignals, &before);
    startTeam();
#pragma omp parallel
    {
        giveThreadAnAlternateSignalStack();
        if (gettid() != runThread.load()) pthread_sigmask(SIG_BLOCK, &endingSignals, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void passOnTheTeamsSignals() {
#pragma omp parallel
    if (gettid() != runThread.load()) {
        const struct timespec now = {0, 0};
        for (int signalNumber; (signalNumber = sigtimedwait(&endingSignals, nullptr, &now)) > 0;)
            sendToTheRunThread(signalNumber);
    }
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
            if (next == 0 && (state & kRecordedSignal) != 0) sendToTheRunThread(state & kRecordedSignal);
            return;
        }
    }
}

void leaveNothingIfTheRunIsEnding(const char* created) {
    if (runState.load() != kEnding) return;
    unlink(created);
    waitForTheEnd();
}
