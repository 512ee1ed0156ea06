// Preloaded into pipeline_sim by the configuration tests: the file named by
// PIPELINE_TEST_OPEN_ONCE (known by device and inode, whatever name reaches it) opens
// once; every later open fails with EACCES after the line "second open of NAME" on
// standard error, so a run that reads its configuration again is seen whatever it does
// with the failure. Every other open is the C library's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Watched {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

const Watched& watched() {
    static const Watched file = [] {
        Watched w;
        struct stat info {};
        const char* name = std::getenv("PIPELINE_TEST_OPEN_ONCE");
        if (name != nullptr && stat(name, &info) == 0) w = {true, info.st_dev, info.st_ino};
        return w;
    }();
    return file;
}

std::atomic<int> opens{0};

// False, after the line and with errno EACCES, when `path` (relative to `directory`)
// reaches the watched file and has been opened before.
bool mayOpen(int directory, const char* path) {
    const Watched& file = watched();
    struct stat info {};
    if (!file.known || path == nullptr || fstatat(directory, path, &info, 0) != 0 || info.st_dev != file.device ||
        info.st_ino != file.inode)
        return true;
    if (opens.fetch_add(1) == 0) return true;
    char line[4200];
    const int length = std::snprintf(line, sizeof line, "second open of %s\n", path);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
    errno = EACCES;
    return false;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument, present when the flags create a file.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Every open by name ends here: the C library's openat, when the file may be opened.
int openChecked(int directory, const char* path, int flags, mode_t mode) {
    if (!mayOpen(directory, path)) return -1;
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return next(directory, path, flags, mode);
}

FILE* fopenChecked(const char* path, const char* mode) {
    if (!mayOpen(AT_FDCWD, path)) return nullptr;
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    return next(path, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openChecked(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openChecked(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openChecked(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openChecked(directory, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) { return fopenChecked(path, mode); }

FILE* fopen64(const char* path, const char* mode) { return fopenChecked(path, mode); }

}  // extern "C"
