// Existence check of the files a run needs before it starts.
#pragma once

// 0 when `fileName` names a file that opens for reading; otherwise prints
// "error:%s is not exist.\n" and returns -1. A directory is not a file.
int checkFileExists(const char* fileName);
