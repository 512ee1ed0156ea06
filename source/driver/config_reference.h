// The configuration reference (docs/configuration.md) as generated from the
// configuration catalogue.
#pragma once

#include <string>

// The whole Markdown document.
std::string configReferenceMarkdown();
