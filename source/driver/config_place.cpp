// Where a configuration key stands.
#include "driver/config_place.h"

#include "vpp_core/parameters.h"

// Builds message text from the line the parameter store holds for a key; both statement builders
// get their place through configKeyPlace.
std::string configKeyPlace(const std::string& section, const std::string& key) {
    const int line = Parameters::lineOf(section, key);
    return line == 0 ? std::string() : Parameters::sourceName() + ":" + std::to_string(line);
}

std::string configKeyWithPlace(const std::string& section, const std::string& key, const std::string& value) {
    const std::string place = configKeyPlace(section, key);
    // `value` is printed as passed, not looked up, so it must match the key.
    return "[" + section + "] " + key + " = " + value + (place.empty() ? "" : " (" + place + ")");
}

std::string configValueStatement(const std::string& section, const std::string& key, const std::string& value) {
    const std::string place = configKeyPlace(section, key);
    return (place.empty() ? Parameters::sourceName() : place) + ": [" + section + "] " + key + " = " + value;
}
