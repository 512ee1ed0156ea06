// The driver's access to the configuration store. All section readers share one
// current section; a getter returns its default when no section is current or the key
// is missing. A value that does not parse as the key's type is reported ("error:" with
// the file, section, key and value), the default is used, and unreadableConfigValues
// then refuses the configuration.
#pragma once

#include <string>

// Loads the INI file into the store; a file that cannot be loaded leaves the store
// empty after the store's ERROR line, and every reader then takes its defaults.
// Returns 0, or kStatusConfiguration (nothing loaded) after an "error:" line naming the
// line of a NUL byte: the reader would silently drop everything after it. With `text`,
// the file's bytes as read (empty when unreadable), for checks of the text itself.
int loadConfigFile(const char* fileName, std::string* text = nullptr);

// Makes the section current; a missing section leaves none current.
void selectConfigSection(const char* sectionName);

int getConfigInt(const char* key, int defaultValue);
double getConfigDouble(const char* key, double defaultValue);

// The key's text, or the empty text when no section is current or the key is missing.
std::string getConfigString(const char* key);

// What a getter asks for: the type of its value.
enum class ConfigValueType { Integer, Number, Text, Switch };

// Told of every key a reader asks for, with the section last selected, the getter's
// type and its default; the configuration reference is checked against what the
// readers really take. None is installed unless a check installs one.
using ConfigReadObserver = void (*)(const std::string& section, const std::string& key, ConfigValueType type,
                                    double defaultValue);
void setConfigReadObserver(ConfigReadObserver observer);

// 0, or kStatusConfiguration after an "error:" line when a getter met unreadable values
// since the file was loaded.
int unreadableConfigValues();
