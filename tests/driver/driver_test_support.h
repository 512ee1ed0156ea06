// Test support for the driver: a scratch directory the test works in, whole-file
// reading and writing, and a run of the real pipeline_sim program.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
    int signal = 0;      // the signal that ended it, when one did
};

// How the child is set up before it starts the program.
struct ProgramOptions {
    // Resource limits (RLIMIT_*), each set as both the soft and the hard limit.
    std::vector<std::pair<int, rlim_t>> limits;
    // A program still running after this many seconds is killed (a hang: exit status -1).
    unsigned timeLimitSeconds = 0;
    // Signals the program starts with ignored, as under nohup.
    std::vector<int> ignoredSignals;
    // Words put before the program (for instance setpriv and its options).
    std::vector<std::string> launcher;
    // Variables set in the child's environment, and variables taken out of it.
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> unsetEnvironment;
    // A file standard output goes to (created or truncated) instead of the pipe.
    std::string standardOutputFile;
    // Standard descriptors the program starts with closed, as after `<&- >&- 2>&-`.
    std::vector<int> closedDescriptors;
    // A descriptor of the test's that standard output and error go to instead of the pipe
    // whose text is collected (-1: that pipe).
    int consoleDescriptor = -1;
};

// The program with the small library `library` preloaded, and `environment` set for it.
// The sanitizers' runtime, when the program has one, is told it is not loaded first (the
// library is built without the sanitizers).
inline ProgramOptions preloading(const std::string& library,
                                 std::vector<std::pair<std::string, std::string>> environment = {}) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    ProgramOptions options;
    options.environment = std::move(environment);
    options.environment.push_back({"LD_PRELOAD", library});
    options.environment.push_back(
        {"ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0"});
    return options;
}

// The real program in a child process, started at construction; standard input comes
// from /dev/null, and what it prints is collected while it runs, so a test can act on
// it (a signal, a FIFO it writes) before finish().
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProgramOptions& options = {}) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        std::vector<std::string> words = options.launcher;
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        child_ = fork();
        if (child_ == 0) {
            const int console = options.consoleDescriptor >= 0 ? options.consoleDescriptor : pipeFds[1];
            dup2(console, STDOUT_FILENO);
            dup2(console, STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            startChild(words, options);
        }
        close(pipeFds[1]);
        if (child_ < 0) {
            close(pipeFds[0]);
            return;
        }
        reader_ = std::thread([this, fd = pipeFds[0]] {
            char chunk[4096];
            ssize_t got;
            while ((got = read(fd, chunk, sizeof chunk)) > 0) output_.append(chunk, static_cast<size_t>(got));
            close(fd);
        });
    }
    ~RunningProgram() { finish(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return child_; }
    void signal(int signalNumber) const {
        if (child_ > 0) kill(child_, signalNumber);
    }

    // Waits for the program to end and returns what it printed and how it ended.
    ProgramRun finish() {
        if (child_ > 0) {
            int status = 0;
            if (waitpid(child_, &status, 0) == child_) {
                if (WIFEXITED(status)) run_.exitStatus = WEXITSTATUS(status);
                if (WIFSIGNALED(status)) run_.signal = WTERMSIG(status);
            }
            child_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        run_.output = output_;
        return run_;
    }

private:
    [[noreturn]] static void startChild(const std::vector<std::string>& words, const ProgramOptions& options) {
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        if (!options.standardOutputFile.empty()) {
            const int out = open(options.standardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
        }
        for (const auto& [resource, value] : options.limits) {
            const struct rlimit limit = {value, value};
            if (setrlimit(resource, &limit) != 0) _exit(126);
        }
        for (const int signalNumber : options.ignoredSignals) std::signal(signalNumber, SIG_IGN);
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : options.unsetEnvironment) unsetenv(name.c_str());
        for (const int descriptor : options.closedDescriptors) close(descriptor);
        // The alarm outlives exec: a program still running then is killed (no exit status).
        if (options.timeLimitSeconds != 0) alarm(options.timeLimitSeconds);
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    pid_t child_ = -1;
    std::thread reader_;
    std::string output_;
    ProgramRun run_;
};

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const ProgramOptions& options) {
    return RunningProgram(program, arguments, options).finish();
}

// Runs `program` with `arguments` in the working directory and collects what it prints.
// A non-zero `addressSpaceLimit` (bytes) is set as the child's RLIMIT_AS before it starts
// the program; a non-zero `timeLimitSeconds` kills a program that has not ended by then.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             rlim_t addressSpaceLimit = 0, unsigned timeLimitSeconds = 0) {
    ProgramOptions options;
    if (addressSpaceLimit != 0) options.limits.push_back({RLIMIT_AS, addressSpaceLimit});
    options.timeLimitSeconds = timeLimitSeconds;
    return runProgram(program, arguments, options);
}

}  // namespace driver_test
