// One run per working directory: the run holds an exclusive lock on the working directory
// itself from before its first file to after its last, because two runs there would share
// the temporary outputs and the files the 3-D denoise keeps across frames. The lock is an
// flock on a read-only descriptor of the directory: there is no lock file to create,
// remove, replace or plant, no write permission is needed, and the kernel releases the
// lock when the process ends, however it ends.
#pragma once

class RunLock {
public:
    RunLock() = default;
    ~RunLock();  // releases the lock
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock without waiting. kStatusConfiguration after "error: another run is
    // using DIR" when another process holds it; otherwise 0, also after "warning: cannot
    // lock DIR: reason; a second run there would not be refused" when the directory cannot
    // be opened or its file system cannot lock it (EBADF over NFS, ENOLCK).
    int acquire();

private:
    int fd_ = -1;
};
