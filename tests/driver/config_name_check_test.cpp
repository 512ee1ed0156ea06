// Unknown section and key names of a configuration: the warnings with file, line and
// the nearest known name, the names that are known without being tuning keys (the
// other program's, loggers', per-image sections), and the run that goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/config_name_check.h"
#include "driver_test_support.h"

namespace {

struct NameCase {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
};

const std::vector<NameCase> kCases = {
    {"misspelled key with a near name", "[GAMMA]\ngama_value = 2.2\n",
     {"c.ini:2: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"}},
    {"misspelled section", "[read]\nwidth = 4\n\n[HDRO]\nfilename = in.raw\n",
     {"c.ini:4: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"swapped letters count as one edit", "[read]\nwidht = 640\nheight = 480\n",
     {"c.ini:2: unknown key 'widht' in [read]; did you mean 'width'?"}},
    {"nothing close: no suggestion", "[GAMMA]\nbrightness_boost = 3\n[Foo]\nx = 1\n",
     {"c.ini:2: unknown key 'brightness_boost' in [GAMMA]",
      "c.ini:3: unknown section [Foo]"}},
    {"the other program's section and keys are known",
     "[WDR3]\nWDR3_enable = 1\nWDR3_strength_fw = 84\n[WDR4]\nWDR4_enable = 1\n[STITCHING]\nextend_bit = 2\n"
     "hdr_sensor_type = 0\n[DEMOSAIC]\nfilt_denoise_level = 3\ndmsc_sharpen_t1 = 18\n",
     {}},
    {"names compare without case, blanks and underscores",
     "[gamma]\nGamma Value = 2.2\n[ awb_GAIN ]\nAWBGAINR = 1.5\n[Hdr_0]\nFILE_NAME = x.raw\n", {}},
    {"logger sections and their keys", "[main]\nlogLevel = INFO\nfatalityLevel = ERROR\nxtraDmplogFile = x.log\n"
     "[Lsc]\nlogFile = lsc.log\n[DPCC]\ndpcc_enable = 1\nlogEnableStdout = 0\n[MI_MP]\nlogLevel = W\n", {}},
    {"logging key misspelled in a logger section", "[main]\nlogLevl = INFO\n",
     {"c.ini:2: unknown key 'logLevl' in [main]; did you mean 'logLevel'?"}},
    {"per-image sections are known and their keys not checked",
     "[LSC_2]\nisp_lsc_r_table_data_0 = 5\n[AwbGain_3]\nm_cfg_anything = 1\n[DPCC_12]\nx = 1\n", {}},
    {"a key that belongs to another section", "[CCM]\ngamma_value = 2.2\n",
     {"c.ini:2: unknown key 'gamma_value' in [CCM]"}},
    {"one warning per name, at its first line", "[GAMMA]\ngama_value = 2\n[GAMMA]\ngama_value = 3\n[HDRO]\n[HDRO]\n",
     {"c.ini:2: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?",
      "c.ini:5: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"keys of an unknown section are not warned one by one", "[HDRO]\nfilename = a.raw\nbit = 12\nbti = 1\n",
     {"c.ini:1: unknown section [HDRO]; did you mean [HDR0]?"}},
    {"comments, blank lines and lines without '=' are skipped",
     "; gama_value = 1\n# [HDRO]\n\n[GAMMA]\n  ; widht = 3\nnot a key\n[broken\ngama_value = 2\n",
     {"c.ini:8: unknown key 'gama_value' in [GAMMA]; did you mean 'gamma_value'?"}},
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

TEST(ConfigNameCheck, UnknownNamesAreWarnedWithLineAndNearestName) {
    for (const NameCase& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unknownConfigNameWarnings(row.text, "c.ini"), row.warnings);
    }
}

// A file of unknown names: the first hundred are named, then one line ends the list.
TEST(ConfigNameCheck, AFloodOfUnknownNamesIsCutAfterAHundred) {
    std::string text = "[GAMMA]\n";
    for (int k = 0; k < 5000; ++k) text += "gamma_valu" + std::to_string(k) + " = 1\n";
    const std::vector<std::string> warnings = unknownConfigNameWarnings(text, "c.ini");
    ASSERT_EQ(warnings.size(), 101u);
    EXPECT_EQ(warnings.front(), "c.ini:2: unknown key 'gamma_valu0' in [GAMMA]; did you mean 'gamma_value'?");
    EXPECT_EQ(warnings[99], "c.ini:101: unknown key 'gamma_valu99' in [GAMMA]; did you mean 'gamma_value'?");
    EXPECT_EQ(warnings.back(), "c.ini: further unknown names are not listed");

    // Exactly a hundred: all named, no closing line.
    text.resize(text.find("gamma_valu100 "));
    EXPECT_EQ(unknownConfigNameWarnings(text + "gamma_value = 2\n", "c.ini").size(), 100u);
}

// Bytes that are no configuration (a picture given as -pf, say): a bounded list, and
// every warning names the file and a line.
TEST(ConfigNameCheck, ArbitraryBytesGiveABoundedList) {
    std::string bytes;
    uint32_t state = 12345;
    for (int k = 0; k < 1 << 16; ++k) {
        state = state * 1103515245u + 12345u;
        const char pick[] = "[]=;#\n\r ab_\x80";
        bytes += pick[(state >> 16) % (sizeof pick - 1)];
    }
    const std::vector<std::string> warnings = unknownConfigNameWarnings(bytes, "x.bmp");
    EXPECT_LE(warnings.size(), 101u);
    for (const std::string& warning : warnings) EXPECT_EQ(warning.rfind("x.bmp:", 0), 0u) << warning;
}

TEST(ConfigNameCheck, NearestNameNeedsToBeClose) {
    struct Row {
        std::string name;
        std::vector<std::string> candidates;
        const char* nearest;
    };
    const std::vector<Row> rows = {
        {"HDRO", {"read", "HDR0", "HDR1"}, "HDR0"},          // first of two equally near
        {"AE", {"AE", "AWB_gain"}, "AE"},
        {"ABC", {"AE"}, ""},                                 // two edits on a short name
        {"gamavalu", {"gamma_value"}, "gamma_value"},        // two edits on eight letters
        {"gmavalu", {"gamma_value"}, ""},                    // three are too many
        {"dmsc_sharpen_tt", {"dmsc_sharpen_t1", "dmsc_sharpen_t2"}, "dmsc_sharpen_t1"},
        {std::string(100000, 'x'), {"width"}, ""},           // a long name stays cheap
    };
    for (const Row& row : rows)
        EXPECT_EQ(nearestConfigName(row.name, row.candidates), row.nearest) << row.name.substr(0, 40);
}

// The bundled configurations use only names the programs read.
TEST(ConfigNameCheck, BundledExamplesHaveNoUnknownName) {
    for (const char* name : {"example.ini", "example_calibrated.ini"}) {
        const std::string path = std::string(PIPELINE_SOURCE_DIR) + "/examples/" + name;
        const std::string text = driver_test::readFile(path);
        ASSERT_FALSE(text.empty()) << path;
        EXPECT_EQ(unknownConfigNameWarnings(text, name), std::vector<std::string>()) << name;
    }
}

}  // namespace
