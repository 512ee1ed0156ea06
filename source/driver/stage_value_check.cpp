// Stage and logger values, checked at configuration.
#include "driver/stage_value_check.h"

#include <string>

#include "driver/config_access.h"
#include "driver/config_catalogue.h"
#include "vpp_core/converter_module/converter_module.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"

namespace {

constexpr const char* kRunDefaultsSection = "main";
constexpr const char* kPictureConverterSection = "imagewriteConverter";

void checkLogLevel(const char* key) {
    std::string value;
    int level = 0;
    if (Parameters::getValue(key, value) && !logLevelOfValue(value, 0, level))
        refuseUnreadableConfigValue(key, "a log level (FATAL, ERROR, WARNING, CONFIG, OUTPUT, MESSAGE, INFO, DEBUG, "
                                         "DEBUG2 or DEFAULT; the first letter counts)");
}

void checkSwitch(const char* key) {
    bool on = false;
    if (configKeyIsSet(key) && !Parameters::getBool(key, on))
        refuseUnreadableConfigValue(key, "a switch (1, true, yes, on, y; 0, false, no, off, n)");
}

void checkColourFormat(const char* key) {
    std::string name;
    int format = 0;
    if (Parameters::getValue(key, name) && !ConverterModule::parseColorFormat(name, format))
        refuseUnreadableConfigValue(key, "a colour format (RGB, gray, 444, p420, i420, p422, i422)");
}

void checkDepth(const char* key) {
    if (!configKeyIsSet(key)) return;
    int bits = 0;
    if (!Parameters::getInt(key, bits)) {
        refuseUnreadableConfigValue(key, "an integer");
    } else if (bits < ConverterModule::kMinBits || bits > ConverterModule::kMaxBits) {
        refuseConfigValue(key, "a picture depth must be " + std::to_string(ConverterModule::kMinBits) + ".." +
                                   std::to_string(ConverterModule::kMaxBits) + " bits");
    }
}

}  // namespace

void checkStageReadValues() {
    for (const std::string& name : loggerSectionNames()) {
        if (!Parameters::hasSection(name)) continue;
        selectConfigSection(name.c_str());
        checkLogLevel("logLevel");
        checkSwitch("logEnableStdout");
        if (name == kRunDefaultsSection) checkLogLevel("fatalityLevel");
    }
    if (!Parameters::hasSection(kPictureConverterSection)) return;
    selectConfigSection(kPictureConverterSection);
    checkColourFormat("format");
    checkSwitch("interlaced");
    for (const char* key : {"bits", "lumaBits", "chromaBits"}) checkDepth(key);
}
