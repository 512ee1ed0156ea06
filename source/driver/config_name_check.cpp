// Unknown configuration names: a scan of the file's own lines (for their numbers)
// against the configuration catalogue.
#include "driver/config_name_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "driver/config_catalogue.h"
#include "vpp_core/parameters.h"
#include "vpp_core/diagnostics.h"

namespace {

std::string normalized(const std::string& name) { return Parameters::normalizeName(name); }

// Edits from a to b, a swap of neighbouring characters counting as one.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

size_t allowedEdits(size_t length) { return length <= 4 ? 1 : (length <= 8 ? 2 : 3); }

// One line of INI text as the store's reader takes it.
struct IniLine {
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;  // section or key name, blanks around it removed
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Comments start with ';' or '#'; a section line without its ']' and a key line
// without '=' are skipped, as the reader skips them.
IniLine parseLine(const std::string& raw) {
    const std::string line = trimmed(raw);
    IniLine parsed;
    if (line.empty() || line[0] == ';' || line[0] == '#') return parsed;
    if (line[0] == '[') {
        const size_t close = line.find(']');
        if (close == std::string::npos) return parsed;
        parsed.kind = IniLine::Section;
        parsed.name = trimmed(line.substr(1, close - 1));
        return parsed;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return parsed;
    parsed.name = trimmed(line.substr(0, equals));
    if (!parsed.name.empty()) parsed.kind = IniLine::Key;
    return parsed;
}

// Lines end at "\r\n", "\n" or a lone "\r"; a UTF-8 byte-order mark is skipped, and
// the reader stops at a NUL byte, so the scan does too.
std::vector<std::string> splitLines(const std::string& wholeText) {
    const std::string text = wholeText.substr(0, wholeText.find('\0'));
    std::vector<std::string> lines;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The known names, normalised, and their spellings for suggestions.
class KnownNames {
public:
    KnownNames() {
        for (const ConfigSection& s : configSections()) addSection(s.name);
        for (const std::string& name : loggerSectionNames()) {
            addSection(name);
            loggers_.insert(normalized(name));
        }
        for (const std::string& block : perImageSectionBlocks()) blocks_.insert(normalized(block));
        for (const ConfigKey& k : configKeys()) addKey(normalized(k.section), k.key);
    }

    bool isPerImageSection(const std::string& name) const {
        const std::string n = normalized(name);
        size_t digits = n.size();
        while (digits > 0 && n[digits - 1] >= '0' && n[digits - 1] <= '9') --digits;
        if (digits == n.size() || digits == 0) return false;
        const std::string block = n.substr(0, digits);
        return sectionSet_.count(block) != 0 || blocks_.count(block) != 0;
    }
    bool isSection(const std::string& name) const { return sectionSet_.count(normalized(name)) != 0; }
    const std::vector<std::string>& sectionSpellings() const { return sections_; }

    // The keys of a section, logging keys included when a logger is named so.
    std::vector<std::string> keysOf(const std::string& section) const {
        const std::string n = normalized(section);
        std::vector<std::string> keys;
        const auto it = keys_.find(n);
        if (it != keys_.end()) keys = it->second;
        if (loggers_.count(n) != 0)
            for (const ConfigKey& k : loggingKeys()) keys.emplace_back(k.key);
        return keys;
    }

private:
    void addSection(const std::string& name) {
        if (sectionSet_.insert(normalized(name)).second) sections_.push_back(name);
    }
    void addKey(const std::string& section, const std::string& key) {
        std::vector<std::string>& keys = keys_[section];
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }

    std::set<std::string> sectionSet_, loggers_, blocks_;
    std::vector<std::string> sections_;
    std::map<std::string, std::vector<std::string>> keys_;
};

}  // namespace

std::string nearestConfigName(const std::string& name, const std::vector<std::string>& candidates) {
    const std::string n = normalized(name);
    size_t best = allowedEdits(n.size()) + 1;
    std::string nearest;
    for (const std::string& candidate : candidates) {
        const std::string c = normalized(candidate);
        // The lengths alone rule a far candidate out (and keep a long name cheap).
        const size_t lengthGap = n.size() > c.size() ? n.size() - c.size() : c.size() - n.size();
        if (lengthGap >= best) continue;
        const size_t distance = editDistance(n, c);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::vector<std::string> unknownConfigNameWarnings(const std::string& text, const std::string& fileName) {
    static const KnownNames known;
    std::vector<std::string> warnings;
    // A file of nothing but unknown names (a wrong file, say) gets a page, not a flood.
    constexpr size_t kMostWarnings = 100;
    // Adds a warning; past the limit, the line that ends the list, and false.
    const auto addWarning = [&](const std::string& message) {
        if (warnings.size() < kMostWarnings) {
            warnings.push_back(message);
            return true;
        }
        warnings.push_back(fileName + ": further unknown names are not listed");
        return false;
    };
    std::set<std::string> warned;  // normalised section, or section and key
    std::string section;
    bool haveSection = false;
    bool checkKeys = false;
    std::vector<std::string> sectionKeys;
    std::set<std::string> normalizedKeys;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const IniLine line = parseLine(lines[i]);
        const std::string where = fileName + ":" + std::to_string(i + 1) + ": ";
        if (line.kind == IniLine::Section) {
            section = line.name;
            haveSection = true;
            const bool isKnown = known.isSection(section);
            checkKeys = isKnown;
            sectionKeys = isKnown ? known.keysOf(section) : std::vector<std::string>();
            normalizedKeys.clear();
            for (const std::string& key : sectionKeys) normalizedKeys.insert(normalized(key));
            if (isKnown || known.isPerImageSection(section) || !warned.insert(normalized(section)).second) continue;
            std::string message = where + "unknown section [" + section + "]";
            const std::string nearest = nearestConfigName(section, known.sectionSpellings());
            if (!nearest.empty()) message += "; did you mean [" + nearest + "]?";
            if (!addWarning(message)) break;
        } else if (line.kind == IniLine::Key) {
            if (!haveSection) {
                if (warned.insert("\n" + normalized(line.name)).second &&
                    !addWarning(where + "key '" + line.name + "' is outside any section and is not read"))
                    break;
                continue;
            }
            if (!checkKeys || normalizedKeys.count(normalized(line.name)) != 0) continue;
            if (!warned.insert(normalized(section) + "\n" + normalized(line.name)).second) continue;
            std::string message = where + "unknown key '" + line.name + "' in [" + section + "]";
            const std::string nearest = nearestConfigName(line.name, sectionKeys);
            if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
            if (!addWarning(message)) break;
        }
    }
    return warnings;
}

void warnUnknownConfigNames(const char* fileName, const std::string& text) {
    for (const std::string& warning : unknownConfigNameWarnings(text, fileName)) printWarning("%s", warning.c_str());
}
