// Names the misspellings of a configuration: every section and key that neither
// program reads gets one warning with its file, line and the nearest known name. The
// run goes on as before; the warnings only go to standard error.
#pragma once

#include <string>
#include <vector>

// The warnings' texts for INI text `text` named `fileName` in the messages, in line order:
// "c.ini:12: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?" and
// "c.ini:3: unknown section [HDRO]; did you mean [HDR0]?" (printed after "warning: "). Names compare
// as the store compares them (case, blanks and underscores aside). Logger sections and
// per-image sections (a known block name with an image number appended) are known; the
// keys of a per-image section are not checked. After 100 warnings one line says that
// further names are not listed.
std::vector<std::string> unknownConfigNameWarnings(const std::string& text, const std::string& fileName);

// Prints the warnings of the configuration text `text`, read from `fileName`, on
// standard error.
void warnUnknownConfigNames(const char* fileName, const std::string& text);

// The candidate nearest to `name` (case, blanks and underscores aside), or the empty
// text when none is close: at most one edit for names up to four characters, two up
// to eight, three beyond; a swap of neighbouring letters counts as one edit. Of equally
// near candidates the first wins.
std::string nearestConfigName(const std::string& name, const std::vector<std::string>& candidates);
