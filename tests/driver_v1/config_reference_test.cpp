// The configuration catalogue against the readers of both programs: every key a reader
// asks for is in the catalogue with its type and default, every catalogue key is asked
// for by the program it names, and docs/configuration.md is the catalogue's document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../driver/configured_run_support.h"
#include "../driver/driver_test_support.h"
#include "driver/build_profile.h"
#include "driver/config_access.h"
#include "driver/config_catalogue.h"
#include "driver/config_reference.h"
#include "driver/configure_simulator.h"
#include "driver/input_series_check.h"
#include "driver/run_simulator.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver_v1/v1_build_profile.h"
#include "store_reads.h"
#include "vpp_core/parameters.h"

namespace {

struct KeyRead {
    Parameters::ValueKind type;
    double defaultValue;
};
using SectionKey = std::pair<std::string, std::string>;

std::map<SectionKey, std::vector<KeyRead>> keyReads;

// A logger's key in a logger's section (the output check reads the log files' names):
// the logging table's, held to what loggers read by the whole-run test below.
bool isLoggingRead(const std::string& section, const std::string& key) {
    const auto same = [](const std::string& a, const std::string& b) {
        return Parameters::normalizeName(a) == Parameters::normalizeName(b);
    };
    const std::vector<std::string> loggers = loggerSectionNames();
    const bool logger =
        std::any_of(loggers.begin(), loggers.end(), [&](const std::string& l) { return same(l, section); });
    return logger && std::any_of(loggingKeys().begin(), loggingKeys().end(),
                                 [&](const ConfigKey& row) { return same(row.key, key); });
}

// A presence check asks for no value: the getter that reads the key says its type.
void recordRead(const store_reads::KeyRead& read) {
    if (!read.kind || isLoggingRead(read.section, read.key)) return;
    keyReads[{read.section, read.key}].push_back({*read.kind, read.defaultValue});
}

// A calibrated sensor (the sample calibration, every firmware switch on) with the 3A
// simulation and the exposure control: the configuration of the calibrated example.
std::string calibratedConfiguration() {
    return "[SENSOR]\nsensor_type = 1\ncalib_xml_file = " + std::string(PIPELINE_SOURCE_DIR) +
           "/examples/calib/sample_calib.xml\nlsc_enable = 1\nawb_enable = 1\ncc_enable = 1\nadpf_enable = 1\n"
           "cac_enable = 1\n[V3AM]\nV3AM_enable = 1\n[AE]\nae_enable = 1\n";
}

// Configurations that between them take every branch in which a reader asks for keys:
// all defaults, every switch that guards further keys turned on, and a calibrated sensor;
// each names the input series every run names.
std::vector<std::string> configurations() {
    return {
        "[HDR0]\nfilename = in.raw\n",
        "[HDR0]\nfilename = in.raw\n[read]\nwidth = 8\nheight = 8\n[RESIZE]\nresize_enable = 1\nwidth_out = 4\nheight_out = 4\n"
        "[STITCHING]\nstitching_enable = 1\nsensor_type = 3\n[DENOISE3D]\nDenoise3D_enable = 1\n"
        "[DEMOSAIC]\ncac_enable = 1\nfalse_color_remove_en = 1\n",
        "[HDR0]\nfilename = in.raw\n[read]\nwidth = 640\nheight = 480\n" + calibratedConfiguration(),
    };
}

// The keys the readers of `profile` ask for over all configurations.
std::map<SectionKey, std::vector<KeyRead>> readsOf(const BuildProfile& profile) {
    driver_test::ScratchDir scratch;
    keyReads.clear();
    setActiveBuildProfile(profile);
    store_reads::observe(recordRead);
    for (const std::string& configuration : configurations()) {
        Parameters::clear();
        driver_test::writeFile("cfg.ini", configuration);
        IspSim* sim = createIspSim(0, 4096);
        EXPECT_NE(sim, nullptr);
        if (sim == nullptr) break;
        // The calibration's reader traces on standard output.
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(driver_test::configureAsARun(sim, "cfg.ini"), 0) << configuration;
        ::testing::internal::GetCapturedStdout();
        driver_test::finishConfiguredRun();
        destroyIspSim(sim);
    }
    store_reads::observe(nullptr);
    setActiveBuildProfile(currentBuildProfile());
    Parameters::clear();
    std::cout.clear();  // the calibration step switches the stream off
    return keyReads;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool readBy(ConfigPrograms programs, ConfigPrograms program) {
    return programs == ConfigPrograms::Both || programs == program;
}

// The row of the catalogue for a key as `program` reads it, or null.
const ConfigKey* catalogueRow(const SectionKey& key, ConfigPrograms program) {
    for (const ConfigKey& row : configKeys())
        if (key.first == row.section && key.second == row.key && readBy(row.programs, program)) return &row;
    return nullptr;
}

// A default given as a plain number; false for one given in words.
bool numericDefault(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

struct Program {
    const char* name;
    const BuildProfile& profile;
    ConfigPrograms program;
};

std::vector<Program> programs() {
    return {{"pipeline_sim", currentBuildProfile(), ConfigPrograms::CurrentOnly},
            {"pipeline_sim_v1", v1::earlierBuildProfile(), ConfigPrograms::EarlierOnly}};
}

TEST(ConfigReference, EveryKeyAReaderTakesIsCataloguedWithItsTypeAndDefault) {
    for (const Program& p : programs()) {
        const auto reads = readsOf(p.profile);
        ASSERT_GT(reads.size(), 100u) << p.name;  // the observer saw the readers
        for (const auto& [key, calls] : reads) {
            SCOPED_TRACE(std::string(p.name) + " [" + key.first + "] " + key.second);
            const ConfigKey* row = catalogueRow(key, p.program);
            if (row == nullptr) {
                ADD_FAILURE() << "not in the catalogue";
                continue;
            }
            EXPECT_EQ(row->reader, ConfigReader::Configuration);
            double fixedDefault = 0.0;
            const bool hasFixedDefault = numericDefault(row->defaultValue, fixedDefault);
            for (const KeyRead& call : calls) {
                EXPECT_EQ(static_cast<int>(call.type), static_cast<int>(row->type));
                if (hasFixedDefault && call.type != Parameters::ValueKind::Text) {
                    EXPECT_EQ(call.defaultValue, fixedDefault);
                }
            }
        }
    }
}

TEST(ConfigReference, EveryCataloguedKeyIsReadByTheProgramItNames) {
    for (const Program& p : programs()) {
        const auto reads = readsOf(p.profile);
        for (const ConfigKey& row : configKeys()) {
            if (row.reader != ConfigReader::Configuration || !readBy(row.programs, p.program)) continue;
            EXPECT_EQ(reads.count({row.section, row.key}), 1u)
                << p.name << " does not read [" << row.section << "] " << row.key;
        }
    }
}

// What configuring `profile` with `configuration`, then `afterwards` (when given), prints on
// standard error.
std::string configurationErrors(const BuildProfile& profile, const std::string& configuration,
                                const std::function<void()>& afterwards = nullptr) {
    driver_test::ScratchDir scratch;
    setActiveBuildProfile(profile);
    Parameters::clear();
    driver_test::writeFile("cfg.ini", configuration);
    std::string errors;
    if (IspSim* sim = createIspSim(0, 4096)) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        driver_test::configureAsARun(sim, "cfg.ini");
        if (afterwards) afterwards();
        errors = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        driver_test::finishConfiguredRun();
        destroyIspSim(sim);
    }
    setActiveBuildProfile(currentBuildProfile());
    Parameters::clear();
    return errors;
}

// The first "LOW..HIGH" of a range text, as written.
bool firstRange(const std::string& text, std::string& lowest, std::string& highest) {
    const size_t dots = text.find("..");
    if (dots == std::string::npos) return false;
    const size_t start = text.find_last_not_of("-0123456789.", dots - 1);
    const size_t end = text.find_first_not_of("-0123456789.", dots + 2);
    const size_t first = start == std::string::npos ? 0 : start + 1;
    lowest = text.substr(first, dots - first);
    highest = text.substr(dots + 2, end == std::string::npos ? std::string::npos : end - dots - 2);
    return !lowest.empty() && !highest.empty();
}

// Every range the reference gives as clamped is the one the reader applies: a value just
// past either end is used as that end, with the warning naming the same range.
TEST(ConfigReference, EveryClampedRangeIsTheOneTheReaderApplies) {
    int checked = 0;
    for (const Program& p : programs()) {
        for (const ConfigKey& row : configKeys()) {
            const std::string range = row.range.outside == ConfigOutside::Described ? row.range.text : "";
            if (range.find("clamped") == std::string::npos || !readBy(row.programs, p.program)) continue;
            SCOPED_TRACE(std::string(p.name) + " [" + row.section + "] " + row.key + ": " + range);
            std::string lowest, highest;
            ASSERT_TRUE(firstRange(range, lowest, highest));
            const std::string stated = " is outside " + lowest + ".." + highest + ";";
            for (const double past : {std::stod(lowest) - 1, std::stod(highest) + 1}) {
                char value[32];
                std::snprintf(value, sizeof value, "%.10g", past);
                const std::string setting = "[" + std::string(row.section) + "]\n" + row.key + " = " + value + "\n";
                const std::string named = "[" + std::string(row.section) + "] " + row.key + " = " + value;
                // The configurations in which the readers ask for every key, the key's line last.
                bool warned = false;
                for (const std::string& configuration : {configurations()[0], configurations()[1]}) {
                    const std::string errors = configurationErrors(p.profile, configuration + setting);
                    const size_t at = errors.find(named + " is outside");
                    if (at == std::string::npos) continue;
                    EXPECT_EQ(errors.compare(at + named.size(), stated.size(), stated), 0) << errors;
                    warned = true;
                    break;
                }
                EXPECT_TRUE(warned) << value << " is not clamped with a warning";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50);
}

TEST(ConfigReference, EverySectionOfTheCatalogueHoldsKeysAndEveryKeyASection) {
    std::set<std::string> sections;
    for (const ConfigSection& s : configSections()) EXPECT_TRUE(sections.insert(s.name).second) << s.name;
    std::set<std::string> withKeys;
    for (const ConfigKey& k : configKeys()) {
        EXPECT_EQ(sections.count(k.section), 1u) << k.section << " " << k.key;
        withKeys.insert(k.section);
    }
    EXPECT_EQ(withKeys, sections);
}

// The text between "## [section]" and the next heading.
std::string sectionText(const std::string& doc, const std::string& section) {
    const size_t start = doc.find("\n## [" + section + "]\n");
    if (start == std::string::npos) return "";
    const size_t end = doc.find("\n## ", start + 1);
    return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ConfigReference, TheDocumentIsTheCataloguesAndNamesEveryKeyAReaderTakes) {
    const std::string path = std::string(PIPELINE_SOURCE_DIR) + "/docs/configuration.md";
    const std::string doc = driver_test::readFile(path);
    ASSERT_FALSE(doc.empty()) << path;
    EXPECT_TRUE(doc == configReferenceMarkdown())
        << path << " is out of date: run scripts/make_config_reference.sh";
    for (const Program& p : programs()) {
        for (const auto& [key, calls] : readsOf(p.profile)) {
            const std::string text = sectionText(doc, key.first);
            EXPECT_NE(text.find("| `" + key.second + "` |"), std::string::npos)
                << p.name << ": [" << key.first << "] " << key.second << " is not in " << path;
        }
    }
    // Keys one program alone reads say so.
    EXPECT_NE(sectionText(doc, "STITCHING").find("| `extend_bit` |"), std::string::npos);
    const std::string wdr3 = sectionText(doc, "WDR3");
    EXPECT_NE(wdr3.find("| `WDR3_enable` | integer | 1 |"), std::string::npos) << wdr3;
    EXPECT_NE(wdr3.find("pipeline_sim_v1 only |"), std::string::npos) << wdr3;
    EXPECT_NE(sectionText(doc, "BLS").find("32768"), std::string::npos);
}

// The cell of `column` (0 the key) in the row of `key` of a section's table.
std::string tableCell(const std::string& sectionText, const std::string& key, int column) {
    const size_t row = sectionText.find("| `" + key + "` |");
    if (row == std::string::npos) return "";
    const std::string line = sectionText.substr(row, sectionText.find('\n', row) - row);
    size_t start = 1;
    for (int c = 0; c < column; ++c) start = line.find(" | ", start) + 3;
    return line.substr(start + (column == 0 ? 1 : 0), line.find(" |", start) - start);
}

// The values a range cell lists before `end` (", " or " or " between them), each the
// first word of its item.
std::vector<std::string> listedValues(const std::string& cell, const std::string& end) {
    std::vector<std::string> values;
    std::string list = cell.substr(0, cell.find(end));
    for (const std::string& separator : {std::string(" or "), std::string(", ")}) {
        for (size_t at; (at = list.find(separator)) != std::string::npos;) list.replace(at, separator.size(), "\n");
    }
    std::istringstream items(list);
    for (std::string item; std::getline(items, item);) {
        const std::string word = item.substr(0, item.find(' '));
        if (!word.empty() && word != "...") values.push_back(word);
    }
    return values;
}

// The status of reading `[imagewriteConverter] key = value` alone.
int pictureValueStatus(const std::string& key, const std::string& value) {
    Parameters::clear();
    ::testing::internal::CaptureStderr();
    int status = loadConfiguration("cfg.ini", "[imagewriteConverter]\n" + key + " = " + value + "\n");
    if (status == 0) status = refusedConfigValues();
    ::testing::internal::GetCapturedStderr();
    Parameters::clear();
    return status;
}

// The picture writer's rows state exactly what the configuration check takes: every value
// the range cell accepts is taken, and every one it names as refused is refused.
TEST(ConfigReference, PictureWriterRowsStateTheValuesTheCheckTakes) {
    const std::string section = sectionText(configReferenceMarkdown(), "imagewriteConverter");
    const struct {
        const char* key;
        const char* acceptedEnd;  // what follows the accepted values in the range cell
        const char* refusedStart;  // what precedes the values named as refused, "" when none are named
        const char* refusedEnd;
        std::vector<std::string> alsoRefused;
    } rows[] = {
        {"format", " (any case)", "other names (", ")", {"rgb8", "yuv", "4:1:1"}},
        {"interlaced", ", the BMP", "progressive; ", " and other", {"maybe"}},
        {"bits", ", the BMP", "", "", {"1", "7", "9", "10", "16"}},
        {"lumaBits", ", the BMP", "", "", {"10"}},
        {"chromaBits", ", the BMP", "", "", {"16"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const std::string range = tableCell(section, row.key, 3);
        ASSERT_NE(range.find("refused (status 10)"), std::string::npos) << range;
        const std::vector<std::string> accepted = listedValues(range, row.acceptedEnd);
        ASSERT_FALSE(accepted.empty()) << range;
        for (const std::string& value : accepted) {
            EXPECT_EQ(pictureValueStatus(row.key, value), 0) << value;
            if (std::string(row.key) == "format") {
                EXPECT_EQ(pictureValueStatus(row.key, lowerCase(value)), 0) << value;
            }
        }
        std::vector<std::string> refused = row.alsoRefused;
        if (*row.refusedStart != '\0') {
            const size_t start = range.find(row.refusedStart);
            ASSERT_NE(start, std::string::npos) << range;
            const std::vector<std::string> named =
                listedValues(range.substr(start + std::strlen(row.refusedStart)), row.refusedEnd);
            ASSERT_FALSE(named.empty()) << range;
            refused.insert(refused.end(), named.begin(), named.end());
        }
        for (const std::string& value : refused) EXPECT_EQ(pictureValueStatus(row.key, value), 10) << value;
    }
}

std::set<SectionKey> storeReads;

void recordStoreRead(const store_reads::KeyRead& read) {
    storeReads.insert({Parameters::normalizeName(read.section), Parameters::normalizeName(read.key)});
}

// A run of two 640x480 frames with every logger's section present (a logger reads its
// section only when there is one), the picture writer's conversion, the defect-pixel
// table's name and the calibrated configuration; the store is told of every key anything
// looks up, stages and loggers while the frames run included.
std::set<SectionKey> keysAWholeRunReads(const BuildProfile& profile) {
    driver_test::ScratchDir scratch;
    std::string raw;
    for (int i = 0; i < 640 * 480; ++i) raw += std::string("\x00\x08", 2);
    driver_test::writeFile("in0.raw", raw);
    driver_test::writeFile("in1.raw", raw);
    std::string configuration = "[read]\noutputname = out\nwidth = 640\nheight = 480\nframes = 2\n"
                                "[HDR0]\nfilename = in.raw\nbit = 12\n[DPCC]\ndp_data_fileName = dpc.txt\n"
                                "[imagewriteConverter]\nformat = RGB\ninterlaced = 0\nbits = 8\n" +
                                calibratedConfiguration();
    for (const std::string& logger : loggerSectionNames()) configuration += "[" + logger + "]\nlogLevel = MESSAGE\n";
    driver_test::writeFile("cfg.ini", configuration);
    storeReads.clear();
    Parameters::clear();
    store_reads::observe(recordStoreRead);
    const char* const argv[] = {profile.programName, "-pf", "cfg.ini"};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = runSimulator(profile, 3, argv);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string console = ::testing::internal::GetCapturedStdout();
    store_reads::observe(nullptr);
    Parameters::clear();
    std::cout.clear();  // the calibration step switches the stream off
    setActiveBuildProfile(currentBuildProfile());
    EXPECT_EQ(status, 0) << errors << console.substr(console.size() > 3000 ? console.size() - 3000 : 0);
    return storeReads;
}

bool isLoggerSection(const std::string& section) {
    for (const std::string& logger : loggerSectionNames())
        if (Parameters::normalizeName(logger) == section) return true;
    return false;
}

bool isPerImageSection(const std::string& section) {
    for (const std::string& block : perImageSectionBlocks()) {
        const std::string prefix = Parameters::normalizeName(block);
        if (section.size() > prefix.size() && section.compare(0, prefix.size(), prefix) == 0 &&
            section.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return true;
    }
    return false;
}

bool catalogued(const SectionKey& read, ConfigPrograms program) {
    for (const ConfigKey& row : configKeys())
        if (Parameters::normalizeName(row.section) == read.first && Parameters::normalizeName(row.key) == read.second &&
            readBy(row.programs, program))
            return true;
    if (!isLoggerSection(read.first)) return false;
    for (const ConfigKey& row : loggingKeys())
        if (Parameters::normalizeName(row.key) == read.second) return true;
    return false;
}

// Stages and loggers read keys of their own while frames run; none of them is missing
// from the catalogue, and every key the catalogue gives them is read.
TEST(ConfigReference, EveryKeyAStageOrLoggerReadsIsCatalogued) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        const std::set<SectionKey> reads = keysAWholeRunReads(p.profile);
        ASSERT_GT(reads.size(), 100u);
        for (const SectionKey& read : reads) {
            if (isPerImageSection(read.first)) continue;  // a block's own register fields
            EXPECT_TRUE(catalogued(read, p.program)) << "[" << read.first << "] " << read.second << " is not catalogued";
        }
        for (const ConfigKey& row : configKeys()) {
            if (row.reader != ConfigReader::Stage || !readBy(row.programs, p.program)) continue;
            EXPECT_EQ(reads.count({Parameters::normalizeName(row.section), Parameters::normalizeName(row.key)}), 1u)
                << "[" << row.section << "] " << row.key << " is not read";
        }
        for (const ConfigKey& row : loggingKeys())
            EXPECT_EQ(reads.count({"main", Parameters::normalizeName(row.key)}), 1u) << "[main] " << row.key;
    }
}

}  // namespace

namespace {

// Values just past the ends of a key's range, as the configuration would write them; none
// past an end that is the end of the key's type.
std::vector<std::string> valuesPastRange(const ConfigKey& row) {
    const ConfigRange& r = row.range;
    const bool integer = row.type == Parameters::ValueKind::Integer;
    double lowest = r.lowest, highest = r.highest;
    if (r.outside == ConfigOutside::Described) {
        std::string low, high;
        if (firstRange(r.text, low, high)) {
            lowest = std::stod(low);
            highest = std::stod(high);
        } else if (r.idle != nullptr) {
            return {"65536"};  // any value: the key has no effect
        } else {
            return {};
        }
    }
    const double step = integer ? 1.0 : std::max(1.0, std::fabs(highest) * 0.5);
    std::vector<std::string> values;
    for (const double past : {lowest - (integer ? 1.0 : std::max(1.0, std::fabs(lowest) * 0.5)), highest + step}) {
        if (integer && (past < -2147483648.0 || past > 2147483647.0)) continue;
        char text[40];
        std::snprintf(text, sizeof text, integer ? "%.0f" : "%.10g", past);
        values.push_back(text);
    }
    return values;
}

}  // namespace

// Every numeric key set alone just past each end of its range is named, with its value, in
// a warning or a refusal: no key takes a value outside its range in silence.
TEST(ConfigReference, EveryKeySetPastItsRangeIsNamed) {
    int walked = 0;
    std::vector<std::string> silent;
    for (const Program& p : programs()) {
        for (const ConfigKey& row : configKeys()) {
            if (row.reader != ConfigReader::Configuration || !readBy(row.programs, p.program)) continue;
            if (row.type != Parameters::ValueKind::Integer && row.type != Parameters::ValueKind::Number) continue;
            // An exposure's depth is refused when its headerless input series is checked,
            // after the configuration: the walk names such an input and asks that check.
            const bool depth = std::string(row.key) == "bit";
            const std::string input = depth ? "[read]\nwidth = 8\nheight = 8\n[" + std::string(row.section) +
                                                  "]\nfilename = in.raw\n"
                                            : "";
            const int slot = depth ? row.section[3] - '0' : 0;  // "HDR0".."HDR2"
            const auto checkSeries = [slot] { inputSeriesUsable(slot, "in.raw", InputFileType::Headerless); };
            for (const std::string& value : valuesPastRange(row)) {
                const std::string errors = configurationErrors(
                    p.profile, configurations()[0] + input + "[" + row.section + "]\n" + row.key + " = " + value + "\n",
                    depth ? std::function<void()>(checkSeries) : nullptr);
                const std::string named = "[" + std::string(row.section) + "] " + row.key + " = " + value;
                if (errors.find(named) == std::string::npos) silent.push_back(std::string(p.name) + " " + named);
                ++walked;
            }
        }
    }
    std::string list;
    for (const std::string& value : silent) list += "\n" + value;
    EXPECT_TRUE(silent.empty()) << silent.size() << " values taken in silence:" << list;
    EXPECT_GT(walked, 300);
}
