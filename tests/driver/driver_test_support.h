// Test support for the driver: a scratch directory the test works in, whole-file
// reading and writing, and a run of the real pipeline_sim program.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace driver_test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Replaces the one occurrence of `from` in `text`; false (text unchanged) when `from`
// occurs never or more than once, so a test notices a file it edits has changed.
inline bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// A fresh directory under /tmp, made the working directory for the test's lifetime.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/driver_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
        char previous[4096];
        previous_ = getcwd(previous, sizeof previous) ? previous : "/";
        if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
    }
    ~ScratchDir() {
        if (chdir(previous_.c_str()) != 0) return;
        if (path_.rfind("/tmp/driver_test_", 0) == 0) (void)std::system(("rm -rf '" + path_ + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

struct ProgramRun {
    std::string output;  // standard output and standard error, interleaved
    int exitStatus = -1; // -1 when the program did not exit normally
};

// Runs `program` with `arguments` in the working directory, standard input from
// /dev/null, and collects what it prints. A non-zero `addressSpaceLimit` (bytes) is set
// as the child's RLIMIT_AS before it starts the program; a non-zero `timeLimitSeconds`
// kills a program that has not ended by then (a hang, reported as exit status -1).
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             rlim_t addressSpaceLimit = 0, unsigned timeLimitSeconds = 0) {
    ProgramRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        if (addressSpaceLimit != 0) {
            const struct rlimit limit = {addressSpaceLimit, addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        // The alarm outlives exec: a program still running then is killed (no exit status).
        if (timeLimitSeconds != 0) alarm(timeLimitSeconds);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char chunk[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

}  // namespace driver_test
