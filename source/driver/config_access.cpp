// The driver's access to the configuration store.
#include "driver/config_access.h"

#include "vpp_core/parameters.h"

void loadConfigFile(const char* fileName) { Parameters::load(fileName ? fileName : ""); }

void selectConfigSection(const char* sectionName) { Parameters::selectSection(sectionName); }

int getConfigInt(const char* key, int defaultValue) {
    int value = defaultValue;
    return Parameters::getInt(key, value) ? value : defaultValue;
}

double getConfigDouble(const char* key, double defaultValue) {
    double value = defaultValue;
    return Parameters::getDouble(key, value) ? value : defaultValue;
}

std::string getConfigString(const char* key) {
    std::string value;
    Parameters::getValue(key, value);
    return value;
}
