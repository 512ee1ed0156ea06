// The driver's access to the configuration store.
#include "driver/config_access.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "driver/shared/run_status.h"
#include "vpp_core/parameters.h"
#include "vpp_core/diagnostics.h"

namespace {

ConfigReadObserver readObserver = nullptr;
std::string loadedFileName;
std::string currentSectionName;
int unreadableValues = 0;
std::set<std::string> reportedKeys;  // section and key of each value reported

void observe(const char* key, ConfigValueType type, double defaultValue) {
    if (readObserver != nullptr) readObserver(currentSectionName, key, type, defaultValue);
}

// The 1-based line of the first NUL byte of the text, or 0 when it holds none.
size_t firstNulLine(const std::string& text) {
    const size_t nul = text.find('\0');
    if (nul == std::string::npos) return 0;
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
}

// A value the key's type cannot read: reported with where it stands, counted, and the
// default used until the configuration ends refused.
void reportUnreadable(const char* key, const char* type) {
    // A key read twice (the output check reads some before their reader) counts once.
    if (!reportedKeys.insert(Parameters::normalizeName(currentSectionName) + "\n" + Parameters::normalizeName(key))
             .second)
        return;
    std::string value;
    Parameters::getValue(key, value);
    printError("%s: [%s] %s = %s cannot be read as %s", loadedFileName.c_str(), currentSectionName.c_str(),
               key, value.c_str(), type);
    ++unreadableValues;
}

bool keyPresent(const char* key) {
    std::string value;
    return Parameters::getValue(key, value);
}

}  // namespace

void setConfigReadObserver(ConfigReadObserver observer) { readObserver = observer; }

int loadConfigFile(const char* fileName, std::string* text) {
    loadedFileName = fileName ? fileName : "";
    unreadableValues = 0;
    reportedKeys.clear();
    std::string bytes;
    // A file that cannot be read is reported by the store's own load below.
    Parameters::readFile(loadedFileName, bytes);
    // The INI reader stops at a NUL byte and would drop the rest of the file unseen.
    if (const size_t line = firstNulLine(bytes)) {
        printError("%s: line %zu holds a NUL byte; a configuration is text", loadedFileName.c_str(), line);
        return kStatusConfiguration;
    }
    Parameters::load(loadedFileName);
    if (text != nullptr) *text = std::move(bytes);
    return 0;
}

void selectConfigSection(const char* sectionName) {
    currentSectionName = sectionName ? sectionName : "";
    Parameters::selectSection(currentSectionName);
}

int getConfigInt(const char* key, int defaultValue) {
    observe(key, ConfigValueType::Integer, defaultValue);
    int value = defaultValue;
    if (Parameters::getInt(key, value)) return value;
    if (keyPresent(key)) reportUnreadable(key, "an integer");
    return defaultValue;
}

double getConfigDouble(const char* key, double defaultValue) {
    observe(key, ConfigValueType::Number, defaultValue);
    double value = defaultValue;
    if (Parameters::getDouble(key, value)) return value;
    if (keyPresent(key)) reportUnreadable(key, "a number");
    return defaultValue;
}

std::string getConfigString(const char* key) {
    observe(key, ConfigValueType::Text, 0.0);
    std::string value;
    Parameters::getValue(key, value);
    return value;
}

int unreadableConfigValues() {
    if (unreadableValues == 0) return 0;
    printError("%s: %d value(s) cannot be read; the configuration is refused", loadedFileName.c_str(),
               unreadableValues);
    return kStatusConfiguration;
}
