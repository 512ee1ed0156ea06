// Parameters: the configuration store on top of SimpleIni (case-sensitive,
// plain 8-bit text, one value per key, single-line values).
#include "vpp_core/parameters.h"

// Debian's SimpleIni keeps its template bodies behind SI_IMPLEMENTATION (its
// shared library is built with another character conversion); this is the one
// file that includes it, so the plain 8-bit reader is instantiated here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "vpp_core/diagnostics.h"
#include "vpp_core/logger.h"
#include "vpp_core/string_format.h"

namespace {

struct ParameterEntry {
    std::string key;    // as written
    std::string value;  // after environment expansion
    int line = 0;       // of the value in the loaded text, 0 when set otherwise
};

struct ParameterSection {
    std::string name;                               // as first written
    std::map<std::string, ParameterEntry> entries;  // by normalised key
};

struct Store {
    std::map<std::string, ParameterSection> sections;  // by normalised name
    ParameterSection* current = nullptr;
    std::vector<Parameters::WrittenName> written;  // of the text last loaded, in line order
    std::string sourceName;                        // of the text last loaded
};

Store& store() {
    static Store instance;
    return instance;
}

const ParameterEntry* findEntry(const std::string& key) {
    const ParameterSection* section = store().current;
    if (section == nullptr) return nullptr;
    const auto it = section->entries.find(Parameters::normalizeName(key));
    return it == section->entries.end() ? nullptr : &it->second;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A number is valid when nothing but white space follows it: "12 ; remark" and "1 2" are
// refused as "2.2x" is (the file has no comments after a value), and an empty value
// reads 0.
bool endsNumber(const char* end) {
    while (isWhiteSpace(*end)) ++end;
    return *end == '\0';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseInt(const std::string& text, int& result) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long wide = std::strtoll(begin, &end, 0);
    long long value = std::clamp<long long>(wide, INT32_MIN, INT32_MAX);
    // A register word written "0x..." keeps its low 32 bits: 0xFFFFFFFF is -1.
    if (begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        uint32_t word = 0;
        for (const char* p = begin + 2; hexDigitValue(*p) >= 0; ++p)
            word = (word << 4) | static_cast<uint32_t>(hexDigitValue(*p));
        value = static_cast<int32_t>(word);
    }
    result = static_cast<int>(value);
    return endsNumber(end);
}

// SimpleIni keeps every name and value it parses as a pointer into its own copy of the
// loaded text. A sentinel section put in front of the text marks where that copy
// starts, so each name's place in the text, and from it its line, comes from the parser
// itself rather than from a second reading of the text.
constexpr char kSentinel[] = "[\x01]\n";
constexpr size_t kSentinelLength = sizeof kSentinel - 1;

// Where each line of the text starts; lines end at "\r\n", "\n" or a lone "\r", as the
// reader ends them.
class LineIndex {
public:
    explicit LineIndex(const std::string& text) {
        starts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n' && text[i] != '\r') continue;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            starts_.push_back(i + 1);
        }
    }
    // The 1-based line holding byte `offset`.
    int lineOf(size_t offset) const {
        return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    }

private:
    std::vector<size_t> starts_;
};

// The line of a string the reader handed out, or 0 when it does not point into the
// parsed text (a value the reader supplied itself).
int lineOfParsed(const char* item, const char* parsedText, const std::string& text, const LineIndex& lines) {
    if (item == nullptr || item < parsedText + kSentinelLength || item > parsedText + kSentinelLength + text.size())
        return 0;
    return lines.lineOf(static_cast<size_t>(item - parsedText) - kSentinelLength);
}

}  // namespace

std::string Parameters::normalizeName(const std::string& name) {
    std::string normalized;
    normalized.reserve(name.size());
    for (char c : name) {
        if (c == ' ' || c == '_') continue;
        normalized += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return normalized;
}

namespace {

// A name ending in ".xml" (any case) names a configuration of another build; reported.
bool refusesName(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    if (lowerCase(fileName.substr(dot + 1)) != "xml") return false;
    parametersLogger.print(LOG_ERROR, "XML configuration not supported with this vpp-build");
    return true;
}

}  // namespace

Parameters::LoadOutcome Parameters::loadText(const std::string& text, const std::string& fileName) {
    return refusesName(fileName) ? LoadOutcome::kRefused : loadParsed(text, fileName);
}

Parameters::LoadOutcome Parameters::loadParsed(std::string text, const std::string& sourceName) {
    // Every key line stays an entry of its own (multiKey) and a line without '=' is
    // handed out as well (key-only), so that the walk below sees each line the reader
    // took and each it would drop; only the latest value of a key reaches the store.
    CSimpleIniCaseA ini(/*isUtf8=*/false, /*multiKey=*/true, /*multiLine=*/false);
    ini.SetAllowKeyOnly(true);
    // The reader skips a byte-order mark only at the very start, before the sentinel.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
        ini.SetUnicode(true);
    }
    const std::string sentinelled = kSentinel + text;
    if (ini.LoadData(sentinelled.data(), sentinelled.size()) < 0) {
        parametersLogger.print(LOG_ERROR, "configuration `%s' cannot be read", sourceName.c_str());
        return LoadOutcome::kRefused;
    }

    // Sections and keys in ascending byte order of their names as written, so that
    // of two spellings of one name the later one in that order wins. The sentinel is
    // the first section the reader met; keys before any header of the text fall into
    // it and are stored under the empty section name, as the reader alone files them.
    CSimpleIniCaseA::TNamesDepend names;
    ini.GetAllSections(names);
    const char* sentinelName = nullptr;
    for (const auto& name : names) {
        if (name.nOrder == 1) sentinelName = name.pItem;
    }
    if (sentinelName == nullptr) {
        parametersLogger.print(LOG_ERROR, "configuration `%s' cannot be read", sourceName.c_str());
        return LoadOutcome::kRefused;
    }
    const char* parsedText = sentinelName - 1;  // just after the sentinel's '['
    const LineIndex lines(text);
    const auto lineOfItem = [&](const char* item) { return lineOfParsed(item, parsedText, text, lines); };
    std::vector<std::pair<std::string, const char*>> sections;
    for (const auto& name : names) sections.emplace_back(name.pItem == sentinelName ? "" : name.pItem, name.pItem);
    std::sort(sections.begin(), sections.end());
    std::vector<WrittenName>& written = store().written;
    written.clear();
    store().sourceName = sourceName;
    for (const auto& [sectionName, parsedName] : sections) {
        const bool outsideAnySection = parsedName == sentinelName;
        const int headerLine = outsideAnySection ? 0 : lineOfItem(parsedName);
        if (!outsideAnySection) written.push_back({WrittenName::Section, sectionName, sectionName, headerLine});
        // Of each spelling of a key, the entry the reader met last, with its value.
        std::map<std::string, std::pair<int, const char*>> latest;
        for (const auto& [key, value] : *ini.GetSection(parsedName)) {
            const int keyLine = lineOfItem(key.pItem);
            // Every key is a pointer into the text the reader was given; one that is not
            // would be lost without a trace, so nothing of the text is kept.
            if (keyLine == 0) {
                clear();
                printError("%s: the INI reader handed out the key `%s' of [%s] from outside the text; the "
                           "configuration is not loaded (an internal error)",
                           sourceName.c_str(), key.pItem, sectionName.c_str());
                return LoadOutcome::kInternalError;
            }
            // A key-only entry carries no value of its own line (the reader leaves it the
            // one of the entry before, or none).
            const bool hasValue = lineOfItem(value) == keyLine;
            written.push_back({hasValue ? WrittenName::Key : WrittenName::LineWithoutValue, sectionName, key.pItem,
                               keyLine});
            if (!hasValue) continue;
            std::pair<int, const char*>& slot = latest[key.pItem];
            if (slot.second == nullptr || slot.first < key.nOrder) slot = {key.nOrder, value};
        }
        if (outsideAnySection && latest.empty()) continue;
        addSection(sectionName);
        for (const auto& [key, entry] : latest) {
            setValue(key, entry.second);
            store().current->entries[normalizeName(key)].line = lineOfItem(entry.second);
        }
    }
    std::stable_sort(written.begin(), written.end(),
                     [](const WrittenName& a, const WrittenName& b) { return a.line < b.line; });
    return LoadOutcome::kLoaded;
}

void Parameters::clear() {
    store().sections.clear();
    store().current = nullptr;
    store().written.clear();
    store().sourceName.clear();
}

void Parameters::addSection(const std::string& name) {
    const std::string normalized = normalizeName(name);
    auto it = store().sections.find(normalized);
    if (it == store().sections.end()) it = store().sections.emplace(normalized, ParameterSection{name, {}}).first;
    store().current = &it->second;
}

void Parameters::selectSection(const std::string& name) {
    const auto it = store().sections.find(normalizeName(name));
    store().current = it == store().sections.end() ? nullptr : &it->second;
}

bool Parameters::hasSection(const std::string& name) {
    return store().sections.count(normalizeName(name)) != 0;
}

bool Parameters::hasKey(const std::string& key) {
    if (store().current == nullptr) {
        parametersLogger.print(LOG_ERROR, "no section set while trying to access key `%s'", key.c_str());
        return false;
    }
    return findEntry(key) != nullptr;
}

void Parameters::setValue(const std::string& key, const std::string& value) {
    ParameterSection* section = store().current;
    if (section == nullptr) {
        parametersLogger.print(LOG_ERROR, "no section set while trying to access key `%s'", key.c_str());
        return;
    }
    ParameterEntry entry{key, value};
    expandEnvironment(entry.value);
    section->entries[normalizeName(key)] = std::move(entry);
}

int Parameters::lineOf(const std::string& section, const std::string& key) {
    const auto it = store().sections.find(normalizeName(section));
    if (it == store().sections.end()) return 0;
    const auto entry = it->second.entries.find(normalizeName(key));
    return entry == it->second.entries.end() ? 0 : entry->second.line;
}

const std::vector<Parameters::WrittenName>& Parameters::writtenNames() { return store().written; }

const std::string& Parameters::sourceName() { return store().sourceName; }

bool Parameters::getValue(const std::string& key, std::string& value) {
    const ParameterEntry* entry = findEntry(key);
    value = entry != nullptr ? entry->value : std::string();
    return entry != nullptr;
}

bool Parameters::hasEmptyValue(const std::string& key) {
    const ParameterEntry* entry = findEntry(key);
    if (entry == nullptr) return false;
    for (char c : entry->value)
        if (!isWhiteSpace(c)) return false;
    return true;
}

std::string Parameters::getString(const std::string& key) {
    std::string value;
    getValue(key, value);
    return value;
}

std::string Parameters::getString(const std::string& key, const std::string& defaultValue) {
    std::string value;
    return getValue(key, value) ? value : defaultValue;
}

bool Parameters::getBool(const std::string& key, bool& value) {
    const ParameterEntry* entry = findEntry(key);
    if (entry == nullptr) return false;
    struct BoolWord {
        const char* word;
        bool value;
    };
    static const BoolWord kWords[] = {{"1", true},  {"true", true},   {"y", true},  {"yes", true}, {"on", true},
                                      {"0", false}, {"false", false}, {"n", false}, {"no", false}, {"off", false}};
    for (const BoolWord& word : kWords) {
        if (entry->value == word.word) {
            value = word.value;
            return true;
        }
    }
    parametersLogger.print(LOG_ERROR, "key `%s' has value `%s' (boolean value expected)", key.c_str(),
                           entry->value.c_str());
    value = false;
    return false;
}

bool Parameters::getInt(const std::string& key, int& value) {
    const ParameterEntry* entry = findEntry(key);
    if (entry == nullptr) return false;
    int parsed = 0;
    if (parseInt(entry->value, parsed)) {
        value = parsed;
        return true;
    }
    parametersLogger.print(LOG_ERROR, "key `%s' has value `%s' (integer value expected)", key.c_str(),
                           entry->value.c_str());
    value = 0;
    return false;
}

int Parameters::getIntOr(const std::string& key, int defaultValue) {
    int value = defaultValue;
    return getInt(key, value) ? value : defaultValue;
}

bool Parameters::getDouble(const std::string& key, double& value) {
    const ParameterEntry* entry = findEntry(key);
    if (entry == nullptr) return false;
    char* end = nullptr;
    const double parsed = std::strtod(entry->value.c_str(), &end);
    if (endsNumber(end)) {
        value = parsed;
        return true;
    }
    parametersLogger.print(LOG_ERROR, "key `%s' has value `%s' (floating-point value expected)", key.c_str(),
                           entry->value.c_str());
    value = 0.0;
    return false;
}

void Parameters::expandEnvironment(std::string& text) {
    auto environment = [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value != nullptr ? value : "");
    };
    std::string expanded;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (text[i] != '$' || i + 1 == n) {  // a dollar at the very end stays
            expanded += text[i++];
            continue;
        }
        const char next = text[i + 1];
        if (next == '{') {
            const size_t close = text.find('}', i + 2);
            if (close == std::string::npos) {  // unterminated: the rest stays as written
                expanded.append(text, i, std::string::npos);
                break;
            }
            expanded += environment(text.substr(i + 2, close - i - 2));
            i = close + 1;
        } else if (next == '$') {
            expanded += '$';
            i += 2;
        } else {
            // The first character belongs to the name whatever it is.
            size_t end = i + 2;
            while (end < n && isNameChar(text[end])) ++end;
            expanded += environment(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    text = std::move(expanded);
}
