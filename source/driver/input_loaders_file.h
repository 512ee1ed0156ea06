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

// Reads the whole regular file `name` into `bytes` with one read call. When it fails,
// `problem` (when passed) receives why: the system's reason, "Is a directory", "Not a
// regular file (...)" or the size limit.
InputReadStatus readInputFile(const std::string& name, std::vector<uint8_t>& bytes, std::string* problem = nullptr);

// Prints the message for a refused oversized input file.
void reportTooLargeInput(const std::string& name);

struct RawImage;

// readInputFile for a loader: true with the file's bytes; false, with `image` cleared, after
// `cannotOpenLine` (the loader's own text, printed as it stands) for a file that cannot be
// opened or the message of reportTooLargeInput.
bool readLoaderInput(const std::string& name, std::vector<uint8_t>& bytes, std::string* problem, RawImage& image,
                     const std::string& cannotOpenLine);

// Prints the WARNING for a headerless input that holds fewer samples than the configured
// frame; the missing samples stay 0.
void warnShortInput(const std::string& name, uint64_t samplesRead, uint64_t samplesAnnounced);

// Warns of a headerless input of `bytes` bytes that holds more than the configured frame
// of `width` x `height` samples of `sampleBytes` bytes, of which only the frame is read:
// a wrong width, height or depth would otherwise shear the picture in silence.
void warnLongInput(const std::string& name, uint64_t bytes, size_t sampleBytes, int32_t width, int32_t height);

// For an input whose own header announces its frame: true, after an "error:" line with
// both counts, when the file holds fewer samples than announced. Checked before the
// announced frame is allocated.
bool refuseShortInput(const std::string& name, uint64_t samplesHeld, uint64_t samplesAnnounced);
