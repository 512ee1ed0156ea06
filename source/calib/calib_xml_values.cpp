// Calibration XML value syntax: the list walkers and the scalar scanners.
#include "calib/calib_xml_values.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "calib/calib_text.h"

namespace {

constexpr int64_t kMaxCount = 65535;

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == ' ' || c == ',' || c == ']'; }

void note(unsigned* notes, unsigned what) {
  if (notes) *notes |= what;
}

size_t skipBlanks(std::string_view t, size_t pos) {
  while (pos < t.size() && t[pos] == ' ') ++pos;
  return pos;
}

size_t skipBlanksAndCommas(std::string_view t, size_t pos) {
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == ',')) ++pos;
  return pos;
}

size_t skipWhiteSpace(std::string_view t, size_t pos) {
  while (pos < t.size() && isWhiteSpace(t[pos])) ++pos;
  return pos;
}

// From the start of a value to the next separator: stay on a blank, comma or "]"; otherwise
// walk to a comma or "]" (stop on it) or past a blank (stop after it), never beyond `limit`.
size_t advancePastValue(std::string_view t, size_t pos, size_t limit) {
  if (pos >= t.size() || isSeparator(t[pos])) return pos;
  while (pos < limit) {
    const char c = t[pos];
    if (c == ',' || c == ']') return pos;
    ++pos;
    if (c == ' ') return pos;
  }
  return pos;
}

// What a scanf conversion at `pos` would look at: white space skipped, then the run of
// characters up to the next white space, comma or "]". No number or word the formats accept
// holds one of those, so scanning this copy equals scanning the rest of the text.
std::string numberToken(std::string_view t, size_t pos) {
  pos = skipWhiteSpace(t, pos);
  size_t end = pos;
  while (end < t.size() && !isWhiteSpace(t[end]) && t[end] != ',' && t[end] != ']') ++end;
  return std::string(t.substr(pos, end - pos));
}

bool scanValue(std::string_view t, size_t pos, float* value) {
  return std::sscanf(numberToken(t, pos).c_str(), "%f", value) == 1;
}
bool scanValue(std::string_view t, size_t pos, uint16_t* value) {
  unsigned short v = 0;
  if (std::sscanf(numberToken(t, pos).c_str(), "%hu", &v) != 1) return false;
  *value = v;
  return true;
}
bool scanValue(std::string_view t, size_t pos, int16_t* value) {
  short v = 0;
  if (std::sscanf(numberToken(t, pos).c_str(), "%hd", &v) != 1) return false;
  *value = v;
  return true;
}

// The opening "[" and a closing "]" somewhere after it; a list without one would walk past
// its text looking for the end.
int checkBrackets(std::string_view t, unsigned* notes) {
  if (t.empty() || t[0] != '[') return kListNotOpened;
  const size_t close = t.find(']', 1);
  if (close == std::string_view::npos) return kListNotClosed;
  for (size_t i = 1; i < close; ++i) {
    if (t[i] != ' ' && isWhiteSpace(t[i])) {
      note(notes, kNoteOtherWhiteSpace);
      break;
    }
  }
  return 0;
}

template <typename T>
int parseNumberList(std::string_view t, T* values, int capacity, unsigned* notes) {
  const int brackets = checkBrackets(t, notes);
  if (brackets < 0) return brackets;
  // quirk: the last character ends the list, whatever it is; "[5] " fails on the "]" and
  // resets the destination.
  const size_t endMark = t.size() - 1;
  size_t pos = skipBlanks(t, 1);
  int read = 0;
  while (pos != endMark && read < capacity) {
    T value{};
    if (!scanValue(t, pos, &value)) {
      std::fill(values, values + capacity, T{});
      note(notes, kNoteValuesReset);
      return 0;
    }
    values[read++] = value;
    pos = advancePastValue(t, pos, t.size());
    pos = skipBlanksAndCommas(t, pos);
  }
  return read;
}

// A single value after "[" and blanks, read unless the position is the last character.
template <typename T>
int parseFirstValue(std::string_view t, T* value, unsigned* notes) {
  const int brackets = checkBrackets(t, notes);
  if (brackets < 0) return brackets;
  const size_t pos = skipBlanks(t, 1);
  if (pos >= t.size() - 1) return 0;
  if (!scanValue(t, pos, value)) {
    *value = T{};
    note(notes, kNoteValuesReset);
    return 0;
  }
  return 1;
}

template <size_t Names, size_t Chars>
int parseStringList(std::string_view t, char (&names)[Names][Chars], unsigned* notes) {
  size_t pos = skipBlanks(t, 0);
  if (pos >= t.size()) return 0;
  const size_t endMark = t.find_last_not_of(' ');
  size_t covered = 0;  // one past the last character a read word took
  int read = 0;
  while (pos != endMark && read < static_cast<int>(Names)) {
    const size_t start = skipWhiteSpace(t, pos);
    size_t end = start;
    while (end < t.size() && !isWhiteSpace(t[end])) ++end;
    if (end == start) {
      std::fill(names[0], names[0] + Chars, '\0');
      note(notes, kNoteValuesReset);
      return 0;
    }
    if (!setCalibText(names[read], t.substr(start, end - start))) note(notes, kNoteWordCut);
    ++read;
    covered = end;
    pos = advancePastValue(t, pos, endMark);
    if (pos != endMark) pos = skipBlanksAndCommas(t, pos);
  }
  // quirk: the list ends when the position reaches the last character, so a last word of
  // one character ("AB C") is never read.
  if (pos == endMark && read < static_cast<int>(Names) && covered <= endMark) {
    note(notes, kNoteLastWordSkipped);
  }
  return read;
}

// One "%d" of the size pattern: white space, a sign, digits; refused outside 32 bits.
bool scanInt(std::string_view t, size_t& pos, int64_t* value) {
  pos = skipWhiteSpace(t, pos);
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) negative = t[pos++] == '-';
  const size_t first = pos;
  int64_t magnitude = 0;
  while (pos < t.size() && isDigit(t[pos])) {
    magnitude = magnitude * 10 + (t[pos++] - '0');
    if (magnitude > INT32_MAX + int64_t{1}) return false;
  }
  if (pos == first) return false;
  *value = negative ? -magnitude : magnitude;
  return *value >= INT32_MIN && *value <= INT32_MAX;
}

}  // namespace

int parseFloatArray(std::string_view text, float* values, int capacity, unsigned* notes) {
  return parseNumberList(text, values, capacity, notes);
}

int parseUShortArray(std::string_view text, uint16_t* values, int capacity, unsigned* notes) {
  return parseNumberList(text, values, capacity, notes);
}

int parseShortArray(std::string_view text, int16_t* value, unsigned* notes) {
  return parseFirstValue(text, value, notes);
}

int parseUShort1ToByte(std::string_view text, uint8_t* value, unsigned* notes) {
  uint16_t wide = *value;  // unchanged when the list holds no value
  const int read = parseFirstValue(text, &wide, notes);
  // quirk: the value is kept in 8 bits, so [300] stores 44.
  if (read >= 0) *value = static_cast<uint8_t>(wide & 0xFF);
  return read;
}

int parseStringList10(std::string_view text,
                      char (&names)[kCalibCcProfileSlots][kCalibTextLength + 1],
                      unsigned* notes) {
  return parseStringList(text, names, notes);
}

int parseStringList5(std::string_view text,
                     char (&names)[kCalibLscProfileSlots][kCalibLscNameLength + 1],
                     unsigned* notes) {
  return parseStringList(text, names, notes);
}

DecimalStatus parseDecimalU32(std::string_view text, uint32_t* value) {
  size_t pos = skipWhiteSpace(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t first = pos;
  uint64_t magnitude = 0;
  bool overflow = false;
  while (pos < text.size() && isDigit(text[pos])) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[pos++] - '0');
    if (magnitude > UINT32_MAX) {
      overflow = true;
      magnitude = UINT32_MAX;  // keeps the product in range while the digits are consumed
    }
  }
  if (pos == first) return DecimalStatus::NoDigits;
  if (overflow) return DecimalStatus::OutOfRange;
  const uint32_t wide = static_cast<uint32_t>(magnitude);
  *value = negative ? 0u - wide : wide;
  return DecimalStatus::Ok;
}

const char* decimalStatusText(DecimalStatus status) {
  switch (status) {
    case DecimalStatus::Ok: return "ok";
    case DecimalStatus::NoDigits: return "invalid stoul argument";
    case DecimalStatus::OutOfRange: return "stoul argument out of range";
  }
  return "";
}

SizeStatus parseSizeAttribute(std::string_view text, int* count) {
  *count = 0;
  if (text.empty() || text[0] != '[') return SizeStatus::Unscannable;
  size_t pos = 1;
  int64_t rows = 0;
  int64_t columns = 0;
  if (!scanInt(text, pos, &rows) || !scanInt(text, pos, &columns)) return SizeStatus::Unscannable;
  const int64_t product = rows * columns;  // both within 32 bits, so no overflow in 64
  if (product < 1) return SizeStatus::NotPositive;
  if (product > kMaxCount) return SizeStatus::TooLarge;
  *count = static_cast<int>(product);
  return SizeStatus::Valid;
}
