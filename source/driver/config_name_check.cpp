// Misplaced configuration names: the store's own sections and keys, with the lines the
// reader found them on, against the configuration catalogue.
#include "driver/config_name_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "vpp_core/diagnostics.h"
#include "vpp_core/parameters.h"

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

// A catalogued name as spelled there, and which program reads it.
struct KnownName {
    std::string spelling;
    ConfigPrograms programs;
};

// A key catalogued for both programs in separate rows (two defaults) is read by both.
void addProgram(ConfigPrograms& programs, ConfigPrograms more) {
    if (programs != more) programs = ConfigPrograms::Both;
}

// "[A]", "[A] and [B]", "[A], [B] and [C]".
std::string sectionList(const std::vector<std::string>& sections) {
    std::string list;
    for (size_t k = 0; k < sections.size(); ++k) {
        if (k > 0) list += k + 1 == sections.size() ? " and " : ", ";
        list += "[" + sections[k] + "]";
    }
    return list;
}

// The known names by normalised name: sections, and each section's keys.
class KnownNames {
public:
    KnownNames() {
        for (const ConfigSection& s : configSections()) addSection(s.name, s.programs);
        for (const std::string& name : loggerSectionNames()) {
            addSection(name, ConfigPrograms::Both);
            loggers_.insert(normalized(name));
        }
        for (const std::string& block : perImageSectionBlocks()) blocks_.insert(normalized(block));
        for (const ConfigKey& k : configKeys()) addKey(k.section, k.key, k.programs);
    }

    const KnownName* section(const std::string& name) const { return find(sections_, normalized(name)); }

    bool isPerImageSection(const std::string& name) const {
        const std::string n = normalized(name);
        size_t digits = n.size();
        while (digits > 0 && n[digits - 1] >= '0' && n[digits - 1] <= '9') --digits;
        if (digits == n.size() || digits == 0) return false;
        const std::string block = n.substr(0, digits);
        return sections_.count(block) != 0 || blocks_.count(block) != 0;
    }

    // The key of a section, logging keys included when a logger is named so.
    const KnownName* key(const std::string& section, const std::string& key) const {
        const auto keys = keys_.find(normalized(section));
        const KnownName* found = keys == keys_.end() ? nullptr : find(keys->second, normalized(key));
        if (found != nullptr || loggers_.count(normalized(section)) == 0) return found;
        return find(loggingKeys_, normalized(key));
    }

    // Spellings the running program reads, for suggestions.
    std::vector<std::string> sectionSpellings(ConfigPrograms running) const {
        return readSpellings(sectionOrder_, sections_, running);
    }
    std::vector<std::string> keySpellings(const std::string& section, ConfigPrograms running) const {
        std::vector<std::string> spellings;
        const auto keys = keys_.find(normalized(section));
        if (keys != keys_.end()) spellings = readSpellings(keyOrder_.at(normalized(section)), keys->second, running);
        if (loggers_.count(normalized(section)) != 0)
            for (const ConfigKey& k : loggingKeys()) spellings.emplace_back(k.key);
        return spellings;
    }

    // The sections, in catalogue order, whose key of that name the running program reads.
    std::vector<std::string> sectionsHolding(const std::string& key, ConfigPrograms running) const {
        std::vector<std::string> holders;
        for (const std::string& section : sectionOrder_) {
            const auto keys = keys_.find(section);
            const KnownName* found = keys == keys_.end() ? nullptr : find(keys->second, normalized(key));
            if (found != nullptr && configProgramReads(running, found->programs))
                holders.push_back(sections_.at(section).spelling);
        }
        return holders;
    }

private:
    using Names = std::map<std::string, KnownName>;

    static const KnownName* find(const Names& names, const std::string& normalizedName) {
        const auto it = names.find(normalizedName);
        return it == names.end() ? nullptr : &it->second;
    }
    static std::vector<std::string> readSpellings(const std::vector<std::string>& order, const Names& names,
                                                  ConfigPrograms running) {
        std::vector<std::string> spellings;
        for (const std::string& n : order) {
            const KnownName& name = names.at(n);
            if (configProgramReads(running, name.programs)) spellings.push_back(name.spelling);
        }
        return spellings;
    }
    void addSection(const std::string& name, ConfigPrograms programs) {
        if (sections_.emplace(normalized(name), KnownName{name, programs}).second) sectionOrder_.push_back(normalized(name));
    }
    void addKey(const std::string& section, const std::string& key, ConfigPrograms programs) {
        Names& keys = keys_[normalized(section)];
        const auto [it, added] = keys.emplace(normalized(key), KnownName{key, programs});
        if (added)
            keyOrder_[normalized(section)].push_back(normalized(key));
        else
            addProgram(it->second.programs, programs);
    }

    Names sections_;
    std::vector<std::string> sectionOrder_;
    std::map<std::string, Names> keys_;  // by normalised section
    std::map<std::string, std::vector<std::string>> keyOrder_;
    Names loggingKeys_ = [] {
        Names names;
        for (const ConfigKey& k : loggingKeys()) names.emplace(normalized(k.key), KnownName{k.key, k.programs});
        return names;
    }();
    std::set<std::string> loggers_, blocks_;
};

// What is wrong with a section header, or "" when the running program reads it.
std::string sectionProblem(const KnownNames& known, const std::string& section, ConfigPrograms running) {
    // quirk: the reader takes a header without its ']' for the start of a section name
    // that runs on to the first key after it, and files the keys below under that name.
    const size_t lineEnd = section.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        return "'[" + section.substr(0, lineEnd) + "' has no ']'; the keys below it are not read";
    if (const KnownName* name = known.section(section)) {
        if (configProgramReads(running, name->programs)) return "";
        return "[" + section + "] is read only by " + configProgramName(name->programs);
    }
    if (known.isPerImageSection(section)) return "";
    std::string problem = "unknown section [" + section + "]";
    const std::string nearest = nearestConfigName(section, known.sectionSpellings(running));
    if (!nearest.empty()) problem += "; did you mean [" + nearest + "]?";
    return problem;
}

// What is wrong with a key of a section the running program reads, or "".
std::string keyProblem(const KnownNames& known, const std::string& section, const std::string& key,
                       ConfigPrograms running) {
    if (const KnownName* name = known.key(section, key)) {
        if (configProgramReads(running, name->programs)) return "";
        return "'" + key + "' in [" + section + "] is read only by " + configProgramName(name->programs);
    }
    std::string problem = "unknown key '" + key + "' in [" + section + "]";
    const std::vector<std::string> holders = known.sectionsHolding(key, running);
    if (!holders.empty()) return problem + "; '" + key + "' is a key of " + sectionList(holders);
    const std::string nearest = nearestConfigName(key, known.keySpellings(section, running));
    if (!nearest.empty()) problem += "; did you mean '" + nearest + "'?";
    return problem;
}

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

std::vector<std::string> configNameWarnings(const std::string& fileName, ConfigPrograms running) {
    static const KnownNames known;
    std::vector<std::string> warnings;
    // A file of nothing but unknown names (a wrong file, say) gets a page, not a flood.
    constexpr size_t kMostWarnings = 100;
    std::set<std::string> warned;  // normalised section, or section and key
    for (const Parameters::WrittenName& written : Parameters::writtenNames()) {
        std::string problem;
        switch (written.kind) {
            case Parameters::WrittenName::LineWithoutValue:
                problem = "'" + written.name + "' has no '=' and is not read";
                break;
            case Parameters::WrittenName::Section:
                if (warned.insert(normalized(written.name)).second)
                    problem = sectionProblem(known, written.name, running);
                break;
            case Parameters::WrittenName::Key:
                if (!warned.insert(normalized(written.section) + "\n" + normalized(written.name)).second) break;
                if (written.section.empty()) {
                    problem = "key '" + written.name + "' is outside any section and is not read";
                } else if (const KnownName* section = known.section(written.section)) {
                    // The keys of an unknown or per-image section, or of one the other program
                    // reads, are not checked one by one.
                    if (configProgramReads(running, section->programs))
                        problem = keyProblem(known, written.section, written.name, running);
                }
                break;
        }
        if (problem.empty()) continue;
        if (warnings.size() == kMostWarnings) {
            warnings.push_back(fileName + ": further unknown names are not listed");
            break;
        }
        warnings.push_back(fileName + ":" + std::to_string(written.line) + ": " + problem);
    }
    return warnings;
}

void warnConfigNames(const std::string& fileName, ConfigPrograms running) {
    for (const std::string& warning : configNameWarnings(fileName, running)) printWarning("%s", warning.c_str());
}
