// The table of unfinished outputs' temporary files, and the one output a signal keeps.
#include "vpp_core/output/temporary_files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// A name that a handler on any thread may read while its owner rewrites it, as under a
// sequence lock: `sequence` is odd while the name is published and changes whenever it is
// withdrawn, so a copy taken between two equal odd readings is whole. The characters are
// atomics of their own, so no read ever races a write.
struct PublishedName {
    std::atomic<unsigned> sequence{0};
    std::atomic<char> name[PATH_MAX];

    // The writer's side, once the name is withdrawn (or was never published): `alongside`
    // writes whatever else the publication holds. The release fence keeps those writes and
    // the characters from being seen before the withdrawal (a reader that sees one of them
    // sees the sequence changed), and the last increment publishes them.
    template <typename Alongside>
    void publish(const std::string& text, Alongside alongside) {
        std::atomic_thread_fence(std::memory_order_release);
        alongside();
        for (size_t k = 0; k <= text.size(); ++k) name[k].store(text.c_str()[k], std::memory_order_relaxed);
        sequence.fetch_add(1, std::memory_order_seq_cst);
    }
    void publish(const std::string& text) {
        publish(text, [] {});
    }
    void withdraw() { sequence.fetch_add(1, std::memory_order_release); }

    // The reader's side: copies the published name into `copy`, after `alongside` has read
    // whatever else the same publication holds; false when nothing is published, or when it
    // changed while it was read too often to tell.
    template <typename Alongside>
    bool copy(char (&copy)[PATH_MAX], Alongside alongside) const {
        constexpr int kAttempts = 4;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const unsigned before = sequence.load(std::memory_order_seq_cst);
            if ((before & 1u) == 0) return false;
            alongside();
            for (size_t k = 0; k < PATH_MAX; ++k) {
                copy[k] = name[k].load(std::memory_order_relaxed);
                if (copy[k] == '\0') break;
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return true;
        }
        return false;
    }
    bool copy(char (&out)[PATH_MAX]) const {
        return copy(out, [] {});
    }
};

// One temporary file's entry: taken by its owner, its name published once taken.
struct Entry {
    std::atomic<bool> taken{false};
    PublishedName file;
};

// Entries come in blocks that are never freed: the first is static, each later one is
// added when every entry is taken, and a handler walks the chain without locks.
constexpr int kEntriesPerBlock = 64;
struct Block {
    Entry entries[kEntriesPerBlock];
    std::atomic<Block*> next{nullptr};
};
Block firstBlock;

Entry* entryAt(int index) {
    Block* block = &firstBlock;
    for (int k = index / kEntriesPerBlock; k > 0 && block != nullptr; --k) block = block->next.load();
    return block != nullptr ? &block->entries[index % kEntriesPerBlock] : nullptr;
}

// The output a signal names at its whole length: its entry, descriptor and final name.
struct KeptOutput {
    PublishedName target;
    std::atomic<int> entry{-1};
    std::atomic<int> fd{-1};
    std::atomic<long long> length{0};
};
KeptOutput kept;

// The directory the run made, published while it is there to take away.
PublishedName madeDirectory;

void removeTemporaries() {
    for (Block* block = &firstBlock; block != nullptr; block = block->next.load()) {
        for (const Entry& entry : block->entries) {
            char name[PATH_MAX];
            if (entry.file.copy(name)) unlink(name);
        }
    }
}

// Cuts the kept output to its whole length and gives it its final name; a failure leaves
// its temporary file to the removal that follows.
void settleKeptOutput() {
    int index = -1;
    int fd = -1;
    char target[PATH_MAX];
    if (!kept.target.copy(target, [&] {
            index = kept.entry.load(std::memory_order_relaxed);
            fd = kept.fd.load(std::memory_order_relaxed);
        }))
        return;
    const long long length = kept.length.load();
    const Entry* entry = index >= 0 ? entryAt(index) : nullptr;
    char temporary[PATH_MAX];
    if (length <= 0 || entry == nullptr || !entry->file.copy(temporary)) return;
    if (ftruncate(fd, static_cast<off_t>(length)) == 0) (void)std::rename(temporary, target);
}

}  // namespace

int reserveUnfinishedOutput(const std::string& name) {
    if (name.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int index = 0;
    for (Block* block = &firstBlock;; block = block->next.load()) {
        for (Entry& entry : block->entries) {
            bool expected = false;
            if (entry.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
                entry.file.publish(name);
                return index;
            }
            ++index;
        }
        if (block->next.load() == nullptr) {
            Block* added = new Block;
            Block* expected = nullptr;
            if (!block->next.compare_exchange_strong(expected, added)) delete added;  // another thread added one
        }
    }
}

void forgetUnfinishedOutput(int& entry) {
    if (entry < 0) return;
    if (Entry* found = entryAt(entry)) {
        found->file.withdraw();
        found->taken.store(false, std::memory_order_release);
    }
    entry = -1;
}

void keepUnfinishedOutput(int entry, int fd, const std::string& target) {
    if (target.size() >= PATH_MAX) return;  // never: the temporary beside it is longer
    stopKeepingOutput();
    kept.length.store(0);
    kept.target.publish(target, [&] {
        kept.entry.store(entry, std::memory_order_relaxed);
        kept.fd.store(fd, std::memory_order_relaxed);
    });
}

void setKeptLength(off_t length) { kept.length.store(static_cast<long long>(length)); }

void stopKeepingOutput() {
    if ((kept.target.sequence.load() & 1u) != 0) kept.target.withdraw();
}

void recordMadeDirectory(const std::string& name) {
    if (name.size() >= PATH_MAX) return;  // never: mkdir refused it
    forgetMadeDirectory();
    madeDirectory.publish(name);
}

void forgetMadeDirectory() {
    if ((madeDirectory.sequence.load() & 1u) != 0) madeDirectory.withdraw();
}

void settleUnfinishedOutputs() {
    settleKeptOutput();
    removeTemporaries();
    char directory[PATH_MAX];
    if (madeDirectory.copy(directory)) (void)rmdir(directory);  // fails, as meant, when files stay in it
}
