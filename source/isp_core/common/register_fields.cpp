// Register-field tables of the stages: printed lines and per-image configuration keys.
#include "isp_core/common/register_fields.h"

#include <algorithm>
#include <cstdio>

#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"

namespace algmod {

namespace {

// Turns decoded register fields into aligned log lines and reads single fields from a
// configuration section. Printing runs from printFieldLines() through formatFieldLines() to
// formatValue(), while reading needs selectFieldSection() first, because readFieldKey() names only
// a key and relies on the section selected in Parameters.
std::string formatValue(int32_t value, FieldFormat format) {
    // The longest text is -2147483648, 11 characters plus the terminator.
    char text[16];
    // Negative values keep their 32-bit pattern, so -1 prints as 0xffffffff in Hex but as -1 in
    // Signed.
    const unsigned bits = static_cast<unsigned>(value);
    switch (format) {
        case FieldFormat::Hex: std::snprintf(text, sizeof text, "0x%x", bits); break;
        case FieldFormat::Hex2: std::snprintf(text, sizeof text, "%02x", bits); break;
        case FieldFormat::Unsigned: std::snprintf(text, sizeof text, "%u", bits); break;
        case FieldFormat::Signed: std::snprintf(text, sizeof text, "%d", value); break;
    }
    return text;
}

}  // namespace

std::vector<std::string> formatFieldLines(const std::vector<FieldLine>& lines, std::size_t labelWidth) {
    // Widening to the longest label keeps the unsigned subtraction below from wrapping; the passed
    // width acts as a minimum.
    for (const FieldLine& line : lines) labelWidth = std::max(labelWidth, line.label.size());
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const FieldLine& line : lines) {
        std::string text = line.label;
        text.append(labelWidth - line.label.size(), ' ');
        text += " = ";
        text += formatValue(line.value, line.format);
        texts.push_back(std::move(text));
    }
    return texts;
}

void printFieldLines(const Logger& logger, const char* sectionPattern, const std::vector<FieldLine>& lines,
                     std::size_t labelWidth) {
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "m_moduleName = %s\n", sectionPattern);
    for (const std::string& text : formatFieldLines(lines, labelWidth)) logger.print(LOG_INFO, "%s\n", text.c_str());
}

void selectFieldSection(const std::string& section) { Parameters::selectSection(section); }

bool readFieldKey(const std::string& key, int32_t& value, unsigned width, bool isSigned) {
    int read = 0;
    // A failed read leaves value untouched, so the caller's earlier setting stays in force.
    if (!Parameters::getInt(key, read)) return false;
    value = fieldValue(static_cast<uint32_t>(read), 0, width, isSigned);
    return true;
}

}  // namespace algmod
