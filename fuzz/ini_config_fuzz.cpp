// Fuzz target: the configuration store's INI reader on text in memory, then every
// getter on the loaded keys. The names asked for are the section headers and keys the
// input spells (found by a plain line scan, independent of the reader) and the driver's
// own sections and keys; each value is expanded once more, as a caller composing a path
// would. What the reader found, line by line, must be in the store. The store is emptied
// before and after every input.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"

namespace {

// Few enough that one input cannot make the run slow, many enough for every section
// of a real configuration.
constexpr size_t kMaxNamesAsked = 256;

// A few of the (section, key) pairs the driver reads.
constexpr std::pair<const char*, const char*> kDriverKeys[] = {
    {"read", "outputname"},  {"read", "width"},          {"read", "height"},         {"read", "frames"},
    {"HDR0", "filename"},    {"HDR0", "bit"},            {"SENSOR", "sensorGain"},   {"RESIZE", "resize_enable"},
    {"CCM", "cc_coeff0"},    {"main", "logLevel"},       {"main", "logEnableStdout"}, {"AE", "set_point"},
};

[[noreturn]] void fail() { __builtin_trap(); }

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// (section, key) as the lines spell them: "[name]" opens a section, "key = value" names
// a key of the section open at that line.
std::vector<std::pair<std::string, std::string>> spelledNames(const uint8_t* data, size_t size) {
    std::vector<std::pair<std::string, std::string>> names;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string section;
    size_t start = 0;
    while (start < text.size() && names.size() < kMaxNamesAsked) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            section = std::string(trimmed(line.substr(1, close == std::string_view::npos ? close : close - 1)));
            names.emplace_back(section, std::string());
        } else if (const size_t equals = line.find('='); equals != std::string_view::npos) {
            names.emplace_back(section, std::string(trimmed(line.substr(0, equals))));
        }
    }
    return names;
}

// Every getter on one key of the current section; they must agree with each other.
void askKey(const std::string& key) {
    std::string value;
    const bool present = Parameters::getValue(key, value);
    if (Parameters::hasKey(key) != present) fail();
    if (Parameters::getString(key) != value) fail();
    static const std::string kDefault = "(default)";
    if (Parameters::getString(key, kDefault) != (present ? value : kDefault)) fail();
    bool flag = true;
    int number = -7;
    double real = -7.5;
    const bool isBool = Parameters::getBool(key, flag);
    const bool isInt = Parameters::getInt(key, number);
    Parameters::getDouble(key, real);
    if (!present && (isBool || isInt || flag != true || number != -7 || real != -7.5)) fail();
    if (Parameters::getIntOr(key, -9) != (isInt ? number : -9)) fail();
    Parameters::expandEnvironment(value);
    std::string name = key;
    Parameters::expandEnvironment(name);
}

// What the reader found is in the store: every section listed, and every key line's key
// in its section; the lines come in order.
void checkWrittenNames() {
    int previousLine = 0;
    for (const Parameters::WrittenName& written : Parameters::writtenNames()) {
        if (written.line < previousLine || (written.kind == Parameters::WrittenName::Section && written.line < 1))
            fail();
        previousLine = written.line;
        if (!Parameters::hasSection(written.section)) {
            // Only a line without '=' before any header names a section the store lacks.
            if (written.kind != Parameters::WrittenName::LineWithoutValue || !written.section.empty()) fail();
            continue;
        }
        Parameters::selectSection(written.section);
        if (written.kind == Parameters::WrittenName::Key && !Parameters::hasKey(written.name)) fail();
    }
}

void askSection(const std::string& section) {
    Parameters::hasSection(section);
    Parameters::selectSection(section);
}

// Every input is one run: the run-wide log counts start again (over millions of inputs
// they would outgrow their counters).
void startRun() {
    Parameters::clear();
    std::fill(std::begin(logLineCounts), std::end(logLineCounts), 0);
    firstWarning.clear();
    firstError.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Values for the references the dictionary spells; an inserted "$" must stay as it is.
    setenv("FUZZ_ROOT", "/fuzz/root", 1);
    setenv("FUZZ_DOLLAR", "$FUZZ_ROOT ${FUZZ_ROOT}", 1);
    setenv("FUZZ_EMPTY", "", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startRun();
    Parameters::loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz-input");
    checkWrittenNames();
    std::string current;
    bool selected = false;
    for (const auto& [section, key] : spelledNames(data, size)) {
        if (!selected || section != current) {
            askSection(section);
            current = section;
            selected = true;
        }
        if (!key.empty()) askKey(key);
    }
    for (const auto& [section, key] : kDriverKeys) {
        askSection(section);
        askKey(key);
    }
    readLogLevel("logLevel", LOG_MESSAGE);
    Parameters::clear();
    // Nothing is current after clearing: every getter finds nothing.
    askKey("width");
    return 0;
}
