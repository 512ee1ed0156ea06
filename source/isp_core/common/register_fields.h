// Register-field tables of the stages: one row per hardware field {name, address, shift,
// width, signed} decodes the register file into a stage's plain config struct, prints the
// decoded values and reads them back from a per-image configuration section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/shared/register_file.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/logger.h"

class Logger;

namespace algmod {

// How printRegisters shows a field: "0x%x", "%02x", "%u" or "%d".
enum class FieldFormat { Hex, Hex2, Unsigned, Signed };

// One hardware register field and the config member it decodes into. The value is the
// register shifted right by `shift` and masked to `width` bits; a signed field is
// sign-extended from its top bit.
template <typename Config>
struct RegisterField {
    const char* name;  // hardware field name; printed and keyed with the stage's prefix
    uint32_t address;  // register byte address
    unsigned shift;
    unsigned width;    // 1..32
    bool isSigned;
    int32_t Config::*member;
    FieldFormat format = FieldFormat::Hex;
};

// A field value as the hardware sees it: masked to its width, sign-extended when signed.
constexpr int32_t fieldValue(uint32_t word, unsigned shift, unsigned width, bool isSigned) {
    return isSigned ? fixp::signedField(word, shift, width) : static_cast<int32_t>(fixp::field(word, shift, width));
}

// Fills every member named by the table from the register file.
template <typename Config, std::size_t N>
void decodeFields(const globalRegiVari& registers, const RegisterField<Config> (&table)[N], Config& config) {
    for (const RegisterField<Config>& f : table)
        config.*(f.member) = fieldValue(registerBits(registers, f.address), f.shift, f.width, f.isSigned);
}

// The printed lines of a field table: "<prefix><name>" padded with blanks so that the
// equals signs line up (at the longest label, or at `labelWidth` when that is wider),
// then " = " and the value in the field's format. No newline.
struct FieldLine {
    std::string label;
    int32_t value;
    FieldFormat format;
};
std::vector<std::string> formatFieldLines(const std::vector<FieldLine>& lines, std::size_t labelWidth = 0);

// printRegisters of a stage: when the logger's level is above MESSAGE, the INFO line
// "m_moduleName = <sectionPattern>" and one INFO line per field.
void printFieldLines(const Logger& logger, const char* sectionPattern, const std::vector<FieldLine>& lines,
                     std::size_t labelWidth = 0);

template <typename Config, std::size_t N>
std::vector<FieldLine> fieldLines(const char* prefix, const RegisterField<Config> (&table)[N], const Config& config) {
    std::vector<FieldLine> lines;
    lines.reserve(N);
    for (const RegisterField<Config>& f : table)
        lines.push_back({std::string(prefix) + f.name, config.*(f.member), f.format});
    return lines;
}

template <typename Config, std::size_t N>
void printFields(const Logger& logger, const char* sectionPattern, const char* prefix,
                 const RegisterField<Config> (&table)[N], const Config& config) {
    printFieldLines(logger, sectionPattern, fieldLines(prefix, table, config));
}

// INFO lines of every field in decimal and, masked to its width, in hexadecimal:
// "<name> = <value> (0x%03x)".
template <typename Config, std::size_t N>
void printFieldsWithHex(const Logger& logger, const RegisterField<Config> (&table)[N], const Config& config) {
    if (!logger.isEnabled(LOG_INFO)) return;
    const std::vector<std::string> texts = formatFieldLines(fieldLines("", table, config));
    for (std::size_t i = 0; i < N; ++i) {
        const uint32_t masked = fixp::field(static_cast<uint32_t>(config.*(table[i].member)), 0, table[i].width);
        logger.print(LOG_INFO, "%s (0x%03x)", texts[i].c_str(), masked);
    }
}

// Selects the configuration section `section` and reads one integer key per field, named
// "<prefix><name>"; a valid value replaces the field (masked like a decoded one), an absent
// or invalid key leaves it unchanged.
bool readFieldKey(const std::string& key, int32_t& value, unsigned width, bool isSigned);
void selectFieldSection(const std::string& section);

template <typename Config, std::size_t N>
void readFieldKeys(const std::string& section, const char* prefix, const RegisterField<Config> (&table)[N],
                   Config& config) {
    selectFieldSection(section);
    for (const RegisterField<Config>& f : table) readFieldKey(std::string(prefix) + f.name, config.*(f.member), f.width, f.isSigned);
}

}  // namespace algmod
