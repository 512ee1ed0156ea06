// Preloaded into pipeline_sim by the frame-commit tests: a signal or a failure at a chosen
// moment of the run's file handling, or a profiler's timer. Each behaviour is asked for by
// variables of the environment; without them every call is the C library's own.
//
//   PIPELINE_TEST_RENAME_LOG=FILE         every rename's new name is appended to FILE, a line each
//   PIPELINE_TEST_RENAME_NAME=NAME        the rename to NAME (its PIPELINE_TEST_RENAME_OCCURRENCE-th,
//                                         1 by default) is met with PIPELINE_TEST_RENAME_ACTION:
//                                         "signal-before" or "signal-after" (the rename), or "fail"
//                                         (with the error number PIPELINE_TEST_ERRNO)
//   PIPELINE_TEST_CREATED_NAME=TEXT       right after the first exclusive create of a file whose name
//                                         holds TEXT: the signal, or with PIPELINE_TEST_LINK=LINK:TO a
//                                         symbolic link LINK to TO is made instead (in place of a file
//                                         LINK; "{pid}" in TO stands for the process id), or with
//                                         PIPELINE_TEST_MAKE_DIRECTORY=NAME the directory NAME
//   PIPELINE_TEST_OPENED_NAME=NAME        right before the PIPELINE_TEST_OPENED_OCCURRENCE-th (1 by default)
//                                         open of NAME that writes it in place (no exclusive create): the
//                                         link or directory PIPELINE_TEST_LINK or _MAKE_DIRECTORY asks
//                                         for, or with PIPELINE_TEST_HARD_LINK=LINK:TO a second name LINK
//                                         of TO (in place of a file LINK)
//   PIPELINE_TEST_COUNT_LOOKUPS=FILE      at exit FILE holds the number of the program's own look-ups of
//                                         names (fstatat, openat, readlinkat, faccessat, lstat, stat)
//   PIPELINE_TEST_GROWN_NAME=TEXT         right after a write that makes a file whose name holds TEXT
//                                         longer than PIPELINE_TEST_GROWN_BYTES: the signal
//   PIPELINE_TEST_GROWING_NAME=TEXT       the same right before that write
//   PIPELINE_TEST_MADE_NAME=TEXT          right after the first mkdir of a name holding TEXT made it:
//                                         the signal
//   PIPELINE_TEST_REMOVE_FAIL_NAME=NAME   remove and unlink of NAME fail with PIPELINE_TEST_ERRNO
//   PIPELINE_TEST_SLOW_WRITE_NAME=TEXT    every write to a file whose name holds TEXT waits
//                                         PIPELINE_TEST_SLOW_WRITE_MS milliseconds first
//   PIPELINE_TEST_SLOW_UNLINK_MS=N        every unlink on the signalling thread of its own (below)
//                                         waits N milliseconds first
//   PIPELINE_TEST_SECOND_SIGNAL=N         the first unlink after the signal was raised, which its
//                                         handler makes, sends signal N to the thread making it
//   PIPELINE_TEST_PROFILE_TICKS=FILE      a SIGPROF handler and a 1 ms ITIMER_PROF from the start,
//                                         as a sampling profiler sets them up; at exit FILE holds
//                                         the number of ticks the handler took
//
// The signal is PIPELINE_TEST_SIGNAL (SIGTERM by default), sent once. PIPELINE_TEST_SIGNAL_THREAD
// says where: unset or 0, raised on the calling thread; 1, raised on a thread of its own that the
// caller waits for (the caller is parked meanwhile); "free", raised on a thread of its own that
// the caller does not wait for (it goes on while the signal is handled); "worker", sent by thread
// ID (tgkill) to another thread of the process that is running already (an OpenMP worker).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

int number(const char* name, int fallback) {
    const char* value = variable(name);
    return value != nullptr ? std::atoi(value) : fallback;
}

void pauseMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    const struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// Whether this thread is the one the library made to raise the signal.
thread_local bool signallingThread = false;
std::atomic<bool> signalSent{false};

void* raiseOnThisThread(void* signalNumber) {
    signallingThread = true;
    raise(static_cast<int>(reinterpret_cast<intptr_t>(signalNumber)));
    return nullptr;
}

// Another thread of the process, already running: the first in /proc/self/task; 0 for none.
pid_t anotherThread() {
    pid_t found = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            const pid_t id = static_cast<pid_t>(std::atoi(entry->d_name));
            if (id > 0 && id != gettid() && found == 0) found = id;
        }
        closedir(tasks);
    }
    return found;
}

void raiseTheSignal() {
    const int signalNumber = number("PIPELINE_TEST_SIGNAL", SIGTERM);
    const char* where = variable("PIPELINE_TEST_SIGNAL_THREAD");
    signalSent.store(true);
    if (where == nullptr || std::strcmp(where, "0") == 0) {
        raise(signalNumber);
        return;
    }
    if (std::strcmp(where, "worker") == 0) {
        if (const pid_t worker = anotherThread()) tgkill(getpid(), worker, signalNumber);
        return;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, raiseOnThisThread, reinterpret_cast<void*>(intptr_t{signalNumber})) != 0)
        return;
    if (std::strcmp(where, "free") == 0)
        pthread_detach(thread);
    else
        pthread_join(thread, nullptr);
}

void appendLine(const char* file, const char* text) {
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[4200];
    const int size = std::snprintf(line, sizeof line, "%s\n", text);
    if (size > 0) (void)!::write(fd, line, static_cast<size_t>(size));
    close(fd);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::atomic<int> renamesMatched{0};
std::atomic<bool> createActed{false};
std::atomic<bool> growthActed{false};
std::atomic<bool> madeActed{false};
std::atomic<bool> secondSent{false};

// The name of the file `fd` is open on, in `name`; false when it has none.
bool nameOfDescriptor(int fd, char (&name)[4096]) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, name, sizeof name - 1);
    if (size <= 0) return false;
    name[size] = '\0';
    return true;
}

// Whether `name` is the one the variable `failName` names, and the call is to fail.
bool failsByName(const char* name, const char* failName) {
    const char* chosen = variable(failName);
    if (chosen == nullptr || std::strcmp(name, chosen) != 0) return false;
    errno = number("PIPELINE_TEST_ERRNO", EIO);
    return true;
}

// The link or directory the variables ask for; false when they ask for neither.
bool makeLinkOrDirectory();

// After an exclusive create of `path`.
void created(const char* path, int flags) {
    const char* text = variable("PIPELINE_TEST_CREATED_NAME");
    if (text == nullptr || (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || std::strstr(path, text) == nullptr)
        return;
    if (createActed.exchange(true)) return;
    if (!makeLinkOrDirectory()) raiseTheSignal();
}

std::atomic<int> opensMatched{0};

// Before an open of `path` that writes in place (no exclusive create).
void opening(const char* path, int flags) {
    const char* text = variable("PIPELINE_TEST_OPENED_NAME");
    if (text == nullptr || (flags & O_EXCL) != 0 || (flags & O_ACCMODE) == O_RDONLY || std::strcmp(path, text) != 0)
        return;
    if (opensMatched.fetch_add(1) + 1 == number("PIPELINE_TEST_OPENED_OCCURRENCE", 1)) makeLinkOrDirectory();
}

bool makeLinkOrDirectory() {
    if (const char* directory = variable("PIPELINE_TEST_MAKE_DIRECTORY")) {
        (void)!mkdir(directory, 0777);
        return true;
    }
    const char* hardLink = variable("PIPELINE_TEST_HARD_LINK");
    const char* link = hardLink != nullptr ? hardLink : variable("PIPELINE_TEST_LINK");
    if (link == nullptr) return false;
    char name[4096];
    std::snprintf(name, sizeof name, "%s", link);
    char* to = std::strchr(name, ':');
    if (to == nullptr) return true;
    *to++ = '\0';
    char target[4200];
    const char* pid = std::strstr(to, "{pid}");
    if (pid != nullptr)
        std::snprintf(target, sizeof target, "%.*s%d%s", static_cast<int>(pid - to), to, static_cast<int>(getpid()),
                      pid + 5);
    else
        std::snprintf(target, sizeof target, "%s", to);
    (void)unlink(name);
    if (hardLink != nullptr)
        (void)!::link(target, name);
    else
        (void)!symlink(target, name);
    return true;
}

// Whether the file `fd` is open on has a name holding the variable `textName`'s text and,
// with `adding` bytes more, will be longer than PIPELINE_TEST_GROWN_BYTES.
bool grownPast(int fd, const char* textName, size_t adding) {
    const char* text = variable(textName);
    char name[4096];
    struct stat info {};
    if (text == nullptr || growthActed.load() || !nameOfDescriptor(fd, name) || std::strstr(name, text) == nullptr ||
        fstat(fd, &info) != 0)
        return false;
    return info.st_size + static_cast<off_t>(adding) > static_cast<off_t>(number("PIPELINE_TEST_GROWN_BYTES", 0));
}

// After a write to `fd`.
void written(int fd) {
    if (grownPast(fd, "PIPELINE_TEST_GROWN_NAME", 0) && !growthActed.exchange(true)) raiseTheSignal();
}

// Before a write of `size` bytes to `fd`.
void beforeWriting(int fd, size_t size) {
    if (grownPast(fd, "PIPELINE_TEST_GROWING_NAME", size) && !growthActed.exchange(true)) raiseTheSignal();
    const char* text = variable("PIPELINE_TEST_SLOW_WRITE_NAME");
    char name[4096];
    if (text != nullptr && nameOfDescriptor(fd, name) && std::strstr(name, text) != nullptr)
        pauseMilliseconds(number("PIPELINE_TEST_SLOW_WRITE_MS", 0));
}

// Before an unlink.
void beforeUnlinking() {
    if (signallingThread) pauseMilliseconds(number("PIPELINE_TEST_SLOW_UNLINK_MS", 0));
    const int second = number("PIPELINE_TEST_SECOND_SIGNAL", 0);
    if (second != 0 && signalSent.load() && !secondSent.exchange(true)) tgkill(getpid(), gettid(), second);
}

// The profiler: its handler counts the ticks.
std::atomic<long> ticks{0};
void tick(int) { ticks.fetch_add(1); }

__attribute__((constructor)) void startProfiler() {
    if (variable("PIPELINE_TEST_PROFILE_TICKS") == nullptr) return;
    struct sigaction action {};
    action.sa_handler = tick;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    const struct itimerval every = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_PROF, &every, nullptr);
}

// The program's own look-ups of names.
std::atomic<long> lookups{0};

// At exit: a count, to the file the variable `name` names.
void reportCount(const char* name, long count) {
    const char* file = variable(name);
    if (file == nullptr) return;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", count);
    appendLine(file, text);
}

__attribute__((destructor)) void reportCounts() {
    reportCount("PIPELINE_TEST_PROFILE_TICKS", ticks.load());
    reportCount("PIPELINE_TEST_COUNT_LOOKUPS", lookups.load());
}

}  // namespace

extern "C" int fstatat(int at, const char* path, struct stat* info, int flags) {
    lookups.fetch_add(1);
    using Stat = int (*)(int, const char*, struct stat*, int);
    static const auto statFile = real<Stat>("fstatat");
    return statFile(at, path, info, flags);
}

extern "C" int stat(const char* path, struct stat* info) { return fstatat(AT_FDCWD, path, info, 0); }

extern "C" int lstat(const char* path, struct stat* info) {
    return fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW);
}

extern "C" int openat(int at, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    lookups.fetch_add(1);
    using Open = int (*)(int, const char*, int, ...);
    static const auto openFile = real<Open>("openat");
    return openFile(at, path, flags, mode);
}

extern "C" ssize_t readlinkat(int at, const char* path, char* buffer, size_t size) {
    lookups.fetch_add(1);
    using Read = ssize_t (*)(int, const char*, char*, size_t);
    static const auto readLink = real<Read>("readlinkat");
    return readLink(at, path, buffer, size);
}

extern "C" int faccessat(int at, const char* path, int mode, int flags) {
    lookups.fetch_add(1);
    using Access = int (*)(int, const char*, int, int);
    static const auto access = real<Access>("faccessat");
    return access(at, path, mode, flags);
}

extern "C" int rename(const char* from, const char* to) {
    if (const char* log = variable("PIPELINE_TEST_RENAME_LOG")) appendLine(log, to);
    const char* name = variable("PIPELINE_TEST_RENAME_NAME");
    const char* action = variable("PIPELINE_TEST_RENAME_ACTION");
    bool chosen = false;
    if (name != nullptr && action != nullptr && std::strcmp(to, name) == 0)
        chosen = renamesMatched.fetch_add(1) + 1 == number("PIPELINE_TEST_RENAME_OCCURRENCE", 1);
    if (chosen && std::strcmp(action, "fail") == 0) {
        errno = number("PIPELINE_TEST_ERRNO", EIO);
        return -1;
    }
    if (chosen && std::strcmp(action, "signal-before") == 0) raiseTheSignal();
    using Rename = int (*)(const char*, const char*);
    static const auto renameFile = real<Rename>("rename");
    const int result = renameFile(from, to);
    const int error = errno;
    if (chosen && std::strcmp(action, "signal-after") == 0) raiseTheSignal();
    errno = error;
    return result;
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    opening(path, flags);
    using Open = int (*)(const char*, int, ...);
    static const auto openFile = real<Open>("open");
    const int fd = openFile(path, flags, mode);
    const int error = errno;
    if (fd >= 0) created(path, flags);
    errno = error;
    return fd;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto writeFile = real<Write>("write");
    beforeWriting(fd, size);
    const ssize_t result = writeFile(fd, data, size);
    const int error = errno;
    if (result > 0) written(fd);
    errno = error;
    return result;
}

extern "C" int mkdir(const char* path, mode_t mode) {
    using MakeDirectory = int (*)(const char*, mode_t);
    static const auto makeDirectory = real<MakeDirectory>("mkdir");
    const int result = makeDirectory(path, mode);
    const int error = errno;
    const char* text = variable("PIPELINE_TEST_MADE_NAME");
    if (result == 0 && text != nullptr && std::strstr(path, text) != nullptr && !madeActed.exchange(true))
        raiseTheSignal();
    errno = error;
    return result;
}

extern "C" int unlink(const char* path) {
    beforeUnlinking();
    if (failsByName(path, "PIPELINE_TEST_REMOVE_FAIL_NAME")) return -1;
    using Unlink = int (*)(const char*);
    static const auto unlinkFile = real<Unlink>("unlink");
    return unlinkFile(path);
}

extern "C" int remove(const char* path) {
    if (failsByName(path, "PIPELINE_TEST_REMOVE_FAIL_NAME")) return -1;
    using Remove = int (*)(const char*);
    static const auto removeFile = real<Remove>("remove");
    return removeFile(path);
}
