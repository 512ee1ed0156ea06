// Parameters: INI loading, name normalisation, section merging, typed getters
// and environment expansion.
#include "vpp_core/parameters.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using vpp_test::header;
using vpp_test::LoggingTest;
using vpp_test::writeFile;

// Exercises the process-wide Parameters store and compares returned values, and in many tests the
// exact log text, with fixed expectations. The store has a current section: addSection and
// selectSection choose it, and setValue and the getters then work on it, so a test's result
// depends on which of these calls came last. The fixture sets up the environment variables and a
// ready section named `values`; tests that load text call clear() first and select a section
// before reading. Typed getters return whether the text was valid and deliver the number through a
// reference, while the `Or` and getString forms take a fallback.
class ParametersTest : public LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        setenv("VPP_TEST_ROOT", "/data/run", 1);
        // The value is itself a reference, so an expansion that scanned its own output again would
        // give /data/run instead of the literal $VPP_TEST_ROOT.
        setenv("VPP_TEST_DOLLAR", "$VPP_TEST_ROOT", 1);
        unsetenv("VPP_TEST_UNSET");
        // Adding a section also makes it current, which is why the tests below can call setValue
        // without selecting anything.
        Parameters::addSection("values");
    }

    // Builds one complete log line, line end included. The tests compare the whole log with such
    // lines, so an extra, missing or reordered message fails them.
    std::string errorLine(const std::string& text) { return header("Parameters", "ERROR") + text + "\n"; }
};

// Blanks and underscores vanish wherever they stand, at the ends as well as inside, and letters
// become lower case. Sections and keys are matched in this form, so `HDR_0` and `hdr0` are the
// same section, while a tab or a hyphen still tells two names apart.
TEST_F(ParametersTest, NormalizeName) {
    EXPECT_EQ(Parameters::normalizeName("Dump_Case Enable"), "dumpcaseenable");
    EXPECT_EQ(Parameters::normalizeName(" isp_lsc_ctrl  "), "isplscctrl");
    EXPECT_EQ(Parameters::normalizeName("A\tB-C"), "a\tb-c") << "only blanks and underscores go";
}

// The prefix picks the base: 0x is hexadecimal and a leading 0 octal, so 010 is 8 and 08 is
// invalid because 8 is no octal digit. Out-of-range numbers go two ways. Text starting with 0x
// keeps its low 32 bits, so 0x1FFFFFFFF becomes 0xFFFFFFFF, which is -1; decimal text is clamped,
// so 4294967295 becomes INT_MAX. Blanks around the number are accepted, any other text after it is
// not.
TEST_F(ParametersTest, GetIntTable) {
    const struct {
        const char* value;
        bool valid;
        int expected;
    } rows[] = {
        {"0x10", true, 16},
        {"010", true, 8},
        {"-0x10", true, -16},
        {"0xFFFFFFFF", true, -1},
        {"0x80000000", true, INT_MIN},
        {"0x1FFFFFFFF", true, -1},  // the low 32 bits of a longer hexadecimal number
        {" 0xFFFFFFFF", true, INT_MAX},  // quirk kept: a blank before 0x takes the clamped path
        {"4294967295", true, INT_MAX},
        {"-4294967295", true, INT_MIN},
        {"12 ; remark", false, 0},  // no comments after a value
        {"1 2", false, 0},
        {"42 \t", true, 42},
        {"  42", true, 42},
        {"", true, 0},
        {"08", false, 0},
        {"12abc", false, 0},
        {"abc", false, 0},
    };
    for (const auto& row : rows) {
        Parameters::setValue("n", row.value);
        // No row expects 77, so the comparison below proves that getInt writes its result even
        // when it fails: a present but invalid value sets 0.
        int value = 77;
        EXPECT_EQ(Parameters::getInt("n", value), row.valid) << "'" << row.value << "'";
        EXPECT_EQ(value, row.expected) << "'" << row.value << "'";
        // The fallback replaces invalid text only. An empty value counts as a valid 0, so that row
        // gives 0 and not 5.
        EXPECT_EQ(Parameters::getIntOr("n", 5), row.valid ? row.expected : 5) << "'" << row.value << "'";
    }
}

// Follows the integer rules: trailing blanks pass, further text makes the value invalid and sets
// 0, and an empty value is a valid 0. Exact comparison is fine here because 1.5, 2.5 and -2000
// have exact binary representations.
TEST_F(ParametersTest, GetDoubleTable) {
    const struct {
        const char* value;
        bool valid;
        double expected;
    } rows[] = {
        {"1.5", true, 1.5}, {"-2e3", true, -2000.0}, {"2.5 ; remark", false, 0.0}, {"1.8 2.2", false, 0.0}, {"2.5  ", true, 2.5},
        {"", true, 0.0},    {"1.5x", false, 0.0},    {"abc", false, 0.0},
    };
    for (const auto& row : rows) {
        Parameters::setValue("d", row.value);
        double value = 9.0;
        EXPECT_EQ(Parameters::getDouble("d", value), row.valid) << "'" << row.value << "'";
        EXPECT_EQ(value, row.expected) << "'" << row.value << "'";
    }
}

// The accepted words are matched by case, so `True` and `YES` are invalid. An empty value is
// invalid too, unlike for the integer and floating-point getters, which read it as 0.
TEST_F(ParametersTest, GetBoolTable) {
    const struct {
        const char* value;
        bool valid;
        bool expected;
    } rows[] = {
        {"1", true, true},     {"true", true, true},   {"y", true, true},   {"yes", true, true},
        {"on", true, true},    {"0", true, false},     {"false", true, false}, {"n", true, false},
        {"no", true, false},   {"off", true, false},   {"True", false, false}, {"YES", false, false},
        {"", false, false},    {"2", false, false},
    };
    for (const auto& row : rows) {
        Parameters::setValue("b", row.value);
        // Starting from the opposite of the expected result shows that getBool assigns in each
        // row, including the false it stores for invalid text.
        bool value = !row.expected;
        EXPECT_EQ(Parameters::getBool("b", value), row.valid) << "'" << row.value << "'";
        EXPECT_EQ(value, row.expected) << "'" << row.value << "'";
    }
}

TEST_F(ParametersTest, MissingKeysLeaveValuesAloneWithoutMessage) {
    int i = 3;
    double d = 4.5;
    bool b = true;
    std::string s = "old";
    EXPECT_FALSE(Parameters::getInt("missing", i));
    EXPECT_FALSE(Parameters::getDouble("missing", d));
    EXPECT_FALSE(Parameters::getBool("missing", b));
    EXPECT_FALSE(Parameters::getValue("missing", s));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(d, 4.5);
    EXPECT_TRUE(b);
    // getValue differs from the typed getters here: for a missing key it empties the string, so a
    // caller cannot preload a default. getString with a fallback serves that purpose.
    EXPECT_EQ(s, "");
    EXPECT_EQ(Parameters::getString("missing", "fallback"), "fallback");
    Parameters::setValue("present", "");
    EXPECT_EQ(Parameters::getString("present", "fallback"), "") << "a present empty value is returned";
    EXPECT_EQ(logText(), "");
}

// The key is stored as `dump_case_enable` but asked for as `Dump Case Enable`, and the message
// must repeat the caller's spelling, not the stored or normalised one. The messages appear in the
// order of the getter calls.
TEST_F(ParametersTest, InvalidValuesAreReportedWithTheKeyAsAsked) {
    Parameters::setValue("dump_case_enable", "12abc");
    Parameters::setValue("flag", "True");
    Parameters::setValue("gain", "x1");
    int i = 0;
    bool b = false;
    double d = 0;
    Parameters::getInt("Dump Case Enable", i);
    Parameters::getBool("flag", b);
    Parameters::getDouble("gain", d);
    EXPECT_EQ(logText(), errorLine("key `Dump Case Enable' has value `12abc' (integer value expected)") +
                             errorLine("key `flag' has value `True' (boolean value expected)") +
                             errorLine("key `gain' has value `x1' (floating-point value expected)"));
    EXPECT_EQ(logLineCounts[LOG_ERROR], 3);
}

// Selecting an unknown section leaves no section current; it does not fall back to `values`. The
// log is checked between the two lookups because getValue stays silent in this state while hasKey
// reports an error.
TEST_F(ParametersTest, NoCurrentSection) {
    Parameters::selectSection("absent");
    std::string value = "x";
    EXPECT_FALSE(Parameters::getValue("key", value));
    EXPECT_EQ(logText(), "") << "lookups find nothing, silently";
    EXPECT_FALSE(Parameters::hasKey("Some_Key"));
    EXPECT_EQ(logText(), errorLine("no section set while trying to access key `Some_Key'"));
}

// A name without braces ends at the first character that cannot belong to it, such as the slash or
// the dot. `$$` gives one literal dollar sign, and the text after it is not taken as a reference.
// An unset variable expands to nothing. An unclosed `${` stops the expansion for the rest of the
// text, so even the well-formed reference after it stays as written.
TEST_F(ParametersTest, EnvironmentExpansion) {
    const struct {
        const char* text;
        const char* expected;
    } rows[] = {
        {"$VPP_TEST_ROOT/x", "/data/run/x"},
        {"${VPP_TEST_ROOT}/x", "/data/run/x"},
        {"$VPP_TEST_ROOT.bmp", "/data/run.bmp"},
        {"a$$b", "a$b"},
        {"$$VPP_TEST_ROOT", "$VPP_TEST_ROOT"},
        {"${VPP_TEST_UNSET}x", "x"},
        {"a$-b", "a"},  // the first character belongs to the name whatever it is
        {"cost$", "cost$"},
        {"${VPP_TEST_ROOT", "${VPP_TEST_ROOT"},
        {"pre ${VPP_TEST_ROOT $VPP_TEST_ROOT", "pre ${VPP_TEST_ROOT $VPP_TEST_ROOT"},
        {"$VPP_TEST_DOLLAR", "$VPP_TEST_ROOT"},  // inserted values are not expanded again
        {"no references", "no references"},
    };
    for (const auto& row : rows) {
        // expandEnvironment rewrites its argument in place, so each row needs its own modifiable
        // copy.
        std::string text = row.text;
        Parameters::expandEnvironment(text);
        EXPECT_EQ(text, row.expected) << row.text;
    }
}

// Expansion happens when the value is stored, and the getter returns the expanded text. All three
// spellings normalise to `outdir`, so the second call overwrites the first one's entry and the
// third spelling reads it.
TEST_F(ParametersTest, SetValueExpandsOnceAndReplaces) {
    Parameters::setValue("Out_Dir", "$VPP_TEST_ROOT/a");
    Parameters::setValue("out dir", "${VPP_TEST_ROOT}/b");
    EXPECT_EQ(Parameters::getString("OUTDIR"), "/data/run/b");
}

TEST_F(ParametersTest, LoadsFixtureWithMergedSectionsAndKeys) {
    // Removes the fixture's `values` section, so what is found below comes from the loaded text
    // alone.
    Parameters::clear();
    const std::string path = std::string(PIPELINE_TEST_DATA) + "/vpp_core/sections.ini";
    ASSERT_EQ(Parameters::loadText(vpp_test::readFile(path), path), Parameters::LoadOutcome::kLoaded);
    EXPECT_EQ(logText(), "");

    EXPECT_TRUE(Parameters::hasSection("HDR_0"));
    Parameters::selectSection("hdr0");
    EXPECT_EQ(Parameters::getString("filename"), "a.raw");
    // Sections whose names normalise alike are merged, and for a key present in several of them
    // the spelling that sorts last wins. Upper-case letters sort before lower-case ones, so
    // [hdr_0] overrides [HDR0]. Respelling a header or key in the test data can therefore change
    // which value wins.
    EXPECT_EQ(Parameters::getIntOr("BIT", 0), 12) << "[hdr_0] sorts after [HDR0]";
    EXPECT_EQ(Parameters::getIntOr("width", 0), 640);

    Parameters::selectSection("READ");
    for (const char* spelling : {"dump case enable", "dumpcaseenable", "DUMP_CASE_ENABLE"})
        EXPECT_EQ(Parameters::getIntOr(spelling, 0), 1) << spelling;
    EXPECT_EQ(Parameters::getIntOr("remark", 7), 7) << "a number followed by more text is no number";
    EXPECT_EQ(Parameters::getString("remark"), "12 ; remark");
    EXPECT_EQ(Parameters::getString("outputname"), "/data/run/out");
    EXPECT_EQ(Parameters::getString("dup"), "third") << "[read] sorts after [Read]";
    EXPECT_TRUE(Parameters::hasKey("empty"));
    EXPECT_EQ(Parameters::getIntOr("empty", 7), 0) << "an empty integer value reads as 0";
    // Distinguishes a key written without a value from one that is absent: both have no text, but
    // only the former gives true.
    EXPECT_TRUE(Parameters::hasEmptyValue("empty"));
    EXPECT_FALSE(Parameters::hasEmptyValue("remark"));
    EXPECT_FALSE(Parameters::hasEmptyValue("no such key"));

    Parameters::selectSection("case");
    EXPECT_EQ(Parameters::getIntOr("level", 0), 2) << "'level' sorts after 'Level'";
}

TEST_F(ParametersTest, ByteOrderMarkKeepsTheFirstSection) {
    Parameters::clear();
    // The bytes EF BB BF are the UTF-8 byte order mark. If they were taken as part of the first
    // line, it would no longer begin with '[' and the section would be lost. In the literal, the
    // '[' also ends the last hex escape; a hexadecimal digit in that place would be read as part
    // of it.
    ASSERT_EQ(Parameters::loadText("\xEF\xBB\xBF[first]\nkey = 1\n[second]\nkey = 2\n", "bom.ini"),
              Parameters::LoadOutcome::kLoaded);
    ASSERT_TRUE(Parameters::hasSection("first"));
    Parameters::selectSection("first");
    EXPECT_EQ(Parameters::getIntOr("key", 0), 1);
}

// A name ending in ".xml" is a configuration of another build: refused, the store as it
// was; a name without the dot is read as INI.
TEST_F(ParametersTest, XmlNamesAreRefused) {
    Parameters::clear();
    // The ending is compared without regard to case, and the name alone decides: the text itself
    // is valid INI, yet it is refused and adds no section.
    EXPECT_EQ(Parameters::loadText("[a]\nk = 1\n", "cfg.XML"), Parameters::LoadOutcome::kRefused);
    EXPECT_FALSE(Parameters::hasSection("a"));
    EXPECT_EQ(logText(), errorLine("XML configuration not supported with this vpp-build"));

    EXPECT_EQ(Parameters::loadText("[b]\nk = 1\n", "xml"), Parameters::LoadOutcome::kLoaded)
        << "a name without a dot is read as INI";
    EXPECT_TRUE(Parameters::hasSection("b"));
}

TEST_F(ParametersTest, TextEndsAtItsSize) {
    // The text ends without a line end, its last value at the text's end.
    const std::string text = "[HDR_0]\nfilename = $VPP_TEST_ROOT/a.raw\n[read]\nwidth = 6401234";
    Parameters::clear();
    // Cutting four characters leaves `width = 640` as the last line, with no line end behind it.
    // The value must still be stored, and as 640 rather than 6401234.
    ASSERT_EQ(Parameters::loadText(text.substr(0, text.size() - 4), "inline"), Parameters::LoadOutcome::kLoaded);
    Parameters::selectSection("hdr0");
    EXPECT_EQ(Parameters::getString("filename"), "/data/run/a.raw");
    Parameters::selectSection("read");
    EXPECT_EQ(Parameters::getIntOr("width", 0), 640);
    EXPECT_EQ(Parameters::loadText("", "nothing"), Parameters::LoadOutcome::kLoaded)
        << "empty text is an empty configuration";
    EXPECT_EQ(logText(), "");
}

TEST_F(ParametersTest, AddSectionKeepsTheFirstWrittenSectionAndItsEntries) {
    Parameters::addSection("My_Stage");
    Parameters::setValue("a", "1");
    // Normalises to the name of the section added above, so this call selects that section again
    // instead of starting an empty one, and `b` joins `a` in it.
    Parameters::addSection("mystage");
    Parameters::setValue("b", "2");
    Parameters::selectSection("MY STAGE");
    EXPECT_EQ(Parameters::getString("a"), "1");
    EXPECT_EQ(Parameters::getString("b"), "2");
}

TEST_F(ParametersTest, LinesOfKeysAndSectionsComeFromTheReader) {
    // Comments, a blank line, the three line ends, a key written twice (its later value
    // counts), a key before any section and a section written twice under two spellings.
    const std::string text =
        "; leading comment\n"                  // 1
        "loose = 1\n"                          // 2
        "\n"                                   // 3
        "[read]\r\n"                           // 4
        "width = 640\r"                        // 5
        "# comment = not a key\n"              // 6
        "height = 480\n"                       // 7
        "width = 320\n"                        // 8
        "[GAMMA]\n"                            // 9
        "gamma_value : 2.2\n"                  // 10
        "empty =\n"                            // 11
        "[Read]\n"                             // 12
        "frames = 2\n";                        // 13
    const struct {
        const char* section;
        const char* key;
        int line;
    } rows[] = {{"read", "width", 8},  {"read", "height", 7},    {"Read", "frames", 13}, {"gamma", "empty", 11},
                {"gamma", "gamma_value", 0}, {"", "loose", 2},   {"read", "missing", 0}};
    // The second pass puts a byte order mark in front of the same text; neither the line numbers
    // nor the names may shift because of it.
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        const std::string loaded = bom + text;
        Parameters::clear();
        ASSERT_EQ(Parameters::loadText(loaded, "lines"), Parameters::LoadOutcome::kLoaded);
        for (const auto& row : rows)
            EXPECT_EQ(Parameters::lineOf(row.section, row.key), row.line) << "[" << row.section << "] " << row.key << bom;
        Parameters::selectSection("read");
        EXPECT_EQ(Parameters::getIntOr("width", 0), 320);
        // Collects the headers as they were written. `read` and `Read` both appear although they
        // share one merged section, since the list keeps spellings apart.
        std::vector<std::pair<std::string, int>> headers;
        for (const Parameters::WrittenName& name : Parameters::writtenNames())
            if (name.kind == Parameters::WrittenName::Section) headers.emplace_back(name.name, name.line);
        EXPECT_EQ(headers, (std::vector<std::pair<std::string, int>>{{"read", 4}, {"GAMMA", 9}, {"Read", 12}}))
            << "each header at its line" << bom;
    }
    Parameters::addSection("set");
    Parameters::setValue("set", "1");
    EXPECT_EQ(Parameters::lineOf("set", "set"), 0) << "a value not loaded from text has no line";
    EXPECT_EQ(logText(), "");
}

// What the reader found, line by line: each header spelling once at its first line, every
// key line (a key written twice at both), and the lines it drops for want of '=', which
// never become keys (not even when a real key of the same name stands before them).
TEST_F(ParametersTest, WrittenNamesListEveryKeyLineAndTheLinesWithoutEquals) {
    using Name = Parameters::WrittenName;
    const std::string text =
        "loose = 1\n"            // 1
        "bare\n"                 // 2
        "[read]\n"               // 3
        "width = 640\n"          // 4
        "width\n"                // 5
        "; comment\n"            // 6
        "height : 480\n"         // 7
        "width = 320\n"          // 8
        "[Read]\n"               // 9
        "frames = 2\n"           // 10
        "[read]\n"               // 11
        "empty =\n"              // 12
        "after_empty\n";         // 13
    Parameters::clear();
    ASSERT_EQ(Parameters::loadText(text, "names"), Parameters::LoadOutcome::kLoaded);
    const struct {
        Name::Kind kind;
        const char* section;
        const char* name;
        int line;
    } expected[] = {
        {Name::Key, "", "loose", 1},           {Name::LineWithoutValue, "", "bare", 2},
        {Name::Section, "read", "read", 3},    {Name::Key, "read", "width", 4},
        {Name::LineWithoutValue, "read", "width", 5}, {Name::LineWithoutValue, "read", "height : 480", 7},
        {Name::Key, "read", "width", 8},       {Name::Section, "Read", "Read", 9},
        {Name::Key, "Read", "frames", 10},     {Name::Key, "read", "empty", 12},
        {Name::LineWithoutValue, "read", "after_empty", 13},
    };
    const std::vector<Name>& names = Parameters::writtenNames();
    // Must stop the test on a mismatch, since the loop indexes `expected` by the size of `names`
    // and could otherwise run past its end.
    ASSERT_EQ(names.size(), std::size(expected));
    for (size_t k = 0; k < names.size(); ++k) {
        // Adds the expected line number to each failure message, which tells the otherwise
        // identical checks of the loop apart.
        SCOPED_TRACE(expected[k].line);
        EXPECT_EQ(names[k].kind, expected[k].kind);
        EXPECT_EQ(names[k].section, expected[k].section);
        EXPECT_EQ(names[k].name, expected[k].name);
        EXPECT_EQ(names[k].line, expected[k].line);
    }
    Parameters::selectSection("read");
    EXPECT_EQ(Parameters::getIntOr("width", 0), 320) << "a line without '=' replaces no value";
    EXPECT_EQ(Parameters::lineOf("read", "width"), 8);
    EXPECT_FALSE(Parameters::hasKey("height : 480"));
    EXPECT_FALSE(Parameters::hasKey("after_empty"));
    EXPECT_EQ(Parameters::getString("empty", "x"), "");
    // Keys written before any header live in a section with an empty name, which can be selected
    // like the others.
    Parameters::selectSection("");
    EXPECT_EQ(Parameters::getIntOr("loose", 0), 1);
    EXPECT_FALSE(Parameters::hasKey("bare"));
    EXPECT_EQ(Parameters::lineOf("read", "frames"), 10) << "the line of another section's key";
    EXPECT_EQ(Parameters::lineOf("gamma", "frames"), 0);

    // Another text replaces the list; clear() empties it.
    ASSERT_EQ(Parameters::loadText("[GAMMA]\n", "more"), Parameters::LoadOutcome::kLoaded);
    // There is no clear() between the two loads, yet the list goes from eleven entries to one.
    ASSERT_EQ(Parameters::writtenNames().size(), 1u);
    EXPECT_EQ(Parameters::writtenNames()[0].name, "GAMMA");
    Parameters::clear();
    EXPECT_TRUE(Parameters::writtenNames().empty());
    // Lines dropped for want of '=' and lookups of absent keys or sections must all pass without a
    // message.
    EXPECT_EQ(logText(), "");
}

}  // namespace
