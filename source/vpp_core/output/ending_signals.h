// The signal dispositions of a run: every failed write a reported one, every signal that
// ends the process settling the unfinished outputs first (temporary_files.h), and the
// windows in which the run names a unit of work's files, which no signal cuts.
//
// An ending signal is handled on the run's own thread (the one that installed the
// handlers), whatever thread it reaches, so the handler and the code it interrupts never
// write one file at once: the threads the run starts block the ending signals
// (startTheTeamForSignals), and a thread that did not block them (one a library started)
// passes the signal on to the run's thread and blocks them from then on.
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
// stack overflow is handled like any crash. The handler of an ending signal never waits:
// its "error: interrupted" line is written only when standard error takes it at once, and
// a second ending signal that arrives meanwhile ends the process as the first does.
void installOutputSignalHandling();

// Gives the calling thread an alternate signal stack of its own, unless it has one (a
// sanitizer's runtime sets up its own).
void giveThreadAnAlternateSignalStack();

// Starts the OpenMP team: `startTeam` runs its first parallel region with the ending
// signals blocked on the calling thread, so that every thread the runtime makes starts
// with them blocked; then every thread of the team gets an alternate signal stack (a worker
// that overflows its stack still removes the unfinished files) and keeps the ending
// signals blocked, but the run's own thread, which takes them again. A thread the runtime
// makes later (a larger team) starts with the run's thread's mask: the first ending signal
// that reaches it is passed on and blocks them there.
void startTheTeamForSignals(void (*startTeam)());

// A signal sent to one thread of the team by its thread ID (tgkill) stays pending there,
// blocked, while a frame runs. Called between frames (one short parallel region, a system
// call a thread): each such signal is passed on to the run's thread, which ends the run by
// it, the frames completed so far whole, as by one that has just arrived.
void passOnTheTeamsSignals();

// While a window is open, a unit of work's files take their names (or the run makes a
// directory and lists it): an ending signal that arrives meanwhile is recorded and takes
// effect, on the run's thread, when the last open window closes, so the unit is named
// whole or not at all. A window opened while a crash is ending the run waits for the end.
// Windows hold no locks: the work inside must not wait on anything a signal handler does,
// nor on a reader (a FIFO's, the console's), as the signal waits with it.
class NamingWindow {
public:
    NamingWindow();
    ~NamingWindow();
    NamingWindow(const NamingWindow&) = delete;
    NamingWindow& operator=(const NamingWindow&) = delete;
};

// Called by a thread right after it created a file listed among the unfinished outputs
// (temporary_files.h): when a crash handled on another thread is ending the run, its
// settling may have looked for the file before it existed, so `created` is removed here and
// the thread waits for the end.
void leaveNothingIfTheRunIsEnding(const char* created);
