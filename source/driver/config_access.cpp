// The driver's access to the configuration store.
#include "driver/config_access.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "driver/config_place.h"
#include "driver/shared/run_status.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/parameters.h"

namespace {

std::string loadedFileName;
std::string currentSectionName;
int refusedValues = 0;
std::set<std::string> refusedKeys;  // section and key of each value refused
std::set<std::string> warnedKeys;   // section and key of each value named in a warning

// The 1-based line of the first NUL byte of the text, or 0 when it holds none.
size_t firstNulLine(const std::string& text) {
    const size_t nul = text.find('\0');
    if (nul == std::string::npos) return 0;
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
}

// False when the current section's key was named in `named` before; a key read twice
// (the output check reads some before their reader) is named once.
bool firstTimeNamed(std::set<std::string>& named, const char* key) {
    return named.insert(Parameters::normalizeName(currentSectionName) + "\n" + Parameters::normalizeName(key)).second;
}

// "FILE:LINE: [SECTION] key = value", or "FILE: [SECTION] key (not set)".
std::string placeOf(const char* key) {
    std::string value;
    if (Parameters::getValue(key, value)) return configValueStatement(currentSectionName, key, value);
    return loadedFileName + ": [" + currentSectionName + "] " + key + " (not set)";
}

// A refused value: named with its place, counted, and the default used until the
// configuration ends refused.
void refuse(const char* key, const std::string& what) {
    if (!firstTimeNamed(refusedKeys, key)) return;
    printError("%s%s", placeOf(key).c_str(), what.c_str());
    ++refusedValues;
}

// The file's name for messages; nothing refused or named yet.
void startLoad(const char* fileName) {
    loadedFileName = fileName ? fileName : "";
    refusedValues = 0;
    refusedKeys.clear();
    warnedKeys.clear();
}

}  // namespace

int loadConfigText(const char* fileName, const std::string& bytes) {
    startLoad(fileName);
    // The INI reader stops at a NUL byte and would drop the rest of the file unseen.
    if (const size_t line = firstNulLine(bytes)) {
        printError("%s: line %zu holds a NUL byte; a configuration is text", loadedFileName.c_str(), line);
        return kStatusConfiguration;
    }
    if (Parameters::loadText(bytes, loadedFileName) == Parameters::LoadOutcome::kInternalError)
        return kStatusConfiguration;
    return 0;
}

void selectConfigSection(const char* sectionName) {
    currentSectionName = sectionName ? sectionName : "";
    Parameters::selectSection(currentSectionName);
}

int getConfigInt(const char* key, int defaultValue) {
    int value = defaultValue;
    if (Parameters::getInt(key, value)) return value;
    if (configKeyIsSet(key)) refuseUnreadableConfigValue(key, "an integer");
    return defaultValue;
}

double getConfigDouble(const char* key, double defaultValue) {
    double value = defaultValue;
    if (Parameters::getDouble(key, value) && !std::isnan(value)) return value;
    if (configKeyIsSet(key)) refuseUnreadableConfigValue(key, "a number");
    return defaultValue;
}

std::string getConfigString(const char* key) {
    std::string value;
    Parameters::getValue(key, value);
    return value;
}

bool configKeyIsSet(const char* key) {
    return Parameters::hasSection(currentSectionName) && Parameters::hasKey(key);
}

void refuseUnreadableConfigValue(const char* key, const char* what) {
    refuse(key, std::string(" cannot be read as ") + what);
}

void refuseConfigValue(const char* key, const std::string& reason) { refuse(key, ": " + reason); }

double getConfigDoubleWhere(const char* key, double defaultValue, bool (*accepts)(double), const char* rule) {
    const double value = getConfigDouble(key, defaultValue);
    if (accepts(value)) return value;
    refuseConfigValue(key, rule);
    return defaultValue;
}

void warnConfigValueReplaced(const char* key, const std::string& why, const std::string& used) {
    warnConfigValueTaken(key, why, used + " is used");
}

void warnConfigValueTaken(const char* key, const std::string& why, const std::string& taken) {
    if (!firstTimeNamed(warnedKeys, key)) return;
    printWarning("%s%s; %s", placeOf(key).c_str(), why.c_str(), taken.c_str());
}

std::string configNumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double limitConfigNumber(const char* key, double value, double lowest, double highest) {
    if (value >= lowest && value <= highest) return value;
    const double limited = value < lowest ? lowest : highest;
    warnConfigValueReplaced(key, " is outside " + configNumberText(lowest) + ".." + configNumberText(highest),
                            configNumberText(limited));
    return limited;
}

int limitConfigInteger(const char* key, int value, int lowest, int highest) {
    if (value >= lowest && value <= highest) return value;
    const int limited = value < lowest ? lowest : highest;
    warnConfigValueReplaced(key, " is outside " + std::to_string(lowest) + ".." + std::to_string(highest),
                            std::to_string(limited));
    return limited;
}

double getConfigNumberWithin(const char* key, double defaultValue, double lowest, double highest) {
    return limitConfigNumber(key, getConfigDouble(key, defaultValue), lowest, highest);
}

int getConfigIntegerWithin(const char* key, int defaultValue, int lowest, int highest) {
    return limitConfigInteger(key, getConfigInt(key, defaultValue), lowest, highest);
}

int refusedConfigValues() {
    if (refusedValues == 0) return 0;
    printError("%s: %d value(s) cannot be used; the configuration is refused", loadedFileName.c_str(), refusedValues);
    return kStatusConfiguration;
}
