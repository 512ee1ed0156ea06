// FileNamePattern: finding and replacing the number in a file-name pattern.
#include "vpp_core/file_name_pattern.h"

#include <cctype>
#include <cstdio>

namespace {

// Finds once where the number belongs in a file name, then builds any number of names from that.
// parse walks back from the extension, over a component tag through skipComponentTag, to the
// digits before it. makeName edits a copy of the text, so the stored positions stay valid between
// calls.
bool isSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTagLetter(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'B': case 'C': case 'G': case 'R': case 'U': case 'V': case 'Y': return true;
        default: return false;
    }
}
bool isUpper(char c, char letter) { return std::toupper(static_cast<unsigned char>(c)) == letter; }

}  // namespace

void FileNamePattern::parse(const std::string& pattern) {
    text = pattern;
    // Must be cleared before skipComponentTag runs, which skips its search while a tag is
    // recorded.
    tagPos = -1;
    tagLength = 0;
    const size_t dot = text.rfind('.');
    int extension = static_cast<int>(text.size());
    // A dot with a path separator after it belongs to a directory name, so the text then counts as
    // having no extension.
    if (dot != std::string::npos && text.find_first_of("/\\", dot) == std::string::npos)
        extension = static_cast<int>(dot);

    int i = skipComponentTag(extension);
    int digits = 0;
    while (i > 0 && isDigit(text[static_cast<size_t>(i - 1)])) {
        --i;
        ++digits;
    }
    if (digits > 0) {
        numberPos = i;
        existingDigits = digitCount = digits;
    } else {
        // Without digits the number goes behind the tag, not before it: "img_y.raw" gives
        // "img_y0001.raw".
        numberPos = extension;
        existingDigits = 0;
        digitCount = 4;
    }
}

int FileNamePattern::skipComponentTag(int p) {
    if (tagPos != -1 || p < 2) return p;
    const auto at = [this](int i) { return text[static_cast<size_t>(i)]; };
    while (p > 0 && isSeparator(at(p - 1))) --p;
    // A tag needs a separator or digit in front of it.
    const auto boundary = [&](int i) { return i >= 0 && (isSeparator(at(i)) || isDigit(at(i))); };
    if (p >= 1 && isTagLetter(at(p - 1)) && boundary(p - 2)) {
        tagPos = p - 1;
        tagLength = 1;
        return p - 2;
    }
    if (p >= 2 && isUpper(at(p - 2), 'U') && isUpper(at(p - 1), 'V') && boundary(p - 3)) {
        tagPos = p - 2;
        tagLength = 2;
        return p - 3;
    }
    // Separators passed above stay skipped even without a tag, so the digits of "img_0007_.raw"
    // are still found.
    return p;
}

std::string FileNamePattern::makeName(int number) const {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*d", digitCount, number);
    std::string name = text;
    if (existingDigits > 0)
        name.replace(static_cast<size_t>(numberPos), static_cast<size_t>(existingDigits), digits);
    else
        name.insert(static_cast<size_t>(numberPos), digits);
    return name;
}
