// The pipeline assembly's tables: the chain order by instance name, the main path, the
// class each row builds, and the second inputs naming stages of the frame.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "driver/pipeline_chain_table.h"
#include "driver/pipeline_side_inputs.h"
#include "isp_core/aem/src/default/aem.h"
#include "isp_core/afm/src/default/afm.h"
#include "isp_core/avs/src/default/avs.h"
#include "isp_core/awb_gain/src/default/awb_gain.h"
#include "isp_core/awb_meas/src/default/awb_meas.h"
#include "isp_core/awb_meas64/src/default/awb_meas64.h"
#include "isp_core/cnr/src/default/cnr.h"
#include "isp_core/cnr2/src/default/cnr2.h"
#include "isp_core/col_corr/src/default/col_corr.h"
#include "isp_core/compand/src/default/compand.h"
#include "isp_core/conv422/src/default/conv422.h"
#include "isp_core/cproc/src/default/cproc.h"
#include "isp_core/csm/src/default/csm.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "isp_core/drc/src/default/drc.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"
#include "isp_core/filt/src/v2/filt.h"
#include "isp_core/gamma_out/src/default/gamma_out.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "isp_core/is/src/default/is.h"
#include "isp_core/lsc/src/default/lsc.h"
#include "isp_core/out_if/src/default/out_if.h"
#include "isp_core/v3am/src/default/v3am.h"
#include "isp_core/vsm/src/default/vsm.h"
#include "isp_core/wdr/src/default/wdr.h"

namespace {

// Keeps table order and any duplicates, so comparing the result with a literal list checks order,
// length and spelling at once.
std::vector<std::string> namesOf(const std::vector<StageRow>& rows) {
    std::vector<std::string> names;
    for (const StageRow& row : rows) names.emplace_back(row.name);
    return names;
}

TEST(PipelineTables, BayerChainInHardwareOrder) {
    // The comparison is exact and case-sensitive, so adding, dropping, renaming or moving a row
    // means editing this list. The same thirty spellings are the keys of the class map further
    // down, which must change with it.
    const std::vector<std::string> expected = {
        "Drc",   "Compand", "3AM",     "Lsc",       "Awb_gain", "DrcBayer", "Dpcc",      "Dpf",
        "2DNR",  "Denoise3D", "AFM",   "Filt",      "Cnr",      "AwbMeas64", "Vsm",      "Avs",
        "ColCorr", "AwbMeas", "AEM",   "Wdr",       "Gamma_Out", "CNR2",    "EDGE_ENHANCEMENT", "Csm",
        "Conv422", "Hist",   "Hist64", "IS",        "OUT_IF",   "Cproc"};
    EXPECT_EQ(namesOf(bayerChainRows()), expected);
}

TEST(PipelineTables, MainPathInOrder) {
    // The extra parentheses around the expected vector are needed: without them the preprocessor
    // would split the braced list at its commas into more macro arguments.
    EXPECT_EQ(namesOf(mainPathRows()), (std::vector<std::string>{"MRESIZE", "MCovRot", "MI_MP"}));
}

TEST(PipelineTables, FactoriesBuildStagesUnderTheirInstanceNames) {
    // Takes the addresses of the two tables, so one loop covers both without copying their rows.
    for (const auto* rows : {&bayerChainRows(), &mainPathRows()})
        for (const StageRow& row : *rows) {
            const auto stage = row.make(row.name, nullptr);
            // A fatal check, because the next line dereferences the stage; the first null result
            // ends the test and leaves later rows unchecked.
            ASSERT_NE(stage, nullptr) << row.name;
            EXPECT_EQ(stage->getName(), row.name);
        }
}

template <typename Stage>
bool isA(const ProcessingModule& stage) {
    // Through a reference to a polymorphic class, typeid gives the dynamic type. The match is
    // exact, so a class derived from Stage fails here, where a dynamic_cast would accept it.
    return typeid(stage) == typeid(Stage);
}

// Every row builds its own block's class; nothing stands in.
TEST(PipelineTables, EveryRowBuildsItsBlocksClass) {
    using namespace algmod;
    // Each value is a pointer to one instantiation of isA, so the loop can pick a compile-time
    // type by a run-time name. The names need not resemble the classes: Hist64 pairs with
    // Isp64Hist, while Hist pairs with IspHist.
    const std::map<std::string, bool (*)(const ProcessingModule&)> classOf = {
        {"Drc", isA<IspDrc>},
        {"Compand", isA<Isp64Compand>},
        {"Lsc", isA<IspLsc4>},
        {"Awb_gain", isA<Isp64AwbGain>},
        {"DrcBayer", isA<IspDrcBayer>},
        {"Dpcc", isA<IspDpcc>},
        {"Dpf", isA<Isp64Dpf>},
        {"2DNR", isA<IspDenoise2D>},
        {"Denoise3D", isA<IspDenoise3D>},
        {"Filt", isA<Isp64Filt>},
        {"Cnr", isA<Isp64Cnr>},
        {"ColCorr", isA<Isp64ColCorr>},
        {"Wdr", isA<Isp64Wdr>},
        {"Gamma_Out", isA<Isp64Gamma_Out>},
        {"CNR2", isA<IspCNR2>},
        {"EDGE_ENHANCEMENT", isA<IspEdgeEnhancement>},
        {"Csm", isA<Isp64Csm>},
        {"Conv422", isA<Isp64Conv422>},
        {"OUT_IF", isA<IspOutIF>},
        {"Cproc", isA<Isp64Cproc>},
        {"3AM", isA<Isp64V3am>},
        {"AFM", isA<Isp64Afm>},
        {"AwbMeas64", isA<Isp64AwbMeas64>},
        {"Vsm", isA<IspVsm>},
        {"Avs", isA<IspAvs>},
        {"AwbMeas", isA<Isp64AwbMeas>},
        {"AEM", isA<Isp64Aem>},
        {"Hist", isA<IspHist>},
        {"Hist64", isA<Isp64Hist>},
        {"IS", isA<Isp64Is>},
    };
    // Equal sizes, together with the lookup of each row below, leave no stale map entry, given
    // that the row names are distinct.
    ASSERT_EQ(classOf.size(), bayerChainRows().size());
    for (const StageRow& row : bayerChainRows()) {
        const auto stage = row.make(row.name, nullptr);
        // Must come before at(), which throws std::out_of_range for an unknown name; this way the
        // failure shows which row lacks an entry.
        ASSERT_EQ(classOf.count(row.name), 1u) << row.name;
        EXPECT_TRUE(classOf.at(row.name)(*stage)) << row.name << " builds " << typeid(*stage).name();
    }
}

TEST(PipelineTables, SideInputsNameStagesOfTheFrame) {
    // The data reader is no row of the chain but may feed a stage, so it is added by hand. Main
    // path names are left out, so a row naming MRESIZE would fail.
    std::set<std::string> names = {"dataReader"};
    for (const StageRow& row : bayerChainRows()) names.insert(row.name);
    const std::vector<SideInputRow>& rows = sideInputRows();
    // Twelve rows fed by chain stages plus the one OUT_IF takes from the data reader make 13; a
    // new row in the table needs a new count here.
    EXPECT_EQ(rows.size(), 13u);
    for (const SideInputRow& row : rows) {
        EXPECT_EQ(names.count(row.receiver), 1u) << row.receiver;
        EXPECT_EQ(names.count(row.source), 1u) << row.source;
    }
    // Each receiver's slots are distinct.
    std::set<std::pair<std::string, int>> slots;
    // A receiver may appear in several rows, as Dpf does with slots 0 to 5, but insert reports
    // false when the same receiver and slot pair comes twice.
    for (const SideInputRow& row : rows) EXPECT_TRUE(slots.insert({row.receiver, row.slot}).second) << row.receiver;
}

TEST(PipelineTables, WiringReportsRowsWhoseStageIsMissing) {
    // The lookup finds no stage for any name, so no row can be wired, and wireSideInputs must
    // report this in its result rather than dereference the null. Comparing sizes counts rows, so
    // several with the same receiver and source each need their own entry.
    const std::vector<std::string> unwired = wireSideInputs([](const std::string&) { return nullptr; });
    EXPECT_EQ(unwired.size(), sideInputRows().size());
}

}  // namespace
