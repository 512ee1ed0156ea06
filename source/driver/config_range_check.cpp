// The check of the configured values against the catalogue's ranges.
#include "driver/config_range_check.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/config_access.h"
#include "driver/config_range_text.h"
#include "vpp_core/parameters.h"

namespace {

bool isNumeric(Parameters::ValueKind type) {
    return type == Parameters::ValueKind::Integer || type == Parameters::ValueKind::Number;
}

// The catalogue's default when it is a plain number (the getters are asked with the
// default the readers use); 0 for a default in words.
double numericDefault(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' ? value : 0.0;
}

const ConfigKey* rowOf(const char* section, const char* key, ConfigPrograms running) {
    for (const ConfigKey& row : configKeys())
        if (std::string(row.section) == section && std::string(row.key) == key &&
            configProgramReads(running, row.programs))
            return &row;
    return nullptr;
}

// The key's value as its reader's getter reads it; false, after refusing it as the
// reader would, when it does not read as the key's type.
bool readNumber(const ConfigKey& row, double& value) {
    value = numericDefault(row.defaultValue);
    if (row.type == Parameters::ValueKind::Integer) {
        int number = static_cast<int>(value);
        if (Parameters::getInt(row.key, number)) {
            value = number;
            return true;
        }
        refuseUnreadableConfigValue(row.key, "an integer");
        return false;
    }
    if (Parameters::getDouble(row.key, value) && !std::isnan(value)) return true;
    refuseUnreadableConfigValue(row.key, "a number");
    return false;
}

std::string switchText(bool on) { return on ? "1 (on)" : "0 (off)"; }

// The one warning of a value outside its range, in the words of how it is taken.
void warnOutside(const ConfigKey& row, double value) {
    const ConfigRange& r = row.range;
    const std::string outside = " is outside " + rangeBoundsText(r);
    const std::string notSwitch = " is not 0 or 1";
    switch (r.outside) {
        case ConfigOutside::Described: return;
        case ConfigOutside::Masked: {
            const uint32_t field = static_cast<uint32_t>(r.highest);
            const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(value));
            warnConfigValueTaken(row.key, outside, "the register takes " + std::to_string(word & field));
            return;
        }
        case ConfigOutside::Saturated:
            warnConfigValueTaken(row.key, outside,
                                 "the formula takes " + rangeNumberText(value < r.lowest ? r.lowest : r.highest));
            return;
        case ConfigOutside::AsWritten:
            warnConfigValueTaken(row.key, outside, "it is used as written (" + std::string(r.text) + ")");
            return;
        case ConfigOutside::Switch: warnConfigValueTaken(row.key, notSwitch, "it is taken as " + switchText(true)); return;
        case ConfigOutside::SwitchBit0: {
            const bool on = (static_cast<uint32_t>(static_cast<int32_t>(value)) & 1u) != 0;
            warnConfigValueTaken(row.key, notSwitch, "the register takes bit 0: " + switchText(on));
            return;
        }
        case ConfigOutside::SwitchOne:
            warnConfigValueTaken(row.key, notSwitch, "it is taken as " + switchText(false));
            return;
        case ConfigOutside::Step: return;
    }
}

// A key's value as its reader takes it: the configured value, else the default, which
// may be another key of the section, with an addend ("dmsc_demoire_pattern + 16"); the
// current section is `section` afterwards.
int configuredInteger(const char* section, const char* key, ConfigPrograms running) {
    selectConfigSection(section);
    const ConfigKey* row = rowOf(section, key, running);
    if (row == nullptr) return 0;
    const std::string text = row->defaultValue;
    const size_t plus = text.find(" + ");
    const std::string defaultKey = text.substr(0, plus);
    int fallback = static_cast<int>(numericDefault(row->defaultValue));
    if (rowOf(section, defaultKey.c_str(), running) != nullptr) {
        const int addend = plus == std::string::npos ? 0 : std::atoi(text.c_str() + plus + 3);
        fallback = static_cast<int>(static_cast<uint32_t>(configuredInteger(section, defaultKey.c_str(), running)) +
                                    static_cast<uint32_t>(addend));
        selectConfigSection(section);
    }
    return getConfigInt(key, fallback);
}

bool idleKeyHolds(ConfigIdleWhen when, int value) {
    switch (when) {
        case ConfigIdleWhen::Zero: return value == 0;
        case ConfigIdleWhen::AboveZero: return value > 0;
        case ConfigIdleWhen::NotZero: return value != 0;
        case ConfigIdleWhen::NotOne: return value != 1;
        case ConfigIdleWhen::Always: break;  // names no keys
    }
    return false;
}

// Whether the keys of `idle` hold the values under which the key has no effect; the
// current section is `section` again afterwards.
bool idleHolds(const ConfigIdle& idle, const char* section, ConfigPrograms running) {
    if (idle.when == ConfigIdleWhen::Always) return true;
    bool holds = true;
    for (const char* key : idle.keys) {
        if (key != nullptr) holds = holds && idleKeyHolds(idle.when, configuredInteger(idle.section, key, running));
    }
    selectConfigSection(section);
    return holds;
}

// A step key (ConfigOutside::Step) whose distance from its base key is no power of 2 from
// 2 to 2048: the register's step field takes 0. Named on the step key when it is set,
// else on the base key that moved the default step key off its power of 2.
void checkStep(const ConfigKey& row, ConfigPrograms running) {
    const char* base = row.range.text;
    const int64_t baseValue = configuredInteger(row.section, base, running);
    const int64_t value = configuredInteger(row.section, row.key, running);
    const int64_t step = value - baseValue;
    for (int64_t power = 2; power <= 2048; power *= 2)
        if (step == power) return;
    const std::string taken = "the 4-bit step field takes 0: the ramp ends at " + std::string(base) + " + 1 = " +
                              std::to_string(baseValue + 1);
    const std::string rule = " + 2, 4, 8 ... 2048";
    if (configKeyIsSet(row.key)) {
        warnConfigValueTaken(row.key, " is not " + std::string(base) + " (" + std::to_string(baseValue) + ")" + rule,
                             taken);
    } else {
        warnConfigValueTaken(base, " leaves " + std::string(row.key) + " (" + std::to_string(value) + ") off " + base +
                                       rule,
                             taken);
    }
}

void checkNumber(const ConfigKey& row, ConfigPrograms running) {
    if (Parameters::hasEmptyValue(row.key)) {
        warnConfigValueTaken(row.key, "is empty",
                             std::string("it is taken as 0, not as the default ") + row.defaultValue);
        return;
    }
    double value = 0.0;
    if (!readNumber(row, value)) return;
    const ConfigRange& r = row.range;
    const bool bounded = r.outside != ConfigOutside::Described && r.outside != ConfigOutside::Step;
    if (bounded && (value < r.lowest || value > r.highest)) {
        warnOutside(row, value);
    } else if (r.idle != nullptr && idleHolds(*r.idle, row.section, running)) {
        const bool always = r.idle->when == ConfigIdleWhen::Always;
        warnConfigValueTaken(row.key, " has no effect " + idleConditionText(*r.idle),
                             always ? "it is not used for the picture" : "it is not used");
    } else if (r.outside == ConfigOutside::Step) {
        checkStep(row, running);
    }
}

// A name has no comment: " #" or " ;" and what follows belong to it.
void checkName(const ConfigKey& row) {
    const std::string value = getConfigString(row.key);
    for (const char* mark : {" #", " ;", "\t#", "\t;"}) {
        if (value.find(mark) == std::string::npos) continue;
        warnConfigValueTaken(row.key, std::string(" holds '") + (mark + 1) + "' after a blank",
                             "the configuration has no comments after a value: the whole text is the name");
        return;
    }
}

}  // namespace

void checkConfiguredValues(ConfigPrograms running) {
    for (const ConfigKey& row : configKeys()) {
        if (row.reader != ConfigReader::Configuration || !configProgramReads(running, row.programs)) continue;
        if (!Parameters::hasSection(row.section)) continue;
        selectConfigSection(row.section);
        if (!configKeyIsSet(row.key)) {
            // A step key left at its default is off its base when the base key is set.
            if (row.range.outside == ConfigOutside::Step && configKeyIsSet(row.range.text)) checkStep(row, running);
            continue;
        }
        if (isNumeric(row.type)) {
            checkNumber(row, running);
        } else if (row.type == Parameters::ValueKind::Text) {
            checkName(row);
        }
    }
}
