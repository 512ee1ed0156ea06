// Test support: every key anything in the process looks up in the configuration store,
// heard without a hook in the program. The test's link puts the wrappers of
// store_reads.cpp in the place of the store's getters (--wrap, tests/driver_v1/
// CMakeLists.txt); each tells the observer, then calls the store's own getter.
#pragma once

#include <optional>
#include <string>

#include "vpp_core/parameters.h"

namespace store_reads {

struct KeyRead {
    const std::string& section;  // as last selected, whether or not the store holds it
    const std::string& key;
    // What the getter reads the value as; none for a presence check (hasKey).
    std::optional<Parameters::ValueKind> kind;
    double defaultValue;  // what the caller keeps when the key is missing; 0 for text
};

// The observer is told of every key looked up once a section has been selected (by any
// getter, or by hasKey when the section is there, whether or not it holds the key). Null
// stops it; none is set at the start.
using Observer = void (*)(const KeyRead& read);
void observe(Observer observer);

}  // namespace store_reads
