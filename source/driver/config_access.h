// The driver's access to the configuration store. All section readers share one
// current section; a getter returns its default when no section is current or the key
// is missing. A value the reader cannot use is named on standard error with its place,
// "FILE:LINE: [SECTION] key = value": one that does not parse as the key's type, or that
// breaks its register or formula, is refused ("error:"), the default is used for the
// rest of the configuration, and refusedConfigValues then refuses the configuration; one
// the reader uses otherwise than given (clamped to its field, or replaced by a default)
// gets one "warning:" naming the value used.
#pragma once

#include <string>

// Loads `bytes`, the whole of the file `fileName` as the caller read it, into the store:
// the bytes checked are the bytes used. Returns 0, or kStatusConfiguration (nothing
// loaded) after an "error:" line naming the line of a NUL byte (the reader would silently
// drop everything after it) or a key the reader handed out from outside the text. Text
// the store refuses (a name ending in ".xml", after the store's ERROR line) leaves the
// store as it was and returns 0: every reader then takes its defaults.
int loadConfigText(const char* fileName, const std::string& bytes);

// Makes the section current; a missing section leaves none current.
void selectConfigSection(const char* sectionName);

int getConfigInt(const char* key, int defaultValue);
// A value that is not a number ("nan" included, which no formula takes) is refused.
double getConfigDouble(const char* key, double defaultValue);

// The key's text, or the empty text when no section is current or the key is missing.
std::string getConfigString(const char* key);

// Whether the current section holds the key.
bool configKeyIsSet(const char* key);

// Refuses the current section's value of `key` that its type cannot read:
// "error: FILE:LINE: [SECTION] key = value cannot be read as WHAT" ("an integer").
void refuseUnreadableConfigValue(const char* key, const char* what);
// Refuses the current section's value of `key` that breaks its register or formula:
// "error: FILE:LINE: [SECTION] key = value: REASON".
void refuseConfigValue(const char* key, const std::string& reason);
// A number whose formula `accepts` rejects is refused with `rule` as the reason ("must
// be a finite number above 0") and the default used.
double getConfigDoubleWhere(const char* key, double defaultValue, bool (*accepts)(double), const char* rule);

// The one warning of a value used otherwise than given:
// "warning: FILE:LINE: [SECTION] key = value WHY; USED is used", `why` starting with its
// own separator (" is outside 0..10", ": 16 / ratioLS = 16000 does not fit ...").
// A key is named once however often it is read; a key that is not set reads
// "[SECTION] key (not set)".
void warnConfigValueReplaced(const char* key, const std::string& why, const std::string& used);
// The same warning where the text after `why` says in its own words what is taken:
// "warning: FILE:LINE: [SECTION] key = value WHY; TAKEN" ("; the register takes 1").
void warnConfigValueTaken(const char* key, const std::string& why, const std::string& taken);
// `value` of `key` limited to lowest..highest: a value outside gets the warning
// " is outside LOWEST..HIGHEST" and the nearer end is used.
double limitConfigNumber(const char* key, double value, double lowest, double highest);
int limitConfigInteger(const char* key, int value, int lowest, int highest);
// The key's value limited as above.
double getConfigNumberWithin(const char* key, double defaultValue, double lowest, double highest);
int getConfigIntegerWithin(const char* key, int defaultValue, int lowest, int highest);
// A number as the messages print it ("%g").
std::string configNumberText(double value);

// 0, or kStatusConfiguration after an "error:" line when values were refused since the
// file was loaded.
int refusedConfigValues();
