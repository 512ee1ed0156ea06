// The driver's access to the configuration store.
#include "driver/config_access.h"

#include <cstdio>
#include <set>

#include "driver/shared/run_status.h"
#include "vpp_core/parameters.h"

namespace {

ConfigReadObserver readObserver = nullptr;
std::string loadedFileName;
std::string currentSectionName;
int unreadableValues = 0;
std::set<std::string> reportedKeys;  // section and key of each value reported

void observe(const char* key, ConfigValueType type, double defaultValue) {
    if (readObserver != nullptr) readObserver(currentSectionName, key, type, defaultValue);
}

// The 1-based line of the first NUL byte of the file, or 0 when it holds none (or cannot
// be read: the store reports that itself).
size_t firstNulLine(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return 0;
    size_t line = 1;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (size_t k = 0; k < got; ++k) {
            if (chunk[k] == '\0') {
                std::fclose(file);
                return line;
            }
            if (chunk[k] == '\n') ++line;
        }
    }
    std::fclose(file);
    return 0;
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
    std::printf("error: %s: [%s] %s = %s cannot be read as %s\n", loadedFileName.c_str(), currentSectionName.c_str(),
                key, value.c_str(), type);
    ++unreadableValues;
}

bool keyPresent(const char* key) {
    std::string value;
    return Parameters::getValue(key, value);
}

}  // namespace

void setConfigReadObserver(ConfigReadObserver observer) { readObserver = observer; }

int loadConfigFile(const char* fileName) {
    loadedFileName = fileName ? fileName : "";
    unreadableValues = 0;
    reportedKeys.clear();
    // The INI reader stops at a NUL byte and would drop the rest of the file unseen.
    if (const size_t line = firstNulLine(loadedFileName)) {
        std::printf("error: %s: line %zu holds a NUL byte; a configuration is text\n", loadedFileName.c_str(), line);
        return kStatusConfiguration;
    }
    Parameters::load(loadedFileName);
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
    std::printf("error: %s: %d value(s) cannot be read; the configuration is refused\n", loadedFileName.c_str(),
                unreadableValues);
    return kStatusConfiguration;
}
