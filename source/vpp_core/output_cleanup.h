// The signal dispositions of a run: every failed write a reported one, and every signal
// that ends the process removing the unfinished outputs' temporary files first (their
// table is part of the run's files, run_files.h).
#pragma once

// Called once by the program's entry:
// - SIGPIPE and SIGXFSZ are ignored, so a write to a pipe nobody reads any more, or past
//   the file-size limit, fails (EPIPE, EFBIG) and its output reports it;
// - every other signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
//   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
//   SIGSYS, SIGTRAP, SIGSTKFLT and the real-time signals) removes the temporary files of
//   the outputs still open and ends the process by the signal, except a signal ignored
//   when the program started (as under nohup, or in a background job), which stays
//   ignored;
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) removes them too, then takes its
//   course as it would have (a sanitizer's report included).
void installOutputSignalHandling();
