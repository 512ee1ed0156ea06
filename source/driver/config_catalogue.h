// The catalogue of the configuration: every section and key that either program reads,
// with its type, default, range, unit and purpose. The unknown-name warnings and the
// generated reference (docs/configuration.md) both read it, and a test holds it to the
// keys the section readers really ask for, so neither can drift from the readers.
#pragma once

#include <string>
#include <vector>

#include "vpp_core/parameters.h"

// Which program reads a section or key.
enum class ConfigPrograms { Both, CurrentOnly, EarlierOnly };

// The name of the program that alone reads names marked `programs` ("pipeline_sim" for
// CurrentOnly, "pipeline_sim_v1" for EarlierOnly); empty for Both.
const char* configProgramName(ConfigPrograms programs);

// Whether a program that reads the names marked `running` reads one marked `programs`.
bool configProgramReads(ConfigPrograms running, ConfigPrograms programs);

// Who asks for a key: a section reader at configuration (through the getters of
// config_access.h), or a stage or the logger while a frame runs.
enum class ConfigReader { Configuration, Stage };

// What becomes of a numeric value outside the range its register or formula uses as
// written. The configuration check (config_range_check.h) names such a value once, and
// the reference describes the range, both from this.
enum class ConfigOutside {
    Described,   // the reader clamps, replaces or refuses the value itself, as `text` says
    Masked,      // the register field keeps the value's low bits: value & highest (lowest is 0)
    Saturated,   // the formula takes the nearer end
    AsWritten,   // the formula takes the value as written, past what it is made for (`text` says what follows)
    Switch,      // 0 off, any other value on
    SwitchBit0,  // the register keeps bit 0: odd on, even off
    SwitchOne,   // 1 on, any other value off
    Step,        // a 4-bit field keeps log2(value - the key `text` of the section): a power of 2
                 // from 2 to 2048 above it is taken as written, any other value as 1 above it
};

// When the keys of a ConfigIdle leave another key without effect.
enum class ConfigIdleWhen {
    Zero,       // each of the keys is 0
    AboveZero,  // each is above 0
    NotZero,    // each is other than 0
    NotOne,     // each is other than 1
    Always,     // whatever the file says: the program does not use the key for the picture
};

// Keys whose values decide that another key cannot change the picture: while each of
// `keys` (one or two, of `section`) holds as `when` says. An Always idle names no keys
// and says in `why` what the program does with the value instead.
struct ConfigIdle {
    const char* section;
    const char* keys[2];
    ConfigIdleWhen when;
    const char* why = nullptr;
};

struct ConfigRange {
    ConfigOutside outside = ConfigOutside::Described;
    double lowest = 0.0, highest = 0.0;
    // Described: the whole range in words ("" when any value is taken, as for text);
    // otherwise a note the reference adds after the range.
    const char* text = "";
    const ConfigIdle* idle = nullptr;  // when the key has no effect, or null

    constexpr ConfigRange(const char* described) : text(described) {}
    constexpr ConfigRange(ConfigOutside how, double low, double high, const char* note = "",
                          const ConfigIdle* idleWhile = nullptr)
        : outside(how), lowest(low), highest(high), text(note), idle(idleWhile) {}
};

struct ConfigKey {
    const char* section;
    const char* key;
    Parameters::ValueKind type;  // what the reader's getter reads the value as
    const char* defaultValue;  // as a number when the default is fixed, else in words
    ConfigRange range;         // what the register or formula takes of each value
    const char* unit;
    const char* purpose;
    ConfigPrograms programs = ConfigPrograms::Both;
    ConfigReader reader = ConfigReader::Configuration;
};

struct ConfigSection {
    const char* name;
    const char* purpose;
    ConfigPrograms programs = ConfigPrograms::Both;
};

// The sections the readers select, in the order the programs read them.
const std::vector<ConfigSection>& configSections();
// Every key of those sections, grouped by section in the same order.
const std::vector<ConfigKey>& configKeys();

// The keys a logger reads from the section named after it ("main" for the run's
// defaults); `section` is empty in these rows.
const std::vector<ConfigKey>& loggingKeys();
// Every logger name: the fixed ones, then the chain's and the main path's stages.
std::vector<std::string> loggerSectionNames();

// Sections a stage reads for one image of a multi-image input: the block name with the
// image number appended ("LSC_2"); their keys are the block's register fields.
const std::vector<std::string>& perImageSectionBlocks();
