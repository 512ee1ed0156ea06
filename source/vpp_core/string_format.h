// Text helpers: printf-style text appended to a std::string, for texts built before they
// are printed or written (firmware records, console traces), and the case folding of names
// compared without regard to case.
#pragma once

#include <cstdarg>
#include <string>

// Appends the formatted text whole, whatever its length.
void appendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormatV(std::string& text, const char* format, va_list args);

// `text` with its ASCII letters in lower case (names compared in any case).
std::string lowerCase(std::string text);
