// Calibration text fields: fixed arrays of limit + 1 characters, cut and compared at the limit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// The character limit of a text field declared as char[limit + 1].
template <size_t N>
constexpr size_t calibTextLimit(const char (&)[N]) {
  static_assert(N >= 2, "a text field holds at least one character and the NUL");
  return N - 1;
}

// Copies at most the field's limit and clears the rest of the field, so a shorter value
// never leaves characters of an earlier one behind. Returns false when the value was cut.
template <size_t N>
bool setCalibText(char (&field)[N], std::string_view value) {
  const size_t kept = value.size() < N - 1 ? value.size() : N - 1;
  std::memset(field, 0, N);
  if (kept > 0) std::memcpy(field, value.data(), kept);
  return kept == value.size();
}

template <size_t N>
bool calibTextEmpty(const char (&field)[N]) {
  return field[0] == '\0';
}

// Equality over the field's limit, as the store compares names.
template <size_t N>
bool calibTextEqual(const char (&field)[N], const char* other) {
  return std::strncmp(field, other, N - 1) == 0;
}

inline char calibUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
