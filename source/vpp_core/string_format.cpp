// printf-style text appended to a std::string; case folding.
#include "vpp_core/string_format.h"

#include <cctype>
#include <cstdio>

// Formats at most twice. A first pass into a 256-byte stack buffer also measures the text, and a
// longer one is formatted again straight into the string.
void appendFormat(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatV(text, format, args);
    va_end(args);
}

void appendFormatV(std::string& text, const char* format, va_list args) {
    char line[256];
    va_list again;
    // The first vsnprintf uses args up, so the second pass needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        text.append(line, static_cast<size_t>(length));
    } else if (length > 0) {
        // Longer than the line buffer: formatted again into the string itself.
        const size_t start = text.size();
        // One more for the terminating zero: 300 characters grow the string by 301, and the last
        // resize drops the extra one.
        text.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<size_t>(length) + 1, format, again);
        text.resize(start + static_cast<size_t>(length));
    }
    va_end(again);
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
