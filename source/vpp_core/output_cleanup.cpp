// The table of unfinished temporary files and the signal handler that removes them.
#include "vpp_core/output_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "vpp_core/run_files.h"

namespace {

// One temporary file's entry. A handler on any thread may read it while its owner writes
// it, so the name is read as under a sequence lock: `sequence` is odd while the entry
// holds a file (armed) and changes whenever the entry is disarmed, so a name copied
// between two equal odd readings is whole. The name's characters are atomics of their
// own, so no read ever races a write.
struct Entry {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> sequence{0};
    std::atomic<char> name[PATH_MAX];
};

// Entries come in blocks that are never freed: the first is static, each later one is
// added when every entry is taken, and a handler walks the chain without locks.
constexpr int kEntriesPerBlock = 64;
struct Block {
    Entry entries[kEntriesPerBlock];
    std::atomic<Block*> next{nullptr};
};
Block firstBlock;

Entry* entryAt(int index) {
    Block* block = &firstBlock;
    for (int k = index / kEntriesPerBlock; k > 0 && block != nullptr; --k) block = block->next.load();
    return block != nullptr ? &block->entries[index % kEntriesPerBlock] : nullptr;
}

// Copies the name of an armed entry into `copy`; false when the entry holds no file, or
// changed while it was read too often to tell.
bool copyArmedName(const Entry& entry, char (&copy)[PATH_MAX]) {
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const unsigned before = entry.sequence.load(std::memory_order_acquire);
        if ((before & 1u) == 0) return false;
        for (size_t k = 0; k < PATH_MAX; ++k) {
            copy[k] = entry.name[k].load(std::memory_order_relaxed);
            if (copy[k] == '\0') break;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (entry.sequence.load(std::memory_order_relaxed) == before) return true;
    }
    return false;
}

void removeTemporaries() {
    for (Block* block = &firstBlock; block != nullptr; block = block->next.load()) {
        for (const Entry& entry : block->entries) {
            char name[PATH_MAX];
            if (copyArmedName(entry, name)) unlink(name);
        }
    }
}

// Signals whose default action ends the process, besides the crashes and the two that
// are ignored; the real-time signals are added at installation.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// What each crash signal did before: the default, or a sanitizer's report.
struct sigaction previousActions[NSIG];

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

// Ends the process by `signalNumber` through the handler, unless the signal was ignored
// when the program started.
void installEndingHandler(int signalNumber, const struct sigaction& ending) {
    struct sigaction atStart {};
    if (sigaction(signalNumber, nullptr, &atStart) == 0 && atStart.sa_handler != SIG_IGN)
        sigaction(signalNumber, &ending, nullptr);
}

}  // namespace

int reserveUnfinishedOutput(const std::string& name) {
    if (name.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int index = 0;
    for (Block* block = &firstBlock;; block = block->next.load()) {
        for (Entry& entry : block->entries) {
            bool expected = false;
            if (entry.taken.compare_exchange_strong(expected, true)) {
                for (size_t k = 0; k <= name.size(); ++k) entry.name[k].store(name.c_str()[k], std::memory_order_relaxed);
                entry.sequence.fetch_add(1, std::memory_order_release);
                return index;
            }
            ++index;
        }
        if (block->next.load() == nullptr) {
            Block* added = new Block;
            Block* expected = nullptr;
            if (!block->next.compare_exchange_strong(expected, added)) delete added;  // another thread added one
        }
    }
}

void forgetUnfinishedOutput(int& entry) {
    if (entry < 0) return;
    if (Entry* found = entryAt(entry)) {
        found->sequence.fetch_add(1, std::memory_order_release);
        found->taken.store(false, std::memory_order_release);
    }
    entry = -1;
}

void installOutputSignalHandling() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignore, nullptr);

    const struct sigaction ending = handlerAction(removeTemporariesAndDie);
    for (const int signalNumber : kEndingSignals) installEndingHandler(signalNumber, ending);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        installEndingHandler(signalNumber, ending);
    const struct sigaction crash = handlerAction(removeTemporariesAndCrash);
    for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &crash, &previousActions[signalNumber]);
}
