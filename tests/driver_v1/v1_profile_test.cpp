// The two programs' build profiles: chain slots and readers substituted by name, reset
// values, and the calibration reader's sensor entry under each program's rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../calib/calib_test_support.h"
#include "driver/build_profile.h"
#include "driver/pipeline_chain_table.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "driver_v1/v1_build_profile.h"
#include "driver_v1/v1_readers.h"
#include "isp_core/denoise_2d/src/v1/denoise_2d.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer.h"
#include "isp_core/edge_enhancement/src/v1/edge_enhancement.h"
#include "isp_core/filt/src/v1/filt.h"

namespace {

// The active build profile is state shared by the whole process, so the fixture puts the current
// program's profile back after each test, even one that ended early on a failed assertion. Without
// that, a later test would look up its stages and readers under the earlier program.
class ProfileTest : public ::testing::Test {
protected:
    void TearDown() override { setActiveBuildProfile(currentBuildProfile()); }
};

const StageRow& chainRow(const char* name) {
    for (const StageRow& row : bayerChainRows())
        if (std::string(row.name) == name) return row;
    // ADD_FAILURE marks the test failed but does not leave the function, which still has to return
    // a row. The caller then carries on with the first row, so its own checks may fail as a
    // consequence of the missing name.
    ADD_FAILURE() << name << " is not a chain row";
    return bayerChainRows().front();
}

TEST_F(ProfileTest, TheEarlierProgramReplacesRowsByNameOnly) {
    // The stages get a raw pointer to this record. It is declared before them and so outlives each
    // one built in the loop below.
    auto record = makeResetRegisterRecord();
    setActiveBuildProfile(v1::earlierBuildProfile());
    // Each predicate tells by dynamic_cast whether a stage is the v1 class: the cast gives null
    // for an object of another class. The keys are the row names of the chain table.
    const std::map<std::string, bool (*)(const ProcessingModule*)> earlier = {
        {"DrcBayer", [](const ProcessingModule* m) { return dynamic_cast<const algmod::v1::IspDrcBayer*>(m) != nullptr; }},
        {"2DNR", [](const ProcessingModule* m) { return dynamic_cast<const algmod::v1::IspDenoise2D*>(m) != nullptr; }},
        {"Filt", [](const ProcessingModule* m) { return dynamic_cast<const algmod::v1::Isp64Filt*>(m) != nullptr; }},
        {"EDGE_ENHANCEMENT",
         [](const ProcessingModule* m) { return dynamic_cast<const algmod::v1::IspEdgeEnhancement*>(m) != nullptr; }},
    };
    for (const auto& [name, isEarlier] : earlier) {
        // chainFactory picks the factory under the active profile, so the profile has to be set
        // before this call. The stage is built for real because a factory pointer alone does not
        // show which class it makes.
        const std::unique_ptr<ProcessingModule> stage = chainFactory(chainRow(name.c_str()))(name, record.get());
        EXPECT_TRUE(isEarlier(stage.get())) << name;
    }
    // Every other row is the chain table's own.
    for (const StageRow& row : bayerChainRows()) {
        if (earlier.count(row.name) != 0) continue;
        EXPECT_EQ(chainFactory(row), row.make) << row.name;
    }
    EXPECT_NE(v1::earlierBuildProfile().stitchExposures, nullptr);

    // Back on the current profile, the four substituted rows must give their own factory again:
    // the substitution may not leave a trace in the table.
    setActiveBuildProfile(currentBuildProfile());
    for (const StageRow& row : bayerChainRows()) EXPECT_EQ(chainFactory(row), row.make) << row.name;
    EXPECT_EQ(currentBuildProfile().stitchExposures, nullptr);
}

// configStep gets a section name and the current program's reader, and returns the reader to run
// under the active profile. The last two rows have no substitute, so the reader passed in must
// come back under both profiles. The WDR4 step keeps its name even where the earlier program puts
// its WDR3 reader there.
TEST_F(ProfileTest, ReadersSubstitutedBySection) {
    struct Row {
        const char* section;
        int (*current)(IspSim&);
        int (*earlier)(IspSim&);
    } rows[] = {
        {"WDR4", readWdr4Section, v1::readWdr3Section},
        {"DEMOSAIC", readDemosaicSection, v1::readDemosaicSection},
        {"STITCHING", readStitchingSection, v1::readStitchingSection},
        {"EDGE_ENHANCEMENT", readEdgeEnhancementSection, v1::readEdgeEnhancementSection},
        {"DENOISE2D", readDenoise2dSection, readDenoise2dSection},
        {"CCM", readCcmSection, readCcmSection},
    };
    for (const Row& row : rows) {
        setActiveBuildProfile(currentBuildProfile());
        EXPECT_EQ(configStep(row.section, row.current), row.current) << row.section;
        setActiveBuildProfile(v1::earlierBuildProfile());
        EXPECT_EQ(configStep(row.section, row.current), row.earlier) << row.section;
    }
}

// The sensor entry under each program's rules.
class SensorEntryRulesTest : public CalibReaderTest {
protected:
    // Hands over the sensor entry rules alone; the active build profile stays as it is.
    void use(const BuildProfile& profile) { CalibDb::setSensorEntryRules(*profile.sensorEntryRules); }
};

const std::string kCcCell = "<cell>" + chr("name", "D65_100") + dbl("saturation", "[100]") + "</cell>";
const std::string kLscCell = "<cell>" + chr("name", "L") + chr("resolution", "640x480") + chr("illumination", "A") +
                             dbl("vignetting", "[100]") + "</cell>";

TEST_F(SensorEntryRulesTest, HdrIsUnknownToTheEarlierProgramAndEndsTheRead) {
    // The order of the children shows where a read stops: LSC stands before HDR, CC and the system
    // entry after it. A read ended at HDR keeps one LSC profile, has no CC list and leaves
    // afpsDefault at 0.
    const std::string file = "<matfile><sensor>" + cells("LSC", kLscCell) + "<HDR/>" + cells("CC", kCcCell) +
                             "</sensor><system><AFPS>" + chr("aFpsDefault", "on") + "</AFPS></system></matfile>";
    use(v1::earlierBuildProfile());
    EXPECT_EQ(read(file), CalibDbReadResult::EntryFailed);
    EXPECT_EQ(listLength(store().lscProfiles), 1);
    EXPECT_EQ(store().ccProfiles, nullptr);
    EXPECT_EQ(store().afpsDefault, 0u);
    EXPECT_NE(console().find("parse error in header section (unknow tag: HDR)"), std::string::npos) << console();
    EXPECT_EQ(console().find("CalibDb::parseEntrySensor (exit)"), std::string::npos);

    // The same file is read again into the same store. One LSC profile, not two, shows that a read
    // does not add to what the last one left.
    use(currentBuildProfile());
    EXPECT_EQ(read(file), CalibDbReadResult::Ok);
    EXPECT_EQ(listLength(store().lscProfiles), 1);
    EXPECT_EQ(listLength(store().ccProfiles), 1);
    EXPECT_EQ(store().afpsDefault, 1u);
    EXPECT_EQ(console().find("unknow tag: HDR"), std::string::npos) << console();
}

TEST_F(SensorEntryRulesTest, AnUnknownChildEndsOnlyTheEarlierRead) {
    // FOO comes first, so a read that ends there reaches neither CC nor AFPS, hence the expected 0
    // and 0.
    const std::string file = "<matfile><sensor><FOO/>" + cells("CC", kCcCell) + "</sensor><system><AFPS>" +
                             chr("aFpsDefault", "on") + "</AFPS></system></matfile>";
    struct Case {
        const BuildProfile& profile;
        CalibDbReadResult result;
        int ccProfiles;
        unsigned afps;
    } cases[] = {
        {v1::earlierBuildProfile(), CalibDbReadResult::EntryFailed, 0, 0},
        {currentBuildProfile(), CalibDbReadResult::Ok, 1, 1},
    };
    for (const Case& c : cases) {
        use(c.profile);
        EXPECT_EQ(read(file), c.result) << c.profile.programName;
        EXPECT_EQ(listLength(store().ccProfiles), c.ccProfiles) << c.profile.programName;
        EXPECT_EQ(store().afpsDefault, c.afps) << c.profile.programName;
        // Both programs print this message, unlike for HDR, which the current program accepts
        // silently. For FOO only the result and what is read afterwards differ.
        EXPECT_NE(console().find("parse error in header section (unknow tag: FOO)"), std::string::npos);
    }
}

TEST_F(SensorEntryRulesTest, KnownChildrenReadTheSameInBothPrograms) {
    const std::string file = "<matfile><sensor><AF/>" + cells("LSC", kLscCell) + "<WDR/>" + cells("CC", kCcCell) +
                             "<DEGAMMA/></sensor></matfile>";
    // Comparing the whole console text also catches a difference in the trace that the result and
    // the list lengths would not show.
    std::string consoles[2];
    int n = 0;
    for (const BuildProfile* profile : {&currentBuildProfile(), &v1::earlierBuildProfile()}) {
        use(*profile);
        EXPECT_EQ(read(file), CalibDbReadResult::Ok) << profile->programName;
        EXPECT_EQ(listLength(store().lscProfiles), 1);
        EXPECT_EQ(listLength(store().ccProfiles), 1);
        consoles[n++] = console();
    }
    EXPECT_EQ(consoles[0], consoles[1]);
}

}  // namespace
