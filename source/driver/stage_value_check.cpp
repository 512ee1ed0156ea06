// Stage and logger values, checked at configuration.
#include "driver/stage_value_check.h"

#include <string>

#include "driver/config_access.h"
#include "driver/config_catalogue.h"
#include "vpp_core/converter_module/converter_module.h"
#include "vpp_core/image_info.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"

namespace {

constexpr const char* kRunDefaultsSection = "main";
constexpr const char* kPictureConverterSection = "imagewriteConverter";
// The conversion target the BMP picture can hold: 8-bit RGB, progressive.
constexpr int kPictureBits = 8;

void checkLogLevel(const char* key) {
    std::string value;
    int level = 0;
    if (Parameters::getValue(key, value) && !logLevelOfValue(value, 0, level))
        refuseUnreadableConfigValue(key, "a log level (FATAL, ERROR, WARNING, CONFIG, OUTPUT, MESSAGE, INFO, DEBUG, "
                                         "DEBUG2 or DEFAULT; the first letter counts)");
}

// False, after refusing it, for a value that does not read as a switch.
bool readSwitch(const char* key, bool& on) {
    if (!configKeyIsSet(key) || Parameters::getBool(key, on)) return true;
    refuseUnreadableConfigValue(key, "a switch (1, true, yes, on, y; 0, false, no, off, n)");
    return false;
}

void checkSwitch(const char* key) {
    bool on = false;
    readSwitch(key, on);
}

// The BMP file holds 8-bit RGB only: the writer takes bits 0-7 of each R, G and B
// sample, so any other conversion target would end the frame with a FATAL line, a
// picture of noise or none at all once the frame is computed.
const char* const kBmpReason = "the BMP picture is 8-bit RGB and progressive; ";

// RGB by one of its own names; the converter's parser also places looser names ("rgb8"),
// which are refused.
void checkPictureFormat() {
    std::string name;
    if (!Parameters::getValue("format", name)) return;
    int format = P_COLOR_INVALID;
    bool ownName = false;
    if (ConverterModule::parseColorFormat(name, format, &ownName) && format == P_COLOR_RGB && ownName) return;
    refuseConfigValue("format", std::string(kBmpReason) + "format must be RGB (or P_COLOR_RGB, any case)");
}

void checkPictureInterlacing() {
    bool interlaced = false;
    if (readSwitch("interlaced", interlaced) && interlaced)
        refuseConfigValue("interlaced", std::string(kBmpReason) + "interlaced must be off (0, false, no, off, n)");
}

void checkPictureDepth(const char* key) {
    if (!configKeyIsSet(key)) return;
    int bits = 0;
    if (!Parameters::getInt(key, bits)) {
        refuseUnreadableConfigValue(key, "an integer");
    } else if (bits != kPictureBits) {
        refuseConfigValue(key, kBmpReason + std::string(key) + " must be " + std::to_string(kPictureBits));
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
    checkPictureFormat();
    checkPictureInterlacing();
    for (const char* key : {"bits", "lumaBits", "chromaBits"}) checkPictureDepth(key);
}
