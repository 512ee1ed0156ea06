// Input loaders' shared file access: one read of the whole input file, and the
// warning for an input shorter than its announced frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Name the in-memory entry points use in their messages unless told another.
extern const char* const kMemorySourceName;

// Larger inputs are refused before anything is allocated for them.
constexpr uint64_t kMaxInputFileBytes = uint64_t{1} << 30;

enum class InputReadStatus { kOk, kCannotOpen, kTooLarge };

// Reads the whole regular file `name` into `bytes` with one read call.
InputReadStatus readInputFile(const std::string& name, std::vector<uint8_t>& bytes);

// Prints the message for a refused oversized input file.
void reportTooLargeInput(const std::string& name);

// Prints the WARNING for a headerless input that holds fewer samples than the configured
// frame; the missing samples stay 0.
void warnShortInput(const std::string& name, uint64_t samplesRead, uint64_t samplesAnnounced);

// For an input whose own header announces its frame: true, after an "error:" line with
// both counts, when the file holds fewer samples than announced. Checked before the
// announced frame is allocated.
bool refuseShortInput(const std::string& name, uint64_t samplesHeld, uint64_t samplesAnnounced);
