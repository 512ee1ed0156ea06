// Checks of the files a run reads before it reads them: that they exist, are regular
// files (a FIFO would block the run, a device never end), and that a configuration is
// of a sensible size.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vpp_core/regular_file.h"

// Largest configuration file accepted.
constexpr uint64_t kMaxConfigurationBytes = uint64_t{4} << 20;


// 0 when `fileName` names a regular file that opens for reading; otherwise prints
// "error:%s is not exist.\n" (missing, unreadable, a directory) followed, for a name that
// is not empty, by "error: NAME: " and the reason ("No such file or directory", "Is a
// directory"), or "error: %s is not a regular file" (a FIFO, a device), and returns -1.
int checkFileExists(const char* fileName);

// checkFileExists, and refuses a file larger than kMaxConfigurationBytes; 0 with the
// file's bytes in `bytes`, read from the very file that was checked, so that what is
// checked and loaded afterwards is one version of it. A read that fails is named with its
// reason ("error: NAME: reason"), -1.
int readConfigurationFile(const char* fileName, std::string& bytes);
