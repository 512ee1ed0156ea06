// Calibration XML reader: the frame, trace, header, system and sensor entries, and the cases
// each entry's rules single out.
#include <gtest/gtest.h>

#include <cstring>
#include <tinyxml2.h>

#include "calib_test_support.h"

namespace {

// Small XML calibration documents are put together from string helpers, read through the fixture,
// and judged by four things: the result code, the lists in the store, the console trace and the
// diagnostics. The result code alone says little, because a reading can end Ok while single values
// or whole records were dropped, so most tests check the texts too. Where a test reads twice, it
// looks at the head of a list again and relies on the second reading having replaced the first
// one's records. Console texts carry no line breaks, so expected messages from nested parsers are
// written as one joined string, innermost first.
std::string resolutionCell(const char* name, const char* w, const char* h, const char* id) {
  // A null id leaves the <id> element out altogether. Width and height are passed with their
  // brackets, as in "[640]", because a number without them is read as 0.
  return "<cell>" + chr("name", name) + dbl("width", w) + dbl("height", h) +
         (id ? std::string("<id>") + id + "</id>" : "") + "</cell>";
}
// The count becomes the list's declared size and is not worked out from cellsText, so a caller
// that adds a cell must raise it too, or the surplus cell is not read.
std::string headerWithResolutions(const std::string& cellsText, int count) {
  return "<matfile><header>" + cells("resolution", cellsText, count) + "</header></matfile>";
}

TEST_F(CalibReaderTest, TracesEveryStepOnTheConsoleWithoutLineBreaks) {
  EXPECT_EQ(read("<matfile><system><AFPS>" + chr("aFpsDefault", "on") +
                 "</AFPS></system></matfile>"),
            CalibDbReadResult::Ok);
  // The whole text is compared, not searched, so a line break, a space or an additional step
  // anywhere in the trace fails the test. The system entry's enter and exit lie between those of
  // CreateCalibDb.
  EXPECT_EQ(console(),
            "CalibDb::CreateCalibDb (enter)CalibDb::parseEntrySystem (enter)"
            "CalibDb::parseEntrySystem (exit)CalibDb::CreateCalibDb (exit)");
  EXPECT_EQ(diagnostics(), "");
  EXPECT_EQ(store().afpsDefault, 1u);
}

TEST_F(CalibReaderTest, AnotherRootIsNoCalibrationFileAndLeavesAnEmptyStore) {
  EXPECT_FALSE(CalibDb::CreateCalibDb(PIPELINE_SOURCE_DIR "/CMakeLists.txt"));
  EXPECT_EQ(read("<calibration><header/></calibration>"), CalibDbReadResult::NotCalibrationFile);
  // Two readings were refused by now, yet the expected text holds a single enter: it covers the
  // second one only. There is no exit either, since a wrong root ends the reading early.
  EXPECT_EQ(console(), "CalibDb::CreateCalibDb (enter)Error: Not a calibration data file");
  EXPECT_EQ(diagnostics(),
            "mem.xml:1: Error: Not a calibration data file (the root element is "
            "\"calibration\", not \"matfile\")\n");
  ASSERT_NE(calibDbHandle, nullptr);
  const CalibDbStore empty{};
  // Comparing the bytes with a value-initialised store covers all fields at once, so a field added
  // to the store later is checked without a change here.
  EXPECT_EQ(std::memcmp(&store(), &empty, sizeof(empty)), 0);
}

struct AfpsCase {
  const char* text;
  uint32_t afps;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AfpsCase. Without it, a failing case would be shown as the raw bytes of the struct instead of
// its text.
void PrintTo(const AfpsCase& c, std::ostream* os) { *os << c.text; }
// The fixture already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in that base a second time.
class AfpsDefaultTest : public CalibReaderTest, public ::testing::WithParamInterface<AfpsCase> {};
TEST_P(AfpsDefaultTest, IsOnWhenTheTextHoldsOnAnywhere) {
  EXPECT_EQ(read(std::string("<matfile><system><AFPS>") + chr("aFpsDefault", GetParam().text) +
                 "</AFPS></system></matfile>"),
            CalibDbReadResult::Ok);
  EXPECT_EQ(store().afpsDefault, GetParam().afps);
}
// "button" counts as on because its last two letters are "on": the text is searched, not compared
// as a whole. "ON" gives 0 because the search minds the case, unlike names and door types, which
// are upper-cased first.
INSTANTIATE_TEST_SUITE_P(Texts, AfpsDefaultTest,
                         ::testing::Values(AfpsCase{"on", 1}, AfpsCase{"button", 1},
                                           AfpsCase{"off", 0}, AfpsCase{"ON", 0}));

TEST_F(CalibReaderTest, SystemRefusesAnythingButAfps) {
  // An unknown child ends the reading here, whereas the sensor entry reports one and carries on.
  EXPECT_EQ(read("<matfile><system><FPS/></system></matfile>"), CalibDbReadResult::EntryFailed);
  EXPECT_NE(console().find("parse error in system section (unknow tag: FPS)"), std::string::npos);
}

TEST_F(CalibReaderTest, HeaderTextsAreCutAndAResolutionListReadsItsSizeOnly) {
  const std::string cellsText = resolutionCell("640x480", "[640]", "[480]", "1") +
                                resolutionCell("1920x1080", "[1920]", "[1080]", "2") +
                                resolutionCell("800x600", "[800]", "[600]", "3");
  // Three cells are given under a declared size of 2, so the third, 800x600, is left out and the
  // reading still ends Ok. The creator has twelve letters, two more than are kept.
  EXPECT_EQ(read("<matfile><header>" + chr("creator", "ABCDEFGHIJKL") +
                 chr("sensor_name", "IMX") + cells("resolution", cellsText, 2) +
                 "</header></matfile>"),
            CalibDbReadResult::Ok);
  EXPECT_STREQ(store().creator, "ABCDEFGHIJ");
  EXPECT_STREQ(store().sensor_name, "IMX");
  // A shorter list must stop the test here, because the lines below dereference what nth returns.
  ASSERT_EQ(listLength(store().resolutions), 2);
  EXPECT_STREQ(nth(store().resolutions, 1)->name, "1920x1080");
  EXPECT_EQ(nth(store().resolutions, 1)->width, 1920);
  EXPECT_EQ(nth(store().resolutions, 1)->id, 2u);
  EXPECT_NE(diagnostics().find("mem.xml:1: \"creator\" cut to 10 characters: \"ABCDEFGHIJ\""),
            std::string::npos);
  EXPECT_NE(diagnostics().find("holds more elements than its size 2"), std::string::npos);
}

TEST_F(CalibReaderTest, AWidthWithoutBracketLeavesZeroAndTheStoreRefusesTheResolution) {
  EXPECT_EQ(read(headerWithResolutions(resolutionCell("640x480", "640", "[480]", "1"), 1)),
            CalibDbReadResult::Ok);
  // Reading and storing are separate steps: the cell is read without an error, and only the store
  // turns it away. The result therefore stays Ok and the loss shows in the diagnostics alone.
  EXPECT_EQ(store().resolutions, nullptr);
  // The width element itself was recognised; only its value came out as 0, so nothing may be
  // reported as unknown.
  EXPECT_EQ(console().find("unknown"), std::string::npos);
  EXPECT_NE(diagnostics().find("resolution \"640x480\" not stored: width is 0 (13)"),
            std::string::npos);
}

TEST_F(CalibReaderTest, AFramerateOfTypeCellIsZero) {
  EXPECT_EQ(read(headerWithResolutions("<cell>" + chr("name", "640x480") +
                                           dbl("width", "[640]") + dbl("height", "[480]") +
                                           "<framerate type=\"cell\" size=\"[1 1]\"/>"
                                           "<id>1</id></cell>",
                                       1)),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().resolutions, nullptr);
  // The element is accepted in spite of its type and leaves 0. Unlike a width of 0, a framerate of
  // 0 does not keep the resolution out of the store.
  EXPECT_EQ(store().resolutions->framerate, 0);
}

TEST_F(CalibReaderTest, ACellListRefusesAChildThatIsNoCell) {
  EXPECT_EQ(read(headerWithResolutions(resolutionCell("640x480", "[640]", "[480]", "1") +
                                           "<row/>",
                                       2)),
            CalibDbReadResult::EntryFailed);
  EXPECT_NE(console().find("unknown cell tag: row"
                           "parse error in header resolution section (resolution)"),
            std::string::npos);
  // Resolutions enter the store one by one as their cells are read, so the one before <row/> stays
  // although the entry fails. A failed result does not mean that the lists are empty.
  EXPECT_EQ(listLength(store().resolutions), 1);
  EXPECT_EQ(store().creator[0], '\0');  // the failed header is not copied
}

TEST_F(CalibReaderTest, SensorSkipsHdrNamesSomeChildrenAndReportsUnknownOnes) {
  EXPECT_EQ(read(sensorFile("<HDR/><AF/><DEGAMMA/><WDR/><FOO/>") +
                 "<!-- the system entry is still read -->"),
            CalibDbReadResult::Ok);
  // HDR leaves no text at all, AF, DEGAMMA and WDR leave only their names, and FOO leaves a parse
  // error. None of them stops the entry, which still reaches its exit.
  EXPECT_EQ(console(),
            "CalibDb::CreateCalibDb (enter)CalibDb::parseEntrySensor (enter)tag: AFtag: DEGAMMA"
            "tag: WDRparse error in header section (unknow tag: FOO)"
            "CalibDb::parseEntrySensor (exit)CalibDb::CreateCalibDb (exit)");
}

std::string aec(const std::string& content) {
  return "<AEC>" + content + "</AEC>";
}

TEST_F(CalibReaderTest, TheFirstAecWinsAndAnUnfitValueIsReportedAndSkipped) {
  // The first SetPoint has type char and two elements, so it does not match and is reported like
  // an unknown tag, while DampOver after it is still read. The second block holds a valid SetPoint
  // of 90.
  EXPECT_EQ(read(sensorFile(aec("<SetPoint type=\"char\" size=\"[1 2]\">80</SetPoint>" +
                                dbl("DampOver", "[0.25]")) +
                            aec(dbl("SetPoint", "[90]")))),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().aecGlobals, nullptr);
  // It stays 0 rather than becoming 90: the second block is ignored as a whole and does not fill
  // in what the first one failed to set.
  EXPECT_EQ(store().aecGlobals->SetPoint, 0.0f);
  EXPECT_EQ(store().aecGlobals->DampOver, 0.25f);
  EXPECT_NE(console().find("tag: AECCalibDb::parseEntryAec (enter)"
                           "parse error in AEC section (unknow tag: SetPoint)"),
            std::string::npos);
  EXPECT_NE(diagnostics().find("the first one's settings are kept"), std::string::npos);
}

TEST_F(CalibReaderTest, APrioritySchemeWithAnUnknownElementIsDiscarded) {
  // The unknown element stands before the name, and the faulty scheme before the good one, so the
  // test also shows that reading goes on with the next cell after a discarded one.
  const std::string bad = "<cell><Foo/>" + chr("name", "low") + "</cell>";
  const std::string good = "<cell>" + chr("name", "normal") + dbl("SlopeA0", "[2]") + "</cell>";
  const std::string profile =
      "<cell>" + chr("name", "default") + cells("PrioritySchemes", bad + good, 2) + "</cell>";
  EXPECT_EQ(read(sensorFile(aec(cells("ECM", profile)))), CalibDbReadResult::Ok);
  ASSERT_EQ(listLength(store().ecmProfiles), 1);
  EXPECT_STREQ(store().ecmProfiles->name, "DEFAULT");
  // Two schemes were declared and one is left. Only the scheme is lost: the profile around it is
  // stored and the reading ends Ok.
  ASSERT_EQ(listLength(store().ecmProfiles->prioritySchemes), 1);
  EXPECT_STREQ(store().ecmProfiles->prioritySchemes->name, "NORMAL");
  EXPECT_EQ(store().ecmProfiles->prioritySchemes->SlopeA0, 2.0f);
  EXPECT_NE(console().find("parse error in ECM section (unknow tag: Foo)"), std::string::npos);
}

std::string globalsCell(const std::string& content) {
  return "<AWB>" + cells("globals", "<cell>" + chr("name", "G") + chr("resolution", "640x480") +
                                        content + "</cell>") +
         "</AWB>";
}

TEST_F(CalibReaderTest, GlobalsArraysTakeTheirSizeAndKeepZeroWhereTheTextEnds) {
  EXPECT_EQ(read(sensorFile(globalsCell(dbl("afRg1", "[1 2 3 4 5]", "[1 5]") +
                                        dbl("afMaxDist1", "[5 4 3]", "[1 5]") +
                                        "<IIR>" + dbl("ExpPriorFilterSizeMin", "[1]") +
                                        dbl("ExpPriorFilterSizeMax", "[8]") + "</IIR>"))),
            CalibDbReadResult::Ok);
  const CalibDbAwbGlobals* g = store().awbGlobals;
  ASSERT_NE(g, nullptr);
  // The count comes from the size attribute "[1 5]", not from counting the numbers in the text.
  EXPECT_EQ(g->afRg1Count, 5);
  EXPECT_EQ(g->afRg1[4], 5.0f);
  EXPECT_EQ(g->afMaxDist1[2], 3.0f);
  // Three numbers stand under a declared size of five, so elements 0 to 2 are filled and 3 and 4
  // keep the zero they started with.
  EXPECT_EQ(g->afMaxDist1[3], 0.0f);
  EXPECT_EQ(g->afMaxDist1[4], 0.0f);
  // Values nested in <IIR> land in the same record as the arrays, not in one of their own.
  EXPECT_EQ(g->ExpPriorFilterSizeMax, 8);
}

TEST_F(CalibReaderTest, AGlobalsArrayGivenTwiceStopsTheWholeReading) {
  // The second afRg1 no longer matches and is treated as an unknown tag, which fails the cell,
  // then the list, then the reading. A repeated AEC block, by contrast, is merely reported.
  EXPECT_EQ(read(sensorFile(globalsCell(dbl("afRg1", "[1]") + dbl("afRg1", "[2]")) +
                            cells("CC", "<cell>" + chr("name", "C") + "</cell>"))),
            CalibDbReadResult::EntryFailed);
  EXPECT_NE(console().find("parse error in AWB section (unknow tag: afRg1)"
                           "parse error in AWB globals (globals)"),
            std::string::npos);
  // The record under construction is dropped, not stored half filled. The CC list behind the AWB
  // block is valid, so its absence shows that nothing after the failure was read.
  EXPECT_EQ(store().awbGlobals, nullptr);
  EXPECT_EQ(store().ccProfiles, nullptr);
}

TEST_F(CalibReaderTest, AnUnknownIirChildFailsTheCell) {
  EXPECT_EQ(read(sensorFile(globalsCell("<IIR>" + dbl("Foo", "[1]") + "</IIR>"))),
            CalibDbReadResult::EntryFailed);
  // The IIR message comes first and that of the surrounding globals list follows directly, which
  // shows the failure being handed outward.
  EXPECT_NE(console().find("parse error in AWB GLOBALS - IIR section (unknow tag: Foo)"
                           "parse error in AWB globals (globals)"),
            std::string::npos);
}

// The name is given in lower case so that a test can see it stored as "D65".
std::string illumination(const std::string& content) {
  return "<AWB>" + cells("illumination", "<cell>" + chr("name", "d65") + content + "</cell>") +
         "</AWB>";
}

TEST_F(CalibReaderTest, DoorTypeIsReadUpperCasedAndAnUnknownOneIsReported) {
  EXPECT_EQ(read(sensorFile(illumination(chr("doorType", "indoor") + chr("awbType", "auto")))),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().illuminations, nullptr);
  EXPECT_STREQ(store().illuminations->name, "D65");
  EXPECT_EQ(store().illuminations->doorType, 1);
  EXPECT_EQ(store().illuminations->awbType, 1);

  EXPECT_EQ(read(sensorFile(illumination(chr("doorType", "inside") + chr("awbType", "semi")))),
            CalibDbReadResult::Ok);
  // An unknown door type leaves 0 but does not cost the illumination its place in the list. The
  // messages below quote the texts after upper-casing, so "inside" appears as INSIDE.
  EXPECT_EQ(store().illuminations->doorType, 0);
  EXPECT_NE(console().find("invalid illumination doortype (INSIDE)invalid AWB type (SEMI)"),
            std::string::npos);
}

TEST_F(CalibReaderTest, ProfileListsOfAnIlluminationGoToTheirResolutionsRow) {
  const std::string resolutions = resolutionCell("640x480", "[640]", "[480]", "1") +
                                  resolutionCell("1920x1080", "[1920]", "[1080]", "2");
  // Neither child carries a type attribute here, and both are still read.
  const std::string alsc = "<cell><LSC_PROFILE_LIST>a_100 a_70</LSC_PROFILE_LIST>"
                           "<resolution>1920x1080</resolution></cell>";
  EXPECT_EQ(read("<matfile><header>" + cells("resolution", resolutions, 2) +
                 "</header><sensor>" +
                 illumination(cells("aLSC", alsc) + "<aCC>" +
                              chr("CC_PROFILE_LIST", "d65_100 d65_74 d65_50") + "</aCC>") +
                 "</sensor></matfile>"),
            CalibDbReadResult::Ok);
  const CalibDbAwbIllumination* ill = store().illuminations;
  ASSERT_NE(ill, nullptr);
  // This counts the aLSC cells, not the rows in use: a single cell is given, although it fills row
  // 1.
  EXPECT_EQ(ill->alscCount, 1);
  EXPECT_EQ(ill->lscProfileCount[0], 0);
  // The row is the resolution's position in the header list: 1920x1080 is second there, so its two
  // names go to row 1 and row 0 stays empty. Reordering the header would move them.
  EXPECT_EQ(ill->lscProfileCount[1], 2);
  EXPECT_STREQ(ill->LSC_PROFILE_LIST[1][0], "A_100");
  EXPECT_STREQ(ill->LSC_PROFILE_LIST[1][1], "A_70");
  EXPECT_EQ(ill->ccProfileCount, 3);
  EXPECT_STREQ(ill->CC_PROFILE_LIST[2], "D65_50");
}

std::string profileCell(const char* list, const std::string& content) {
  return sensorFile(cells(list, "<cell>" + content + "</cell>"));
}
// Vignetting is left out, so a cell made of this alone is read but not stored. A test that needs a
// stored profile has to add a value above 0.
const std::string kLscIdentity =
    chr("name", "a_100") + chr("resolution", "640x480") + chr("illumination", "a");

TEST_F(CalibReaderTest, LensShadingCellsFollowTheirConditions) {
  // without vignetting: read completely, refused by the store (6)
  EXPECT_EQ(read(profileCell("LSC", kLscIdentity)), CalibDbReadResult::Ok);
  EXPECT_EQ(store().lscProfiles, nullptr);
  EXPECT_NE(diagnostics().find("lens-shading profile \"A_100\" not stored: vignetting not above "
                               "0 (6)"),
            std::string::npos);

  // quirk: "LSC_Yo" is read whatever its type; ten sector sizes keep the first eight
  EXPECT_EQ(read(profileCell("LSC", kLscIdentity + dbl("vignetting", "[70]") +
                                        "<LSC_Yo type=\"char\" size=\"[1 4]\">[15]</LSC_Yo>" +
                                        dbl("LSC_SECT_SIZE_X", "[1 2 3 4 5 6 7 8 9 10]",
                                            "[1 10]"))),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().lscProfiles, nullptr);
  EXPECT_STREQ(store().lscProfiles->illumination, "A");
  EXPECT_EQ(store().lscProfiles->LSC_Yo, 15);
  // Index 7 holds the last size that is kept, 8; the 9 and 10 behind it are dropped without
  // failing the cell.
  EXPECT_EQ(store().lscProfiles->LSC_SECT_SIZE_X[7], 8);

  // The attributes are the same as those LSC_Yo was accepted with above, but LSC_Xo does check its
  // type, so the cell fails.
  EXPECT_EQ(read(profileCell("LSC", kLscIdentity +
                                        "<LSC_Xo type=\"char\" size=\"[1 4]\">[15]</LSC_Xo>")),
            CalibDbReadResult::EntryFailed);
  EXPECT_NE(console().find("parse error in LSC section (unknow tag: LSC_Xo)"), std::string::npos);
}

// A 17 x 17 grid is read row by row into its colour's table: each sample here is
// 1000 x colour + its index, so a swapped colour, a transposed grid or a shifted row shows.
TEST_F(CalibReaderTest, LensShadingGridsKeepTheirColourAndSampleOrder) {
  // The order must match that of the tables array below, since one index c selects both the name
  // written and the table checked.
  const char* const colours[] = {"red", "greenR", "greenB", "blue"};
  std::string grids;
  for (int c = 0; c < 4; ++c) {
    std::string values = "[";
    // Colours count from 1, so red runs from 1000 to 1288 and blue ends at 4288, within 16 bits.
    // Even sample 0 is not zero, so a table that was never filled cannot pass.
    for (int i = 0; i < 17 * 17; ++i) values += (i ? " " : "") + std::to_string(1000 * (c + 1) + i);
    grids += dbl(("LSC_SAMPLES_" + std::string(colours[c])).c_str(), (values + "]").c_str(), "[17 17]");
  }
  ASSERT_EQ(read(profileCell("LSC", kLscIdentity + dbl("vignetting", "[100]") + grids)), CalibDbReadResult::Ok);
  const CalibDbLscProfile* lsc = store().lscProfiles;
  ASSERT_NE(lsc, nullptr);
  const uint16_t* const tables[] = {lsc->LSC_SAMPLES_red, lsc->LSC_SAMPLES_greenR, lsc->LSC_SAMPLES_greenB,
                                    lsc->LSC_SAMPLES_blue};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(colours[c]);
    // In a transposed grid sample 1 would hold 1017 instead of 1001. Samples 16 and 17 sit on
    // either side of the first row's end, 152 is the centre and 288 the last one.
    for (int i : {0, 1, 16, 17, 8 * 17 + 8, 288}) EXPECT_EQ(tables[c][i], 1000 * (c + 1) + i) << "sample " << i;
  }
}

TEST_F(CalibReaderTest, ChromaticAberrationValuesKeepTheirWidths) {
  EXPECT_EQ(read(profileCell("CAC", chr("name", "cac") + chr("resolution", "640x480") +
                                        dbl("x_normshift", "[300]") + dbl("x_offset", "[-12]"))),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().cacProfiles, nullptr);
  // Only the low eight bits are kept: 300 - 256 = 44. The offset below keeps its sign.
  EXPECT_EQ(store().cacProfiles->x_normshift, 44);
  EXPECT_EQ(store().cacProfiles->x_offset, -12);
}

TEST_F(CalibReaderTest, BlackLevelNamesAreCutAndComparedAtTen) {
  // The two names differ only in their twelfth character. Both are cut to BLACK_LEVE before they
  // are compared, so the second counts as a duplicate and the first one stays.
  const std::string two =
      "<cell>" + chr("name", "black_level1") + chr("resolution", "640x480") + "</cell>" +
      "<cell>" + chr("name", "black_level2") + chr("resolution", "640x480") + "</cell>";
  EXPECT_EQ(read(sensorFile(cells("BLS", two, 2))), CalibDbReadResult::Ok);
  ASSERT_EQ(listLength(store().blsProfiles), 1);
  EXPECT_STREQ(store().blsProfiles->name, "BLACK_LEVE");
  EXPECT_NE(diagnostics().find("black-level profile \"BLACK_LEVE\" not stored: duplicate name"),
            std::string::npos);
}

std::string registerCell(const char* name, const char* value) {
  return "<cell>" + chr("name", name) + chr("value", value) + "</cell>";
}

TEST_F(CalibReaderTest, DefectPixelRegistersAreMatchedUpperCased) {
  // An unknown register stands between two known ones to show that it is skipped and the third is
  // still read. Its value, 4294967295, is the largest 32-bit unsigned number and would not fit a
  // signed 32-bit field.
  const std::string registers = registerCell("isp_dpcc_mode", "5") +
                                registerCell("ISP_DPCC_BOGUS", "1") +
                                registerCell("ISP_DPCC_RND_OFFS", "4294967295");
  EXPECT_EQ(read(profileCell("DPCC", chr("name", "dpcc") + chr("resolution", "640x480") +
                                         cells("register", registers, 3))),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().dpccProfiles, nullptr);
  EXPECT_EQ(store().dpccProfiles->ISP_DPCC_MODE, 5u);
  EXPECT_EQ(store().dpccProfiles->ISP_DPCC_RND_OFFS, 4294967295u);
  EXPECT_NE(console().find("unknown DPCC register (ISP_DPCC_BOGUS)"), std::string::npos);

  // quirk: "struct" matches no type, so the register list fails the cell
  EXPECT_EQ(read(profileCell("DPCC", chr("name", "dpcc") +
                                         "<register type=\"struct\" size=\"[1 1]\">" +
                                         registerCell("ISP_DPCC_MODE", "1") + "</register>")),
            CalibDbReadResult::EntryFailed);
  // A register with an unknown name is passed over, but a register list that does not match fails
  // the cell and with it the reading.
  EXPECT_NE(console().find("parse error in DPCC section (unknow tag: register)"
                           "parse error in DPCC section (unknow tag: DPCC)"),
            std::string::npos);
}

TEST_F(CalibReaderTest, DenoiseValuesWithoutConditionAreReadWhateverTheirType) {
  EXPECT_EQ(read(profileCell("DPF", chr("name", "dpf") + chr("resolution", "640x480") +
                                        "<nll_coeff_n>[1 2 3]</nll_coeff_n>"
                                        "<SigmaGreen type=\"char\">[4]</SigmaGreen>"
                                        "<NlGains>[1.5 2.5]</NlGains>")),
            CalibDbReadResult::Ok);
  ASSERT_NE(store().dpfProfiles, nullptr);
  // With no size attribute the text alone decides how much is filled: three numbers set elements 0
  // to 2 and element 3 stays 0.
  EXPECT_EQ(store().dpfProfiles->nll_coeff_n[2], 3);
  EXPECT_EQ(store().dpfProfiles->nll_coeff_n[3], 0);
  EXPECT_EQ(store().dpfProfiles->SigmaGreen, 4);
  EXPECT_EQ(store().dpfProfiles->NlGains[1], 2.5f);
}

TEST_F(CalibReaderTest, FilesAreReadFromDiskAndAMissingOneIsUnreadable) {
  EXPECT_EQ(CalibDb::LoadCalibDb("/nonexistent/calib.xml"), CalibDbReadResult::Unreadable);
  EXPECT_NE(diagnostics().find("/nonexistent/calib.xml:0: Error: Not a calibration data file "
                               "(cannot open the file"),
            std::string::npos);
  EXPECT_EQ(CalibDb::LoadCalibDb(PIPELINE_SOURCE_DIR), CalibDbReadResult::Unreadable);
  // The handle is set even after a failed load, so a caller has to go by the result and not by a
  // null check.
  EXPECT_NE(calibDbHandle, nullptr);
}

}  // namespace
