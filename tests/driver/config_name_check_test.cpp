// Unknown section and key names of a configuration: the warnings with file, line and
// the nearest known name, the names that are known without being tuning keys (the
// other program's, loggers', per-image sections), and the run that goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/config_name_check.h"
#include "driver_test_support.h"
#include "vpp_core/parameters.h"

namespace {

// Each test puts configuration text into the static Parameters store under a file name, has
// configNameWarnings check that name for one program, and compares the returned list whole, so
// order, count and wording all matter. The store is shared by the tests, which is why it is
// cleared before each load. Most name rules are rows of one table, while the cap on the list and
// the bundled example files have tests of their own. The search for a near name is also called
// directly, without the store.
constexpr ConfigPrograms kCurrent = ConfigPrograms::CurrentOnly;
// In the expected messages kCurrent is pipeline_sim and kEarlier is pipeline_sim_v1. A "read only
// by" warning names the program that is not running.
constexpr ConfigPrograms kEarlier = ConfigPrograms::EarlierOnly;

// The warnings for INI text, loaded into the store as c.ini, for one program.
std::vector<std::string> warningsFor(const std::string& text, ConfigPrograms running = kCurrent) {
    // The table calls this once per row and always under the name c.ini, so sections left from the
    // row before would mix with the new text.
    Parameters::clear();
    // An EXPECT is used because a fatal ASSERT returns without a value, which does not compile in
    // a function that returns a vector.
    EXPECT_EQ(Parameters::loadText(text, "c.ini"), Parameters::LoadOutcome::kLoaded);
    // The name has to be the one given to loadText above. The expected lines in the tables begin
    // with it.
    return configNameWarnings("c.ini", running);
}

// An aggregate filled by brace lists. The program comes last and has a default, so only rows for
// the earlier program spell it out.
struct NameCase {
    const char* name;
    // A std::string and not a C string, because one row carries a NUL byte in the middle and the
    // text after it must reach the loader.
    std::string text;
    // The complete list in the order of the lines in the text; an empty list demands that nothing
    // is warned about.
    std::vector<std::string> warnings;
    ConfigPrograms running = kCurrent;
};

const std::vector<NameCase> kCases = {
    {"misspelled key with a near name", "[GAMMA]\ngama_value = 2.2\n",
     {"c.ini:2: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"}},
    {"misspelled section", "[read]\nwidth = 4\n\n[HDRO]\nfilename = in.raw\n",
     {"c.ini:4: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"swapped letters count as one edit", "[read]\nwidht = 640\nheight = 480\n",
     {"c.ini:2: unknown key 'widht' in [read]; did you mean 'width'?"}},
    {"nothing close: no suggestion", "[GAMMA]\nbrightness_boost = 3\n[Foo]\nx = 1\n",
     {"c.ini:2: unknown key 'brightness_boost' in [GAMMA]", "c.ini:3: unknown section [Foo]"}},
    {"the earlier program's section and keys, in pipeline_sim",
     "[WDR3]\nWDR3_enable = 0\nWDR3_strength_fw = 84\n[WDR4]\nWDR4_enable = 1\n[STITCHING]\nextend_bit = 2\n"
     "hdr_sensor_type = 0\ntransVSStart = 0.9\n[DEMOSAIC]\nfilt_denoise_level = 3\ndmsc_sharpen_t1 = 18\n",
     {"c.ini:1: [WDR3] is read only by pipeline_sim_v1",
      "c.ini:7: 'extend_bit' in [STITCHING] is read only by pipeline_sim_v1",
      "c.ini:11: 'filt_denoise_level' in [DEMOSAIC] is read only by pipeline_sim_v1"}},
    {"the current program's section and keys, in pipeline_sim_v1",
     "[WDR3]\nWDR3_enable = 0\nWDR3_strength_fw = 84\n[WDR4]\nWDR4_enable = 1\n[STITCHING]\nextend_bit = 2\n"
     "hdr_sensor_type = 0\ntransVSStart = 0.9\n[DEMOSAIC]\nfilt_denoise_level = 3\ndmsc_sharpen_t1 = 18\n",
     {"c.ini:4: [WDR4] is read only by pipeline_sim",
      "c.ini:8: 'hdr_sensor_type' in [STITCHING] is read only by pipeline_sim",
      "c.ini:12: 'dmsc_sharpen_t1' in [DEMOSAIC] is read only by pipeline_sim"},
     kEarlier},
    {"a misspelled section is matched against the current program's sections", "[WDRA]\n",
     {"c.ini:1: unknown section [WDRA]; did you mean [WDR4]?"}},
    {"a misspelled section is matched against the earlier program's sections", "[WDRA]\n",
     {"c.ini:1: unknown section [WDRA]; did you mean [WDR3]?"}, kEarlier},
    {"names compare without case, blanks and underscores",
     "[gamma]\nGamma Value = 2.2\n[ awb_GAIN ]\nAWBGAINR = 1.5\n[Hdr_0]\nFILE_NAME = x.raw\n", {}},
    {"logger sections and their keys", "[main]\nlogLevel = INFO\nfatalityLevel = ERROR\nxtraDmplogFile = x.log\n"
     "[Lsc]\nlogFile = lsc.log\n[DPCC]\ndpcc_enable = 1\nlogEnableStdout = 0\n[MI_MP]\nlogLevel = W\n", {}},
    {"logging key misspelled in a logger section", "[main]\nlogLevl = INFO\n",
     {"c.ini:2: unknown key 'logLevl' in [main]; did you mean 'logLevel'?"}},
    {"per-image sections are known and their keys not checked",
     "[LSC_2]\nisp_lsc_r_table_data_0 = 5\n[AwbGain_3]\nm_cfg_anything = 1\n[DPCC_12]\nx = 1\n", {}},
    {"a key that belongs to another section names it", "[CCM]\ngamma_value = 2.2\n",
     {"c.ini:2: unknown key 'gamma_value' in [CCM]; 'gamma_value' is a key of [GAMMA]"}},
    {"a key of several sections names them all", "[read]\nfilename = in.raw\n[CNR]\nstrength = 3\n",
     {"c.ini:2: unknown key 'filename' in [read]; 'filename' is a key of [HDR0], [HDR1] and [HDR2]",
      "c.ini:4: unknown key 'strength' in [CNR]; 'strength' is a key of [DENOISE3D] and [DENOISE2D]"}},
    {"a key of the other program's section is no hint", "[CCM]\nWDR3_enable = 0\n",
     {"c.ini:2: unknown key 'WDR3_enable' in [CCM]"}},
    {"one warning per name, at its first line", "[GAMMA]\ngama_value = 2\n[GAMMA]\ngama_value = 3\n[HDRO]\n[HDRO]\n",
     {"c.ini:2: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?",
      "c.ini:5: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"a section written in two spellings is one name", "[hdro]\n[read]\n[HDRO]\n",
     {"c.ini:1: unknown section [hdro]; did you mean [HDR0]?"}},
    {"keys of an unknown section are not warned one by one", "[HDRO]\nfilename = a.raw\nbit = 12\nbti = 1\n",
     {"c.ini:1: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"a line without '=' is named; comments and blank lines are not",
     "; gama_value = 1\n# [HDRO]\n\n[GAMMA]\n  ; widht = 3\ngamma_value : 2.2\ngama_value = 2\n",
     {"c.ini:6: 'gamma_value : 2.2' has no '=' and is not read",
      "c.ini:7: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"}},
    {"a header without ']' takes the keys below it", "[GAMMA]\n[DPCC\ngamma_value = 2\ndpcc_enable = 0\n[read]\n",
     {"c.ini:2: '[DPCC' has no ']'; the keys below it are not read"}},
    {"a header without ']' and without keys is dropped", "[GAMMA\n[read]\nwidth = 4\n", {}},
    {"every line without '=' is named, also before any section and repeated", "width\n[read]\nheight\nheight\n",
     {"c.ini:1: 'width' has no '=' and is not read", "c.ini:3: 'height' has no '=' and is not read",
      "c.ini:4: 'height' has no '=' and is not read"}},
    {"line numbers with CRLF and lone CR line ends", "[GAMMA]\r\n\r\ngama_value = 1\r[read]\rwidht = 1\r\n",
     {"c.ini:3: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?",
      "c.ini:5: unknown key 'widht' in [read]; did you mean 'width'?"}},
    {"byte-order mark before the first section", "\xEF\xBB\xBF[GAMMA]\ngamma_value = 2.2\n", {}},
    {"a key before any section is not read", "width = 640\n[read]\nheight = 480\n",
     {"c.ini:1: key 'width' is outside any section and is not read"}},
    {"nothing after a NUL byte is read", std::string("[GAMMA]\ngama_value = 1\n") + '\0' + "[HDRO]\n",
     {"c.ini:2: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"}},
    {"last line without a newline", "[SENSOR]\nsensorGian = 1.0",
     {"c.ini:2: unknown key 'sensorGian' in [SENSOR]; did you mean 'sensorGain'?"}},
};

TEST(ConfigNameCheck, MisplacedNamesAreWarnedWithLineAndWhatTheyAre) {
    for (const NameCase& row : kCases) {
        // All rows fail at the same source line, so the trace is what tells which row it was.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(warningsFor(row.text, row.running), row.warnings);
    }
}

// A file of unknown names: the first hundred are named, then one line ends the list.
TEST(ConfigNameCheck, AFloodOfUnknownNamesIsCutAfterAHundred) {
    std::string text = "[GAMMA]\n";
    for (int k = 0; k < 5000; ++k) text += "gamma_valu" + std::to_string(k) + " = 1\n";
    const std::vector<std::string> warnings = warningsFor(text);
    // Fatal, because the element accesses below need these entries: a hundred warnings and the
    // closing line at index 100.
    ASSERT_EQ(warnings.size(), 101u);
    EXPECT_EQ(warnings.front(), "c.ini:2: unknown key 'gamma_valu0' in [GAMMA]; did you mean 'gamma_value'?");
    EXPECT_EQ(warnings[99], "c.ini:101: unknown key 'gamma_valu99' in [GAMMA]; did you mean 'gamma_value'?");
    EXPECT_EQ(warnings.back(), "c.ini: further unknown names are not listed");

    // Exactly a hundred: all named, no closing line.
    text.resize(text.find("gamma_valu100 "));
    // The cut leaves the header and keys 0 to 99. The known key added after them must not count
    // towards the limit or bring the closing line.
    EXPECT_EQ(warningsFor(text + "gamma_value = 2\n").size(), 100u);
}

// Bytes that are no configuration (a picture given as -pf, say): a bounded list, and
// every warning names the file and a line.
TEST(ConfigNameCheck, ArbitraryBytesGiveABoundedList) {
    std::string bytes;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // 32-bit arithmetic below wraps by definition.
    uint32_t state = 12345;
    for (int k = 0; k < 1 << 16; ++k) {
        state = state * 1103515245u + 12345u;
        // Mostly characters that mean something to an INI reader, so that broken headers, keys and
        // line ends occur often, plus one byte outside ASCII.
        const char pick[] = "[]=;#\n\r ab_\x80";
        // The shift takes the upper bits, since the low bits of such a generator repeat after
        // short periods. The "- 1" leaves out the terminating NUL, which would end the reading
        // early.
        bytes += pick[(state >> 16) % (sizeof pick - 1)];
    }
    Parameters::clear();
    ASSERT_EQ(Parameters::loadText(bytes, "x.bmp"), Parameters::LoadOutcome::kLoaded);
    const std::vector<std::string> warnings = configNameWarnings("x.bmp", kCurrent);
    EXPECT_LE(warnings.size(), 101u);
    // rfind with position 0 matches only at the start, so this tests the prefix. The closing line
    // of a cut list has it too.
    for (const std::string& warning : warnings) EXPECT_EQ(warning.rfind("x.bmp:", 0), 0u) << warning;
}

TEST(ConfigNameCheck, NearestNameNeedsToBeClose) {
    struct Row {
        std::string name;
        std::vector<std::string> candidates;
        // An empty string means that no candidate is near enough.
        const char* nearest;
    };
    // Underscores do not count as edits: 'gamavalu' lacks one 'm' and the 'e' of 'gammavalue',
    // which makes two, and 'gmavalu' also lacks an 'a', which makes three. On a tie the earlier
    // candidate wins, as with the two dmsc_sharpen names.
    const std::vector<Row> rows = {
        {"HDRO", {"read", "HDR0", "HDR1"}, "HDR0"},          // first of two equally near
        {"AE", {"AE", "AWB_gain"}, "AE"},
        {"ABC", {"AE"}, ""},                                 // two edits on a short name
        {"gamavalu", {"gamma_value"}, "gamma_value"},        // two edits on eight letters
        {"gmavalu", {"gamma_value"}, ""},                    // three are too many
        {"dmsc_sharpen_tt", {"dmsc_sharpen_t1", "dmsc_sharpen_t2"}, "dmsc_sharpen_t1"},
        {std::string(100000, 'x'), {"width"}, ""},           // a long name stays cheap
    };
    // The failure message shows 40 characters at most, as one name is 100000 long.
    for (const Row& row : rows)
        EXPECT_EQ(nearestConfigName(row.name, row.candidates), row.nearest) << row.name.substr(0, 40);
}

// The bundled configurations use only names the program they are for reads.
// The real-sensor template serves both programs: it switches off each one's tone mapping,
// and each program names the other's section, and nothing else.
TEST(ConfigNameCheck, BundledExamplesHaveNoMisplacedName) {
    // The line numbers expected for real_sensor.ini are positions in that file, so adding or
    // removing lines above its [WDR3] or [WDR4] header means changing them here.
    const struct {
        const char* name;
        ConfigPrograms program;
        std::vector<std::string> warnings;
    } examples[] = {{"example.ini", kCurrent, {}},
                    {"example_calibrated.ini", kCurrent, {}},
                    {"example_v1.ini", kEarlier, {}},
                    {"real_sensor.ini", kCurrent, {"c.ini:91: [WDR3] is read only by pipeline_sim_v1"}},
                    {"real_sensor.ini", kEarlier, {"c.ini:86: [WDR4] is read only by pipeline_sim"}}};
    for (const auto& example : examples) {
        const std::string path = std::string(PIPELINE_SOURCE_DIR) + "/examples/" + example.name;
        const std::string text = driver_test::readFile(path);
        // Empty text has no names to warn about and could pass for a file without misplaced ones.
        ASSERT_FALSE(text.empty()) << path;
        // warningsFor loads every example as c.ini, so the expected lines carry that name and the
        // real one appears only in the failure message.
        EXPECT_EQ(warningsFor(text, example.program), example.warnings) << example.name;
    }
}

}  // namespace
