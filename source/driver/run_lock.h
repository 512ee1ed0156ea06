// One run per working directory: the run holds an exclusive lock on ".pipeline_sim.lock"
// in the working directory from its start to its end, because two runs there would share
// the temporary outputs and the files the 3-D denoise keeps across frames.
#pragma once

constexpr const char* kRunLockFileName = ".pipeline_sim.lock";

class RunLock {
public:
    RunLock() = default;
    ~RunLock();  // releases the lock; the lock file stays for the next run
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock without waiting. 0, or kStatusConfiguration after "error: another run
    // is using DIR" (or "error: cannot lock DIR: reason" when the lock file cannot be made).
    int acquire();

private:
    int fd_ = -1;
};
