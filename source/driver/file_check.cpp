// Existence check of the files a run needs before it starts.
#include "driver/file_check.h"

#include <sys/stat.h>

#include <cstdio>

int checkFileExists(const char* fileName) {
    const char* name = fileName ? fileName : "";
    std::FILE* file = std::fopen(name, "rb");
    struct stat info {};
    // A directory opens for reading here, but reads nothing.
    const bool readableFile = file && fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    if (file) std::fclose(file);
    if (readableFile) return 0;
    std::printf("error:%s is not exist.\n", name);
    return -1;
}
