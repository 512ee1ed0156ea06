// Prints the configuration reference (docs/configuration.md) to standard output.
#include <cstdio>

#include "driver/config_reference.h"

int main() {
    const std::string doc = configReferenceMarkdown();
    return std::fwrite(doc.data(), 1, doc.size(), stdout) == doc.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
