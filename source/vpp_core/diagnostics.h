// The program's own diagnostics: "error: ..." and "warning: ..." lines for people and
// scripts. Each goes to standard error as one whole line, after standard output has
// been flushed, so that it follows the text printed before it wherever the two streams
// end up. Each counts in the run's summary as a logger's ERROR or WARNING line does.
// Messages whose wording is the modelled program's own keep the stream they
// were written to there and do not come through here.
#pragma once

// Prints "error: " and the formatted text, with a final newline when the text has none.
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "warning: " and the formatted text, with a final newline when the text has none.
void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
