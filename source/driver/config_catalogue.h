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

// Who asks for a key: a section reader at configuration (through the getters of
// config_access.h), or a stage or the logger while a frame runs.
enum class ConfigReader { Configuration, Stage };

struct ConfigKey {
    const char* section;
    const char* key;
    Parameters::ValueKind type;  // what the reader's getter reads the value as
    const char* defaultValue;  // as a number when the default is fixed, else in words
    const char* range;         // what the reader clamps, masks or refuses; empty when any value is taken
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
