// Calibration XML reader on malformed files: one row per defence. Each row gives the text, the
// result, a console text and a diagnostic line it must produce, and what the store keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calib_test_support.h"

namespace {

// Feeds one faulty or unusual XML text per test to the calibration reader and compares four
// outcomes: the result code, the console text, the diagnostic lines and the records left in the
// store. The rows of kCases are built by small string helpers that wrap a fragment in the elements
// around it, so a row shows little more than the part under test. One parameterised body runs each
// row through the fixture's read() and then hands the store to the row's own check. A separate
// test reads twice to see that the second store replaces the first.
struct MalformedCase {
  // Becomes the last part of the test's name in gtest, so it must be unique in the table and made
  // of letters and digits.
  const char* name;
  std::string xml;
  CalibDbReadResult result;
  std::string console;      // must appear on the console ("" = nothing beyond the trace)
  // An empty text here demands more than an empty console text: there must be no diagnostic line
  // at all.
  std::string diagnostic;   // must appear among the diagnostic lines
  // Called for every row, so it must hold a function; an empty std::function would throw
  // std::bad_function_call.
  std::function<void(const CalibDbStore&)> check;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MalformedCase. A failure then shows the row's name instead of a dump of the object's bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

std::string sensor(const std::string& content) {
  return "<matfile>\n<sensor>\n" + content + "\n</sensor>\n</matfile>";
}
std::string header(const std::string& content) {
  return "<matfile>\n<header>\n" + content + "\n</header>\n</matfile>";
}
// Width and height are the same whatever the name, so the resolutions of a row differ by name and
// by the id element given in extra. With extra empty the record counts as id 0, which is why two
// such cells clash in ResolutionsWithoutId.
std::string resolution(const char* name, const std::string& extra) {
  return "<cell>" + chr("name", name) + dbl("width", "[640]") + dbl("height", "[480]") + extra +
         "</cell>";
}
// count is the number of cells the list declares and is not derived from content: a row with two
// cells has to pass 2.
std::string resolutions(const std::string& content, int count = 1) {
  return cells("resolution", content, count);
}
// The cell starts with a valid name, so what a row adds decides the outcome. LongProfileName adds
// a second name element, and the later one is what the store shows.
std::string ccProfile(const std::string& content) {
  return sensor(cells("CC", "<cell>" + chr("name", "cc") + content + "</cell>"));
}
// Name and resolution are valid, so the outcome rests on the arrays. They keep the row's order,
// which lets LeaderGivenAfterItsPair put afMaxDist2 ahead of afRg2.
std::string globals(const std::string& arrays) {
  return sensor("<AWB>" + cells("globals", "<cell>" + chr("name", "G") +
                                               chr("resolution", "640x480") + arrays + "</cell>") +
                "</AWB>");
}
// before goes ahead of the sensor element, which lets the aLSC rows supply a header with the
// resolutions their cells refer to.
std::string illuminationWith(const std::string& content, const std::string& before = "") {
  return "<matfile>\n" + before + "<sensor>\n<AWB>" +
         cells("illumination", "<cell>" + chr("name", "A") + content + "</cell>") +
         "</AWB>\n</sensor>\n</matfile>";
}
// A bare header element without the root, because illuminationWith() sets it inside its own. It
// makes 640x480 known to the aLSC cells, while 800x600 stays unknown.
std::string twoResolutions() {
  return "<header>" +
         resolutions(resolution("640x480", "<id>1</id>") + resolution("1920x1080", "<id>2</id>"),
                     2) +
         "</header>";
}
// The value sits two cell lists deep. A text that is no decimal, such as "x1", fails the register
// cell and with it the whole profile, so the row finds dpccProfiles null.
std::string dpccValue(const char* value) {
  return sensor(cells("DPCC", "<cell>" + chr("name", "d") + chr("resolution", "640x480") +
                                  cells("register", "<cell>" + chr("name", "ISP_DPCC_MODE") +
                                                        chr("value", value) + "</cell>") +
                                  "</cell>"));
}

// For rows where the result and the messages are the whole expectation.
const auto kNothing = [](const CalibDbStore&) {};

const CalibDbAwbIllumination& onlyIllumination(const CalibDbStore& s) {
  // EXPECT rather than ASSERT, because gtest's ASSERT macros compile only in functions that return
  // void.
  EXPECT_EQ(listLength(s.illuminations), 1);
  return *s.illuminations;
}

// The fields are positional, in the order of MalformedCase. The result shows how serious a fault
// is: EntryFailed comes with a console message, while a value that is cut, skipped or zeroed
// leaves Ok and an empty console text, with a diagnostic line to tell of it. A failed entry does
// not undo the ones before it: OpenListInResolution still finds its first resolution stored.
const MalformedCase kCases[] = {
    // Documents that are no calibration file: the message, the tinyxml2 error, no records.
    {"NotWellFormed", "<matfile>\n<header>\n</matfile>", CalibDbReadResult::NotCalibrationFile,
     "Error: Not a calibration data file",
     "Error: Not a calibration data file (Error=XML_ERROR_MISMATCHED_ELEMENT", kNothing},
    {"EmptyFile", "", CalibDbReadResult::NotCalibrationFile, "Error: Not a calibration data file",
     "mem.xml:0: Error: Not a calibration data file (the file is empty)", kNothing},
    {"NoRootElement", "<?xml version=\"1.0\"?>\n<!-- nothing else -->",
     CalibDbReadResult::NotCalibrationFile, "Error: Not a calibration data file",
     "Error: Not a calibration data file (", kNothing},
    {"BinaryBytes", std::string("\x00\x01\xff<matfile/>", 13), CalibDbReadResult::NotCalibrationFile,
     "Error: Not a calibration data file", "Error: Not a calibration data file (", kNothing},

    // Number lists without "]" fail their element instead of walking past the text.
    {"OpenListInResolution",
     header(resolutions(resolution("640x480", "") + "\n<cell>" + chr("name", "1920x1080") +
                            dbl("width", "[12") + "</cell>",
                        2)),
     CalibDbReadResult::EntryFailed, "unknown tag: width",
     "mem.xml:4: \"width\" array not closed: \"[12\"",
     [](const CalibDbStore& s) { EXPECT_EQ(listLength(s.resolutions), 1); }},
    {"OpenListInMatrix", ccProfile(dbl("saturation", "[1]") + dbl("ccMatrix", "[1 2 3", "[3 3]")),
     CalibDbReadResult::EntryFailed, "parse error in CC section (unknow tag: ccMatrix)",
     "\"ccMatrix\" array not closed: \"[1 2 3\"",
     [](const CalibDbStore& s) { EXPECT_EQ(s.ccProfiles, nullptr); }},

    // Names never write past their place.
    {"LongNameInList",
     illuminationWith("<aCC>" + chr("CC_PROFILE_LIST", std::string(30, 'x') + " b_74") +
                      "</aCC>"),
     CalibDbReadResult::Ok, "", "a name longer than 20 characters was cut",
     [](const CalibDbStore& s) {
       const auto& ill = onlyIllumination(s);
       // Both names count: the long one is cut, not dropped, and the one after it is still read
       // whole.
       EXPECT_EQ(ill.ccProfileCount, 2);
       // Of 30 letters the first 20 stay, in upper case. The comparison as std::string also shows
       // that the text ends right there.
       EXPECT_EQ(std::string(ill.CC_PROFILE_LIST[0]), std::string(20, 'X'));
       EXPECT_STREQ(ill.CC_PROFILE_LIST[1], "B_74");
     }},
    // tinyxml2 drops white space alone between tags; CDATA keeps it as the text
    {"BlankNameList",
     illuminationWith("<aCC><CC_PROFILE_LIST type=\"char\" size=\"[1 3]\"><![CDATA[   ]]>"
                      "</CC_PROFILE_LIST></aCC>"),
     CalibDbReadResult::Ok, "", "",
     [](const CalibDbStore& s) { EXPECT_EQ(onlyIllumination(s).ccProfileCount, 0); }},
    {"LongProfileName", ccProfile(chr("name", std::string(26, 'p')) + dbl("saturation", "[1]")),
     CalibDbReadResult::Ok, "", "\"name\" cut to 20 characters",
     [](const CalibDbStore& s) {
       // ASSERT, since the next line follows the pointer and a null would end the whole test
       // program.
       ASSERT_NE(s.ccProfiles, nullptr);
       EXPECT_EQ(std::string(s.ccProfiles->name), std::string(20, 'P'));
     }},

    // Decimals that are none fail the cell instead of ending the process.
    {"IdNotDecimal", header(resolutions(resolution("640x480", "<id>abc</id>"))),
     CalibDbReadResult::EntryFailed, "unknown tag: id",
     "\"id\": \"abc\" is not a 32-bit decimal (invalid stoul argument)",
     [](const CalibDbStore& s) { EXPECT_EQ(s.resolutions, nullptr); }},
    {"IdOutOfRange", header(resolutions(resolution("640x480", "<id>4294967296</id>"))),
     CalibDbReadResult::EntryFailed, "unknown tag: id", "(stoul argument out of range)",
     kNothing},
    {"DpccValueNotDecimal", dpccValue("x1"), CalibDbReadResult::EntryFailed,
     "parse error in DPCC register section (unknow tag: value)", "(invalid stoul argument)",
     [](const CalibDbStore& s) { EXPECT_EQ(s.dpccProfiles, nullptr); }},

    // A size beyond the 16-bit counts fails the element.
    {"SizeTooLarge", ccProfile(dbl("saturation", "[1]") + dbl("ccMatrix", "[1]", "[256 256]")),
     CalibDbReadResult::EntryFailed, "parse error in CC section (unknow tag: ccMatrix)",
     "\"ccMatrix\": \"size\" holds more than 65535 values", kNothing},
    {"SizeTooLargeForACellList",
     header(cells("resolution", resolution("640x480", "<id>1</id>"), 70000)),
     CalibDbReadResult::Ok, "", "list \"resolution\" not read: \"size\" holds more than 65535",
     [](const CalibDbStore& s) { EXPECT_EQ(s.resolutions, nullptr); }},

    // Paired arrays must hold their leader's count.
    {"MaxDistShorterThanRg",
     globals(dbl("afRg1", "[1 2 3 4 5]", "[1 5]") + "\n" + dbl("afMaxDist1", "[1 2 3]", "[1 3]")),
     CalibDbReadResult::EntryFailed, "parse error in AWB section (unknow tag: afMaxDist1)",
     "mem.xml:4: \"afMaxDist1\" holds 3 values, \"afRg1\" 5",
     [](const CalibDbStore& s) { EXPECT_EQ(s.awbGlobals, nullptr); }},
    {"MaxDistMissing", globals(dbl("afRg1", "[1 2]", "[1 2]")), CalibDbReadResult::EntryFailed,
     "parse error in AWB section (unknow tag: afMaxDist1)", "\"afMaxDist1\" holds 0 values",
     kNothing},
    {"RegionArrayShorterThanFade",
     globals(dbl("afFade2", "[1 2]", "[1 2]") + dbl("afCbMinRegionMax", "[1 2]", "[1 2]") +
             dbl("afCrMinRegionMax", "[1 2]", "[1 2]") +
             dbl("afMaxCSumRegionMax", "[1 2]", "[1 2]") +
             dbl("afCbMinRegionMin", "[1 2]", "[1 2]") + dbl("afCrMinRegionMin", "[1]") +
             dbl("afMaxCSumRegionMin", "[1 2]", "[1 2]")),
     CalibDbReadResult::EntryFailed, "parse error in AWB section (unknow tag: afCrMinRegionMin)",
     "\"afCrMinRegionMin\" holds 1 values, \"afFade2\" 2", kNothing},
    {"LeaderGivenAfterItsPair",
     globals(dbl("afMaxDist2", "[1 2]", "[1 2]") + dbl("afRg2", "[1 2 3]", "[1 3]")),
     CalibDbReadResult::EntryFailed, "parse error in AWB section (unknow tag: afMaxDist2)",
     "\"afMaxDist2\" holds 2 values, \"afRg2\" 3", kNothing},
    {"SatShorterThanGains",
     illuminationWith("<sat_CT>" + dbl("gains", "[1 2 4]", "[1 3]") + dbl("sat", "[9 8]", "[1 2]") +
                      "</sat_CT>"),
     CalibDbReadResult::EntryFailed,
     "parse error in AWB saturation curve section (unknow tag: sat)",
     "\"sat\" holds 2 values, \"gains\" 3",
     [](const CalibDbStore& s) { EXPECT_EQ(s.illuminations, nullptr); }},
    {"VigMissing", illuminationWith("<vig_CT>" + dbl("gains", "[1 8]", "[1 2]") + "</vig_CT>"),
     CalibDbReadResult::EntryFailed,
     "parse error in AWB vignetting curve section (unknow tag: vig)",
     "\"vig\" holds 0 values, \"gains\" 2", kNothing},
    {"CurvesThatFit",
     illuminationWith("<sat_CT>" + dbl("sat", "[9 8 7]", "[1 3]") + dbl("gains", "[1 2]", "[1 2]") +
                      "</sat_CT>"),
     CalibDbReadResult::Ok, "", "",
     [](const CalibDbStore& s) {
       const auto& ill = onlyIllumination(s);
       // The count follows gains, the leader, although sat comes first in the text: sat has 3
       // values and gains 2, so 2 points count and the third sat value is surplus. More values
       // than the leader are accepted; fewer fail, as in SatShorterThanGains.
       EXPECT_EQ(ill.satCount, 2);
       // Index 1 is the last point in use: 8 from "[9 8 7]", paired with the gain 2 from "[1 2]".
       EXPECT_EQ(ill.sat[1], 8.0f);
       EXPECT_EQ(ill.satGains[1], 2.0f);
     }},

    // aLSC cells without a place in the four-row tables are skipped.
    {"AlscWithoutList",
     illuminationWith(cells("aLSC", "<cell><resolution>640x480</resolution></cell>"),
                      twoResolutions()),
     CalibDbReadResult::Ok, "", "aLSC cell skipped: no \"LSC_PROFILE_LIST\"",
     [](const CalibDbStore& s) { EXPECT_EQ(onlyIllumination(s).alscCount, 0); }},
    {"AlscUnknownResolution",
     illuminationWith(cells("aLSC",
                            "<cell><LSC_PROFILE_LIST>X_1 Y_2</LSC_PROFILE_LIST>"
                            "<resolution>800x600</resolution></cell>"
                            "<cell><LSC_PROFILE_LIST>A_1 A_2</LSC_PROFILE_LIST>"
                            "<resolution>640x480</resolution></cell>",
                            2),
                      twoResolutions()),
     CalibDbReadResult::Ok, "", "aLSC cell skipped: its resolution is not in the store",
     [](const CalibDbStore& s) {
       const auto& ill = onlyIllumination(s);
       // The 800x600 cell adds nothing to the count, and row 0 holds the two names of the 640x480
       // cell, not X_1 and Y_2.
       EXPECT_EQ(ill.alscCount, 1);
       EXPECT_EQ(ill.lscProfileCount[0], 2);
       EXPECT_STREQ(ill.LSC_PROFILE_LIST[0][1], "A_2");
     }},
    {"AlscFifthResolution",
     illuminationWith(cells("aLSC",
                            "<cell><LSC_PROFILE_LIST>X_1 Y_2</LSC_PROFILE_LIST>"
                            "<resolution>r5</resolution></cell>"),
                      "<header>" +
                          resolutions(resolution("r1", "<id>1</id>") +
                                          resolution("r2", "<id>2</id>") +
                                          resolution("r3", "<id>3</id>") +
                                          resolution("r4", "<id>4</id>") +
                                          resolution("r5", "<id>5</id>"),
                                      5) +
                          "</header>"),
     CalibDbReadResult::Ok, "", "aLSC cell skipped: its resolution is number 5, past the fourth",
     [](const CalibDbStore& s) {
       // All five resolutions are stored; the limit of four concerns the aLSC tables, and r5 is
       // the fifth in the header.
       EXPECT_EQ(listLength(s.resolutions), 5);
       EXPECT_EQ(onlyIllumination(s).alscCount, 0);
     }},

    // A childless "AFPS" is skipped.
    {"ChildlessAfps", "<matfile><system><AFPS/><AFPS>" + chr("aFpsDefault", "on") +
                          "</AFPS></system></matfile>",
     CalibDbReadResult::Ok, "", "\"AFPS\" without a child element: skipped",
     [](const CalibDbStore& s) { EXPECT_EQ(s.afpsDefault, 1u); }},

    // Store rejections are warned with record and reason.
    {"DuplicateCcProfile",
     sensor(cells("CC",
                  "<cell>" + chr("name", "d65") + dbl("saturation", "[100]") + "</cell><cell>" +
                      chr("name", "D65") + dbl("saturation", "[74]") + "</cell>",
                  2)),
     CalibDbReadResult::Ok, "", "colour-correction profile \"D65\" not stored: duplicate name (13)",
     [](const CalibDbStore& s) {
       // The store takes "d65" and "D65" for one name.
       ASSERT_EQ(listLength(s.ccProfiles), 1);
       // The first record stays: 100 is its saturation, where the rejected one had 74.
       EXPECT_EQ(s.ccProfiles->saturation, 100.0f);
     }},
    {"DuplicateEcmProfile",
     sensor("<AEC>" +
            cells("ECM",
                  "<cell>" + chr("name", "p") + "</cell><cell>" + chr("name", "P") + "</cell>", 2) +
            "</AEC>"),
     CalibDbReadResult::Ok, "",
     "exposure-priority profile \"P\" not stored: duplicate name (10)", kNothing},
    {"ResolutionsWithoutId",
     header(resolutions(resolution("640x480", "") + resolution("1920x1080", ""), 2)),
     CalibDbReadResult::Ok, "", "resolution \"1920x1080\" not stored: duplicate id 0 (13)",
     [](const CalibDbStore& s) { EXPECT_EQ(listLength(s.resolutions), 1); }},

    // Readings: comments are no children and no cells; a missing attribute or text fails the
    // element's condition.
    {"CommentsBetweenCells",
     header(resolutions("<!-- first -->" + resolution("640x480", "<id>1</id>") +
                            "<!-- second -->" + resolution("1920x1080", "<id>2</id>"),
                        2)),
     CalibDbReadResult::Ok, "", "",
     [](const CalibDbStore& s) { EXPECT_EQ(listLength(s.resolutions), 2); }},
    {"MissingType", ccProfile("<saturation size=\"[1 1]\">[1]</saturation>"),
     CalibDbReadResult::EntryFailed, "parse error in CC section (unknow tag: saturation)",
     "\"saturation\": no \"type\" attribute", kNothing},
    {"MissingSize", ccProfile("<saturation type=\"double\">[1]</saturation>"),
     CalibDbReadResult::EntryFailed, "parse error in CC section (unknow tag: saturation)",
     "\"saturation\": no \"size\" attribute", kNothing},
    {"MissingText", ccProfile("<wb type=\"double\" size=\"[1 4]\"/>"),
     CalibDbReadResult::EntryFailed, "parse error in CC section (unknow tag: wb)",
     "\"wb\" has no text", kNothing},
    {"ValueThatDoesNotScan", ccProfile(dbl("saturation", "[1]") + dbl("wb", "[5] ", "[1 4]")),
     CalibDbReadResult::Ok, "", "\"wb\": a value of \"[5] \" does not scan; all 4 places set to 0",
     [](const CalibDbStore& s) {
       ASSERT_NE(s.ccProfiles, nullptr);
       // Even the place that the 5 could have filled reads 0: a value that does not scan clears
       // the array instead of leaving it half set.
       EXPECT_EQ(s.ccProfiles->wb[0], 0.0f);
     }},
    {"SingleCharacterLastName",
     illuminationWith("<aCC>" + chr("CC_PROFILE_LIST", "AB C") + "</aCC>"), CalibDbReadResult::Ok,
     "", "the last name has one character and is not read",
     [](const CalibDbStore& s) { EXPECT_EQ(onlyIllumination(s).ccProfileCount, 1); }},
    {"BlanksBeforeBracket", ccProfile(dbl("saturation", " [1]")), CalibDbReadResult::Ok, "",
     "\"saturation\" does not begin with \"[\": nothing stored", kNothing},
};

// CalibReaderTest brings read(), console(), diagnostics() and store(), and WithParamInterface adds
// GetParam() to them.
class MalformedFileTest : public CalibReaderTest,
                          public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFileTest, GivesItsMessageAndKeepsWhatWasRead) {
  const MalformedCase& c = GetParam();
  // The read has to come first: the console, the diagnostics and the store are all judged by what
  // this one call left.
  EXPECT_EQ(read(c.xml), c.result);
  if (c.console.empty()) {
    EXPECT_EQ(console().find("error"), std::string::npos) << console();
    // "unknow" catches both spellings the messages use, "unknow tag" and "unknown tag".
    EXPECT_EQ(console().find("unknow"), std::string::npos) << console();
  } else {
    // A substring is enough, so a row can leave out the text around it.
    EXPECT_NE(console().find(c.console), std::string::npos) << console();
  }
  if (c.diagnostic.empty()) {
    EXPECT_EQ(diagnostics(), "");
  } else {
    EXPECT_NE(diagnostics().find(c.diagnostic), std::string::npos) << diagnostics();
  }
  // Every diagnostic line names the source and a line.
  std::istringstream lines(diagnostics());
  // rfind from position 0 can match only at the front, which makes this a prefix test. Without
  // diagnostics the loop does not run.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("mem.xml:", 0), 0u);
  // A store must exist even after a document refused with NotCalibrationFile. ASSERT leaves the
  // test here, so no row's check runs without one.
  ASSERT_NE(calibDbHandle, nullptr);
  c.check(store());
}

// The lambda makes the row's name the suffix, as in
// Files/MalformedFileTest.GivesItsMessageAndKeepsWhatWasRead/EmptyFile, so a filter can pick one
// row; by default gtest would use the row's index.
INSTANTIATE_TEST_SUITE_P(Files, MalformedFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibReaderTest, ASecondReadReplacesTheFirstStore) {
  ASSERT_EQ(read(sensor(cells("CC", "<cell>" + chr("name", "a") + dbl("saturation", "[1]") +
                                        "</cell>"))),
            CalibDbReadResult::Ok);
  // Without this, the last check could pass merely because the first read had stored nothing.
  ASSERT_NE(store().ccProfiles, nullptr);
  // A root with nothing in it is still accepted as a calibration file, so the read gives Ok and
  // adds no records. A profile found afterwards could only be left over from the first read.
  ASSERT_EQ(read("<matfile/>"), CalibDbReadResult::Ok);
  EXPECT_EQ(store().ccProfiles, nullptr);  // and the first store is freed (ASan checks)
}

}  // namespace
