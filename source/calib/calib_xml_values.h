// Calibration XML value syntax: number lists, name lists, decimals and the "size" attribute.
// Every reader is a pure function of the text and its length; none reads past the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calib/calib_db_records.h"

// Results below 0 of the number-list readers.
constexpr int kListNotOpened = -1;  // the text does not begin with "[": nothing is read
constexpr int kListNotClosed = -2;  // no "]" follows the "[": the element is refused

// What a reader noticed, for its caller's warnings (bits of the optional `notes`).
enum CalibValueNote : unsigned {
  kNoteValuesReset = 1u << 0,      // a value did not scan, so every place was set to 0
  kNoteOtherWhiteSpace = 1u << 1,  // tabs or line breaks inside a list: not separators
  kNoteWordCut = 1u << 2,          // a name longer than its place was cut
  kNoteLastWordSkipped = 1u << 3,  // a last word of one character is not read
};

// Number lists "[v v, v]": at most `capacity` values, scanned as "%f", "%hu", "%hd".
// Returns the number read, kListNotOpened or kListNotClosed; a value that does not scan sets
// all `capacity` places to 0 and returns 0. Places without a value keep their content.
int parseFloatArray(std::string_view text, float* values, int capacity,
                    unsigned* notes = nullptr);
int parseUShortArray(std::string_view text, uint16_t* values, int capacity,
                     unsigned* notes = nullptr);
// One signed 16-bit value; one value scanned as unsigned 16-bit and kept in its low 8 bits.
int parseShortArray(std::string_view text, int16_t* value, unsigned* notes = nullptr);
int parseUShort1ToByte(std::string_view text, uint8_t* value, unsigned* notes = nullptr);

// Name lists: blank-separated words into up to 10 names of 20 characters or 5 of 25.
// A word is cut to its place; a blank text gives 0 names. Returns the number of names read.
int parseStringList10(std::string_view text,
                      char (&names)[kCalibCcProfileSlots][kCalibTextLength + 1],
                      unsigned* notes = nullptr);
int parseStringList5(std::string_view text,
                     char (&names)[kCalibLscProfileSlots][kCalibLscNameLength + 1],
                     unsigned* notes = nullptr);

// Decimal as the standard library's stoul reads it, limited to 32 bits: white space, an
// optional sign (a minus wraps modulo 2^32), digits up to the first other character.
enum class DecimalStatus { Ok, NoDigits, OutOfRange };
DecimalStatus parseDecimalU32(std::string_view text, uint32_t* value);
const char* decimalStatusText(DecimalStatus status);

// The "size" attribute "[rows columns]": valid when both scan as integers and their product
// is 1..65535 (the widest count a record holds); `count` is then that product.
enum class SizeStatus { Valid, Unscannable, NotPositive, TooLarge };
SizeStatus parseSizeAttribute(std::string_view text, int* count);
