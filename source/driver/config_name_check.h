// Names the misplaced names of a configuration: every section and key the running
// program does not read gets one warning with its file and line, and what the name is
// instead: a misspelling (the nearest known name), a name only the other program reads,
// or a key of another section. A line the reader drops (no '=') is named as well. The
// run goes on as before; the warnings only go to standard error.
#pragma once

#include <string>
#include <vector>

#include "driver/config_catalogue.h"

// The warnings, without their "warning: " prefix, for the configuration in the store
// (Parameters), loaded from `fileName`, for the program that reads the names marked
// `running` (CurrentOnly or EarlierOnly), in line order:
//   "c.ini:12: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"
//   "c.ini:3: unknown section [HDRO]; did you mean [HDR0]?"
//   "c.ini:5: [WDR3] is read only by pipeline_sim_v1"
//   "c.ini:9: unknown key 'gamma_value' in [CCM]; 'gamma_value' is a key of [GAMMA]"
//   "c.ini:4: 'gamma_value : 2.2' has no '=' and is not read"
// Names compare as the store compares them (case, blanks and underscores aside); a name
// is warned once, at its first line. Logger sections and per-image sections (a known
// block name with an image number appended) are known; the keys of a per-image section,
// of an unknown section and of a section only the other program reads are not checked
// one by one. After 100 warnings one line says that further names are not listed.
std::vector<std::string> configNameWarnings(const std::string& fileName, ConfigPrograms running);

// Prints configNameWarnings as "warning:" lines on standard error.
void warnConfigNames(const std::string& fileName, ConfigPrograms running);

// The candidate nearest to `name` (case, blanks and underscores aside), or the empty
// text when none is close: at most one edit for names up to four characters, two up
// to eight, three beyond; a swap of neighbouring letters counts as one edit. Of equally
// near candidates the first wins.
std::string nearestConfigName(const std::string& name, const std::vector<std::string>& candidates);
