// Register-field tables: the decoder, the printed lines and the per-image keys.
#include "isp_core/common/register_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "example_gain_stage.h"
#include "vpp_core/parameters.h"

namespace algmod {
namespace {

// Checks the helpers that work on a table of register fields: cutting a field out of a word,
// filling a config, formatting aligned lines and applying per-image keys. The example gain stage's
// table and config serve as the sample. The decoder is tried on bare words first and then through
// the table, and the key test starts from a config set by hand, so each step is checked without
// running a stage.
TEST(FieldDecoder, MasksAndSignExtendsEachField) {
    struct Case {
        uint32_t word;
        unsigned shift, width;
        bool isSigned;
        int32_t expected;
    };
    const Case cases[] = {
        {0x12345678u, 8, 8, false, 0x56},
        {0xFFFFFFFFu, 0, 32, false, -1},        // a whole word keeps its bit pattern
        {0x80000000u, 0, 32, true, INT32_MIN},
        {0x80000000u, 31, 1, false, 1},
        {0x80000000u, 31, 1, true, -1},
        {0x0001F000u, 12, 5, true, -1},
        {0x0000F000u, 12, 5, true, 15},         // top bit clear: positive
        {0x00100000u, 12, 9, true, -256},       // only the sign bit: the most negative value
        {0x01FF0000u, 16, 9, true, -1},
        {0xFE00FFFFu, 16, 9, true, 0},          // bits above the field are ignored
        {0xFE00FFFFu, 16, 9, false, 0},
        {0x0000FFFFu, 0, 12, false, 0xFFF},
    };
    for (const Case& c : cases) {
        // The field is shifted down and masked, then its top bit is taken as the sign if it is
        // signed: 0x0001F000 at shift 12 and width 5 gives 31, which becomes 31 - 32 = -1.
        EXPECT_EQ(fieldValue(c.word, c.shift, c.width, c.isSigned), c.expected)
            << std::hex << "word 0x" << c.word << std::dec << " shift " << c.shift << " width " << c.width
            << (c.isSigned ? " signed" : " unsigned");
    }
}

TEST(FieldDecoder, FillsTheConfigFromTheRegisterFile) {
    auto record = makeResetRegisterRecord();
    storeRegister(*record, ISP_EXAMPLE_CTRL, static_cast<int32_t>(0xFFFFFFC1u));  // enable 1, mode 0
    storeRegister(*record, ISP_EXAMPLE_GAIN, 0x01F00018);                         // gain 0x18, offset 0x1F0
    ExampleGainConfig config;
    decodeFields(*record, kExampleGainFields, config);
    EXPECT_EQ(config.isp_example_enable, 1);
    EXPECT_EQ(config.isp_example_mode, 0);
    EXPECT_EQ(config.isp_example_gain, 0x18);
    EXPECT_EQ(config.isp_example_red_offset, 0x1F0 - 0x200);  // 9-bit two's complement
}

TEST(FieldLines, AlignTheEqualsSignsAndUseEachFieldsFormat) {
    // Hex2 pads to two digits but does not cut longer values, so 5 prints as 05 and 0x1234 in
    // full. The longest name sets the column of the equals signs.
    const std::vector<FieldLine> lines = {
        {"m_cfg_a", 26, FieldFormat::Hex},
        {"m_cfg_longer_name", 5, FieldFormat::Hex2},
        {"m_cfg_u", -1, FieldFormat::Unsigned},
        {"m_cfg_s", -16, FieldFormat::Signed},
        {"m_cfg_h2", 0x1234, FieldFormat::Hex2},
    };
    const std::vector<std::string> expected = {
        "m_cfg_a           = 0x1a",
        "m_cfg_longer_name = 05",
        "m_cfg_u           = 4294967295",
        "m_cfg_s           = -16",
        "m_cfg_h2          = 1234",
    };
    EXPECT_EQ(formatFieldLines(lines), expected);
    // The second argument is a minimum name width: m_x is padded to 6 characters although no
    // longer name is present.
    EXPECT_EQ(formatFieldLines({{"m_x", 1, FieldFormat::Signed}}, 6), std::vector<std::string>{"m_x    = 1"});
}

TEST(FieldKeys, ReplaceOnlyTheFieldsWithAValidKeyMaskedToTheirWidth) {
    Parameters::addSection("EXAMPLE_2");
    Parameters::setValue("m_cfg_isp_example_gain", "0x120");     // 9 bits given, 8 kept
    Parameters::setValue("M_CFG_ISP_EXAMPLE_RED_OFFSET", "-3");  // names compare normalised
    Parameters::setValue("m_cfg_isp_example_mode", "12abc");     // invalid: unchanged
    ExampleGainConfig config;
    // Enable and mode start away from their defaults of 0, so a field that was reset instead of
    // kept is noticed.
    config.isp_example_enable = 1;
    config.isp_example_mode = 2;
    testing::internal::CaptureStdout();  // the store reports the invalid value
    readFieldKeys("EXAMPLE_2", "m_cfg_", kExampleGainFields, config);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("integer value expected"), std::string::npos) << report;
    EXPECT_EQ(config.isp_example_enable, 1);  // no key
    EXPECT_EQ(config.isp_example_mode, 2);
    EXPECT_EQ(config.isp_example_gain, 0x20);
    EXPECT_EQ(config.isp_example_red_offset, -3);
    // The store outlives this test, and another test uses the same section name.
    Parameters::clear();
}

}  // namespace
}  // namespace algmod
