// Console pause after a failed run: waits for a key only when a person is at the
// terminal, so scripts and CI never hang on it.
#pragma once

// Prints "Press any key to continue . . . " and waits for one key when the file
// descriptor `input` is a terminal; returns at once, printing nothing, otherwise.
// Returns whether it waited.
bool pauseForKey(int input);
