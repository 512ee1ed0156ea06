// The driver's access to the configuration store.
#include "driver/config_access.h"

#include "vpp_core/parameters.h"

namespace {

ConfigReadObserver readObserver = nullptr;
std::string selectedSection;

void observe(const char* key, ConfigValueType type, double defaultValue) {
    if (readObserver != nullptr) readObserver(selectedSection, key, type, defaultValue);
}

}  // namespace

void setConfigReadObserver(ConfigReadObserver observer) { readObserver = observer; }

void loadConfigFile(const char* fileName) { Parameters::load(fileName ? fileName : ""); }

void selectConfigSection(const char* sectionName) {
    selectedSection = sectionName;
    Parameters::selectSection(sectionName);
}

int getConfigInt(const char* key, int defaultValue) {
    observe(key, ConfigValueType::Integer, defaultValue);
    int value = defaultValue;
    return Parameters::getInt(key, value) ? value : defaultValue;
}

double getConfigDouble(const char* key, double defaultValue) {
    observe(key, ConfigValueType::Number, defaultValue);
    double value = defaultValue;
    return Parameters::getDouble(key, value) ? value : defaultValue;
}

std::string getConfigString(const char* key) {
    observe(key, ConfigValueType::Text, 0.0);
    std::string value;
    Parameters::getValue(key, value);
    return value;
}
