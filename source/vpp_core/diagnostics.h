// The program's own diagnostics: "error: ..." and "warning: ..." lines for people and
// scripts. Each goes to standard error as one whole line that starts a line, after
// standard output has been flushed, so that it follows the text printed before it
// wherever the two streams end up. Each counts in the run's summary as a logger's ERROR
// or WARNING line does. Messages whose wording is the modelled program's own keep the
// stream they were written to there and do not come through here.
#pragma once

// Prints "error: " and the formatted text, with a final newline when the text has none.
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "warning: " and the formatted text, with a final newline when the text has none.
void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends standard output, printf's text and std::cout's alike, through one stream that
// notes whether the last character it wrote ended a line, in order, so that a
// diagnostic after text without a newline (the calibration reader's trace) still starts
// a line; standard error (fputs and std::cerr alike) through a stream of its own. A write
// of either that would block (a non-blocking pipe whose reader is slow) waits for the
// reader; only a real failure ends it. Called once by the program's entry; before it, and
// in a process that never calls it, diagnostics only flush standard output first.
void trackConsoleLines();

// What a line on standard error does first: flushes standard output and, when that left
// a line open and standard error reaches the same file, terminal or pipe, ends the line
// there with a newline on standard error. Standard output's own bytes never change.
void startDiagnosticLine();

// Flushes standard output (std::cout's text and printf's). Standard output is one of the
// run's outputs: the first write of it that failed (ENOSPC on /dev/full, EPIPE when its
// reader has gone) is reported once, "error: cannot write standard output: REASON", and
// counted with the failed outputs (outputFailureCount). Only the tracked standard output
// (trackConsoleLines) notices failed writes.
void flushConsole();

// Standard output and error are outputs of the run like its files, and may not be written
// before the run knows they reach none of its inputs (`pipeline_sim -pf c.ini 1<>in1.raw`
// must not write the banner into in1.raw). holdConsole keeps what both streams are given
// in memory, in order, from then on (the tracked streams only: trackConsoleLines first);
// releaseConsole writes it, and from then on the console is written at once. A stream
// that reaches an input (`outputOnInput`, `errorOnInput`) is never written: its text goes
// to the other stream, or nowhere when both reach inputs. An ending signal while the text
// is held leaves it unwritten.
void holdConsole();
void releaseConsole(bool outputOnInput, bool errorOnInput);
