// The configuration catalogue against the readers of both programs: every key a reader
// asks for is in the catalogue with its type and default, every catalogue key is asked
// for by the program it names, and docs/configuration.md is the catalogue's document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../driver/driver_test_support.h"
#include "driver/build_profile.h"
#include "driver/config_access.h"
#include "driver/config_catalogue.h"
#include "driver/config_reference.h"
#include "driver/configure_simulator.h"
#include "driver/run_simulator.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver_v1/v1_build_profile.h"
#include "vpp_core/parameters.h"

namespace {

struct KeyRead {
    ConfigValueType type;
    double defaultValue;
};
using SectionKey = std::pair<std::string, std::string>;

std::map<SectionKey, std::vector<KeyRead>> keyReads;

void recordRead(const std::string& section, const std::string& key, ConfigValueType type, double defaultValue) {
    keyReads[{section, key}].push_back({type, defaultValue});
}

// Configurations that between them take every branch in which a reader asks for keys:
// all defaults, and every switch that guards further keys turned on.
const char* const kConfigurations[] = {
    "",
    "[read]\nwidth = 8\nheight = 8\n[RESIZE]\nresize_enable = 1\nwidth_out = 4\nheight_out = 4\n"
    "[STITCHING]\nstitching_enable = 1\nsensor_type = 3\n[DENOISE3D]\nDenoise3D_enable = 1\n"
    "[DEMOSAIC]\ncac_enable = 1\nfalse_color_remove_en = 1\n",
};

// The keys the readers of `profile` ask for over all configurations.
std::map<SectionKey, std::vector<KeyRead>> readsOf(const BuildProfile& profile) {
    driver_test::ScratchDir scratch;
    keyReads.clear();
    setActiveBuildProfile(profile);
    setConfigReadObserver(recordRead);
    for (const char* configuration : kConfigurations) {
        Parameters::clear();
        driver_test::writeFile("cfg.ini", configuration);
        IspSim* sim = createIspSim(0, 4096);
        EXPECT_NE(sim, nullptr);
        if (sim == nullptr) break;
        EXPECT_EQ(configureSimulator(sim, "cfg.ini"), 0) << configuration;
        finishSimulator();
        destroyIspSim(sim);
    }
    setConfigReadObserver(nullptr);
    setActiveBuildProfile(currentBuildProfile());
    Parameters::clear();
    std::cout.clear();  // the calibration step switches the stream off
    return keyReads;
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
                if (hasFixedDefault && call.type != ConfigValueType::Text) {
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

}  // namespace
