// The signal dispositions of a run: every failed write a reported one, every signal that
// ends the process settling the unfinished outputs first (temporary_files.h), and the
// windows in which the run names a unit of work's files, which no signal cuts.
#pragma once


// Called once by the program's entry:
// - SIGPIPE and SIGXFSZ are ignored, so a write to a pipe nobody reads any more, or past
//   the file-size limit, fails (EPIPE, EFBIG) and its output reports it;
// - every other signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
//   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
//   SIGSTKFLT and the real-time signals) settles the unfinished outputs and ends the
//   process by the signal, when its action at the start is the default: a signal ignored
//   then (nohup, a background job) stays ignored, and a handler found then (a profiler's
//   SIGPROF) stays the signal's;
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) settles them too,
//   then takes its course as it would have (a sanitizer's report included).
// The handlers run on an alternate signal stack (giveThreadAnAlternateSignalStack), so a
// stack overflow is handled like any crash.
void installOutputSignalHandling();

// Gives the calling thread an alternate signal stack of its own, unless it has one (a
// sanitizer's runtime sets up its own).
void giveThreadAnAlternateSignalStack();
// The same on every thread of the OpenMP team.
void giveEveryThreadAnAlternateSignalStack();

// While a window is open, a unit of work's files take their names: an ending signal that
// arrives meanwhile, on whichever thread, is recorded and takes effect when the last open
// window closes, so the unit is named whole or not at all. A window opened while a signal
// is already ending the run waits for the end. Windows hold no locks: the work inside
// must not wait on anything a signal handler does.
class NamingWindow {
public:
    NamingWindow();
    ~NamingWindow();
    NamingWindow(const NamingWindow&) = delete;
    NamingWindow& operator=(const NamingWindow&) = delete;
};

// Held while a thread creates a temporary file (publishes its entry, then creates it): an
// ending signal handled on another thread waits for every creation under way before it
// removes the temporary files, so that none comes into being unseen (one handled on the
// creating thread finds the entry published already). A creation begun while a signal is
// already ending the run waits for the end instead.
class CreatingTemporary {
public:
    CreatingTemporary();
    ~CreatingTemporary();
    CreatingTemporary(const CreatingTemporary&) = delete;
    CreatingTemporary& operator=(const CreatingTemporary&) = delete;

private:
    int place_ = -1;
};
