// Where the run looks up the files the configuration names: relative names are taken from
// the working directory, never from the configuration file's folder. The note that says so,
// for the messages about a file that is not found.
#pragma once

#include <string>

// "looked up in the working directory DIR, not beside the configuration".
std::string workingDirectoryLookup();

// For an input `name` that is missing: "; names are looked up in the working directory
// DIR, not beside the configuration" when the name is relative and the configuration
// lies in another directory than the working one; "" otherwise.
std::string missingInputNote(const std::string& name);
