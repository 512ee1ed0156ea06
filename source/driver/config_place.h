// Where a configuration key stands, for messages that name the key a value came from.
#pragma once

#include <string>

// "cfg.ini:7": the file of the configuration loaded and the line of the key's value in
// the section (the later line of a key written twice); "" when the configuration does
// not hold the key (its default is used).
std::string configKeyPlace(const std::string& section, const std::string& key);

// "[HDR0] filename = chrt.raw (cfg.ini:5)": the key, the value it holds and where it
// stands, for a key named inside a sentence; without the place when the configuration
// does not hold the key.
std::string configKeyWithPlace(const std::string& section, const std::string& key, const std::string& value);

// "cfg.ini:5: [HDR0] filename = chrt.raw", the start of every message about a value the
// configuration gives; "cfg.ini: ..." when no line of it holds the key.
std::string configValueStatement(const std::string& section, const std::string& key, const std::string& value);
