// Preloaded into pipeline_sim by the run-safety tests: flock on a directory fails with
// the error number in PIPELINE_TEST_FLOCK_ERRNO, as on file systems that cannot lock a
// directory (NFS emulates flock as a POSIX lock, which needs a descriptor open for
// writing: EBADF; a server without a lock manager: ENOLCK). Every other flock is the C
// library's own.
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

extern "C" int flock(int fd, int operation) {
    struct stat info {};
    const char* failure = std::getenv("PIPELINE_TEST_FLOCK_ERRNO");
    if (failure != nullptr && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = std::atoi(failure);
        return -1;
    }
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}
