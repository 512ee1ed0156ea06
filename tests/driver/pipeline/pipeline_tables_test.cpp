// The pipeline assembly's tables: the chain order by instance name, the main path, which
// rows are stand-ins, and the second inputs naming stages of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver/pipeline_chain_table.h"
#include "driver/pipeline_side_inputs.h"

namespace {

std::vector<std::string> namesOf(const std::vector<StageRow>& rows) {
    std::vector<std::string> names;
    for (const StageRow& row : rows) names.emplace_back(row.name);
    return names;
}

TEST(PipelineTables, BayerChainInHardwareOrder) {
    const std::vector<std::string> expected = {
        "Drc",   "Compand", "3AM",     "Lsc",       "Awb_gain", "DrcBayer", "Dpcc",      "Dpf",
        "2DNR",  "Denoise3D", "AFM",   "Filt",      "Cnr",      "AwbMeas64", "Vsm",      "Avs",
        "ColCorr", "AwbMeas", "AEM",   "Wdr",       "Gamma_Out", "CNR2",    "EDGE_ENHANCEMENT", "Csm",
        "Conv422", "Hist",   "Hist64", "IS",        "OUT_IF",   "Cproc"};
    EXPECT_EQ(namesOf(bayerChainRows()), expected);
}

TEST(PipelineTables, MainPathInOrder) {
    EXPECT_EQ(namesOf(mainPathRows()), (std::vector<std::string>{"MRESIZE", "MCovRot", "MI_MP"}));
}

TEST(PipelineTables, FactoriesBuildStagesUnderTheirInstanceNames) {
    for (const auto* rows : {&bayerChainRows(), &mainPathRows()})
        for (const StageRow& row : *rows) {
            const auto stage = row.make(row.name, nullptr);
            ASSERT_NE(stage, nullptr) << row.name;
            EXPECT_EQ(stage->getName(), row.name);
        }
}

// Blocks whose stages come later are stand-ins; the colour and output stages are real.
TEST(PipelineTables, StandInsAreTheBlocksNotBuiltYet) {
    const std::vector<std::string> standIns = standInNames();
    const std::set<std::string> names(standIns.begin(), standIns.end());
    for (const char* later : {"Drc", "Compand", "Lsc", "Awb_gain", "DrcBayer", "Dpcc", "Dpf", "2DNR",
                              "Denoise3D", "Wdr", "CNR2", "EDGE_ENHANCEMENT"})
        EXPECT_EQ(names.count(later), 1u) << later << " should be a stand-in";
    for (const char* real : {"AFM", "Filt", "Cnr", "AwbMeas64", "Vsm", "Avs", "ColCorr", "AwbMeas", "AEM",
                             "Gamma_Out", "Csm", "Conv422", "Hist", "Hist64", "IS", "OUT_IF", "Cproc", "3AM"})
        EXPECT_EQ(names.count(real), 0u) << real << " should be the real stage";
}

TEST(PipelineTables, SideInputsNameStagesOfTheFrame) {
    std::set<std::string> names = {"dataReader"};
    for (const StageRow& row : bayerChainRows()) names.insert(row.name);
    const std::vector<SideInputRow>& rows = sideInputRows();
    EXPECT_EQ(rows.size(), 13u);
    for (const SideInputRow& row : rows) {
        EXPECT_EQ(names.count(row.receiver), 1u) << row.receiver;
        EXPECT_EQ(names.count(row.source), 1u) << row.source;
    }
    // Each receiver's slots are distinct.
    std::set<std::pair<std::string, int>> slots;
    for (const SideInputRow& row : rows) EXPECT_TRUE(slots.insert({row.receiver, row.slot}).second) << row.receiver;
}

TEST(PipelineTables, WiringReportsRowsWhoseStageIsMissing) {
    const std::vector<std::string> unwired = wireSideInputs([](const std::string&) { return nullptr; });
    EXPECT_EQ(unwired.size(), sideInputRows().size());
}

}  // namespace
