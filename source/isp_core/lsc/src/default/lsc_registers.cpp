// Lens-shading correction (Lsc, 0x2200-0x2268): register decoding, printing, per-image keys.
#include "isp_core/lsc/src/default/lsc_registers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/shared/register_map.h"
#include "isp_core/common/isp_stage.h"
#include "isp_core/common/register_fields.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/parameters.h"

namespace algmod::lsc {
namespace {

// Fills the stage's Config from one of two sources and prints it. decodeRegisters takes everything
// from the register record, while readImageSection takes values from the keys of a parameter
// section. Both end in deriveSectors, which unpacks the raw words into the per-sector arrays and
// extracts the table selection; code that changes the raw words must run it again, or the derived
// values stay behind. The field tables drive decoding, key reading and printing alike, so a
// register added to one of them takes part in all three.
constexpr int kGridEntries = kGridPoints * kGridPoints;  // 289 per set
constexpr unsigned kGradBits = 12;
constexpr unsigned kSizeBits = 10;

// One name produces both the text and the member pointer, so a printed label or key cannot drift
// away from the field it stands for.
#define LSC_WORD(name, address) {#name, address, 0, 32, false, &Registers::name, FieldFormat::Hex}
// The register words in the order they are printed.
constexpr RegisterField<Registers> kPortFields[] = {
    LSC_WORD(isp_lsc_ctrl, reg::ISP_LSC_CTRL),
    LSC_WORD(isp_lsc_r_table_addr, reg::ISP_LSC_R_TABLE_ADDR),
    LSC_WORD(isp_lsc_gr_table_addr, reg::ISP_LSC_GR_TABLE_ADDR),
    LSC_WORD(isp_lsc_b_table_addr, reg::ISP_LSC_B_TABLE_ADDR),
    LSC_WORD(isp_lsc_gb_table_addr, reg::ISP_LSC_GB_TABLE_ADDR),
    LSC_WORD(isp_lsc_r_table_data, reg::ISP_LSC_R_TABLE_DATA),
    LSC_WORD(isp_lsc_gr_table_data, reg::ISP_LSC_GR_TABLE_DATA),
    LSC_WORD(isp_lsc_b_table_data, reg::ISP_LSC_B_TABLE_DATA),
    LSC_WORD(isp_lsc_gb_table_data, reg::ISP_LSC_GB_TABLE_DATA),
};
// Each word describes two neighbouring sectors, so four consecutive words, 4 bytes apart, cover
// sectors 0 to 7. The table is separate from the port words because its labels are aligned to
// another width.
constexpr RegisterField<Registers> kSectorFields[] = {
    LSC_WORD(isp_lsc_xgrad_01, reg::ISP_LSC_XGRAD_01),     LSC_WORD(isp_lsc_xgrad_23, reg::ISP_LSC_XGRAD_01 + 4),
    LSC_WORD(isp_lsc_xgrad_45, reg::ISP_LSC_XGRAD_01 + 8), LSC_WORD(isp_lsc_xgrad_67, reg::ISP_LSC_XGRAD_01 + 12),
    LSC_WORD(isp_lsc_ygrad_01, reg::ISP_LSC_YGRAD_01),     LSC_WORD(isp_lsc_ygrad_23, reg::ISP_LSC_YGRAD_01 + 4),
    LSC_WORD(isp_lsc_ygrad_45, reg::ISP_LSC_YGRAD_01 + 8), LSC_WORD(isp_lsc_ygrad_67, reg::ISP_LSC_YGRAD_01 + 12),
    LSC_WORD(isp_lsc_xsize_01, reg::ISP_LSC_XSIZE_01),     LSC_WORD(isp_lsc_xsize_23, reg::ISP_LSC_XSIZE_01 + 4),
    LSC_WORD(isp_lsc_xsize_45, reg::ISP_LSC_XSIZE_01 + 8), LSC_WORD(isp_lsc_xsize_67, reg::ISP_LSC_XSIZE_01 + 12),
    LSC_WORD(isp_lsc_ysize_01, reg::ISP_LSC_YSIZE_01),     LSC_WORD(isp_lsc_ysize_23, reg::ISP_LSC_YSIZE_01 + 4),
    LSC_WORD(isp_lsc_ysize_45, reg::ISP_LSC_YSIZE_01 + 8), LSC_WORD(isp_lsc_ysize_67, reg::ISP_LSC_YSIZE_01 + 12),
};
// This table serves printing only. decodeRegisters does not run it, since isp_lsc_table_sel is a
// single bit of the status word and is set by deriveSectors.
constexpr RegisterField<Registers> kStatusFields[] = {
    LSC_WORD(isp_lsc_table_sel, reg::ISP_LSC_STATUS),  // derived; the address only names its source
    LSC_WORD(isp_lsc_status, reg::ISP_LSC_STATUS),
};
#undef LSC_WORD

// Printed label widths: each group's equals signs line up on their own.
constexpr std::size_t kPortLabelWidth = 23;
constexpr std::size_t kSectorLabelWidth = 19;
constexpr std::size_t kParamLabelWidth = 20;

// These three arrays are indexed by the same colour number as the grids, so their order R, Gr, B,
// Gb has to match the Colour enum.
const char* const kColourNames[kColours] = {"R", "Gr", "B", "Gb"};
const char* const kGridKeyNames[kColours] = {"TD_R_lscparam_", "TD_GR_lscparam_", "TD_B_lscparam_", "TD_GB_lscparam_"};
const char* const kParamInitKeys[kColours] = {"lscParamInitR", "lscParamInitGr", "lscParamInitB", "lscParamInitGb"};

// Four words of two sectors each into entries 0-7, mirrored into 8-15.
void unpackSectors(const int32_t (&words)[4], unsigned bits, int32_t (&sectors)[kSectors]) {
    for (int k = 0; k < 4; ++k) {
        // The low field belongs to the even sector and the field from bit 16 to the odd one: with
        // 10 bits, 0x00400020 as the first word gives sector 0 the value 32 and sector 1 the value
        // 64.
        sectors[2 * k] = static_cast<int32_t>(fixp::field(static_cast<uint32_t>(words[k]), 0, bits));
        sectors[2 * k + 1] = static_cast<int32_t>(fixp::field(static_cast<uint32_t>(words[k]), 16, bits));
    }
    // This has to follow the loop above, as it reads entries 0 to 7: sector 8 repeats sector 7 and
    // sector 15 repeats sector 0.
    for (int k = 8; k < kSectors; ++k) sectors[k] = sectors[kSectors - 1 - k];
}

// Maps a flat table index to its grid cell, with set 1 directly behind set 0 and rows stored one
// after another. Index 307 is set 1, remainder 18, so row 1, column 1. The index is not checked;
// with two sets of 289 entries it must stay below 578. The result is a reference, which both the
// register copy and the key reader write through.
int32_t& gridEntry(Config& config, int colour, int tableIndex) {
    const int set = tableIndex / kGridEntries;
    const int within = tableIndex % kGridEntries;
    return config.grids[set][colour][within / kGridPoints][within % kGridPoints];
}

void printArray(const Logger& logger, const char* name, const int32_t (&values)[kSectors]) {
    logger.print(LOG_INFO, "%s[] =", name);
    std::string text = "[";
    // Sixteen bytes hold the tab, the longest int32_t with its sign (11 characters) and the
    // terminator.
    char number[16];
    for (int32_t value : values) {
        std::snprintf(number, sizeof number, "\t%d", value);
        text += number;
    }
    text += "]\n";
    std::fputs(text.c_str(), stdout);
}

void printGrids(const Logger& logger, const Config& config) {
    char number[16];
    for (int c = 0; c < kColours; ++c) {
        logger.print(LOG_INFO, "[LscTableData<n>%s]\n", kColourNames[c]);
        std::string text;
        // Both sets of a colour are printed, whichever is selected: 34 lines of 17 values, set 1
        // following set 0 without a separator, then an empty line.
        for (int set = 0; set < kGridSets; ++set)
            for (int j = 0; j < kGridPoints; ++j) {
                for (int i = 0; i < kGridPoints; ++i) {
                    std::snprintf(number, sizeof number, "\t%d", config.grids[set][c][j][i]);
                    text += number;
                }
                text += "\n";
            }
        text += "\n";
        std::fputs(text.c_str(), stdout);
    }
}

}  // namespace

// Rebuilds everything that depends on the raw words and reads nothing but config.registers, so it
// can be repeated at will. It must run after the status word is loaded, because the table
// selection comes from there.
void deriveSectors(Config& config) {
    Registers& r = config.registers;
    r.isp_lsc_table_sel = static_cast<int32_t>(fixp::field(static_cast<uint32_t>(r.isp_lsc_status), 1, 1));
    // The selection is bit 1 of the status word: a status of 2 selects 1, a status of 1 selects 0.
    unpackSectors({r.isp_lsc_xgrad_01, r.isp_lsc_xgrad_23, r.isp_lsc_xgrad_45, r.isp_lsc_xgrad_67}, kGradBits,
                  config.sectors.xGrad);
    unpackSectors({r.isp_lsc_ygrad_01, r.isp_lsc_ygrad_23, r.isp_lsc_ygrad_45, r.isp_lsc_ygrad_67}, kGradBits,
                  config.sectors.yGrad);
    unpackSectors({r.isp_lsc_xsize_01, r.isp_lsc_xsize_23, r.isp_lsc_xsize_45, r.isp_lsc_xsize_67}, kSizeBits,
                  config.sectors.xSize);
    unpackSectors({r.isp_lsc_ysize_01, r.isp_lsc_ysize_23, r.isp_lsc_ysize_45, r.isp_lsc_ysize_67}, kSizeBits,
                  config.sectors.ySize);
}

void decodeRegisters(const globalRegiVari& record, Config& config) {
    decodeFields(record, kPortFields, config.registers);
    decodeFields(record, kSectorFields, config.registers);
    // The status word is in neither of the two tables decoded above, so it is loaded on its own.
    config.registers.isp_lsc_status = registerValue(record, reg::ISP_LSC_STATUS);
    config.registers.isp_lsc_bayer_pattern = bayerPatternCode(record);
    config.registers.acqControlBits = static_cast<int32_t>(fixp::field(registerBits(record, reg::ISP_ACQ_PROP), 0, 3));
    for (int c = 0; c < kColours; ++c)
        for (int k = 0; k < kLscTableSize; ++k) gridEntry(config, c, k) = record.lscTables[c][k];
    deriveSectors(config);
}

// Updates config from a section's keys. The Bayer pattern and acqControlBits are not touched here
// and stay as the register decode left them, whereas paramInit is filled here and not by
// decodeRegisters.
void readImageSection(const std::string& section, Config& config) {
    readFieldKeys(section, "", kPortFields, config.registers);
    readFieldKeys(section, "", kSectorFields, config.registers);
    readFieldKey("isp_lsc_status", config.registers.isp_lsc_status, 32, false);
    for (int c = 0; c < kColours; ++c) {
        readFieldKey(kParamInitKeys[c], config.paramInit[c], 32, true);
        // Each grid entry has its own key, the colour's prefix followed by the flat index, such as
        // TD_GR_lscparam_18 for row 1, column 1 of set 0.
        for (int k = 0; k < kLscTableSize; ++k)
            readFieldKey(kGridKeyNames[c] + std::to_string(k), gridEntry(config, c, k), 32, false);
    }
    // Without this step the new words would be printed, but the sector arrays and the table
    // selection would still be those of the previous configuration.
    deriveSectors(config);
}

void printRegisters(const Logger& logger, const Config& config) {
    const Registers& r = config.registers;
    logger.print(LOG_INFO, "m_moduleName = LSC_<n>");
    // The groups are formatted separately, each to its own label width, and collected in one list,
    // which fixes the order in which they are logged.
    std::vector<std::string> lines = formatFieldLines(fieldLines("m_", kPortFields, r), kPortLabelWidth);
    for (const std::string& line : formatFieldLines(fieldLines("m_", kSectorFields, r), kSectorLabelWidth))
        lines.push_back(line);
    for (const std::string& line : formatFieldLines(fieldLines("m_", kStatusFields, r), kSectorLabelWidth))
        lines.push_back(line);
    // A list with one entry yields one line, so index 0 is the whole result; the label is not
    // padded to the width of the other groups.
    lines.push_back(formatFieldLines({{"m_isp_lsc_bayer_pattern", r.isp_lsc_bayer_pattern, FieldFormat::Hex}})[0]);
    std::vector<FieldLine> params;
    for (int c = 0; c < kColours; ++c)
        params.push_back({std::string("m_lscParamInit") + kColourNames[c], config.paramInit[c], FieldFormat::Signed});
    for (const std::string& line : formatFieldLines(params, kParamLabelWidth)) lines.push_back(line);
    for (const std::string& line : lines) logger.print(LOG_INFO, "%s\n", line.c_str());

    // The grids and sector arrays go to standard output whatever the logger's level.
    printGrids(logger, config);
    printArray(logger, "lscXGrad", config.sectors.xGrad);
    printArray(logger, "lscYGrad", config.sectors.yGrad);
    printArray(logger, "lscXSize", config.sectors.xSize);
    printArray(logger, "lscYSize", config.sectors.ySize);
    logger.print(LOG_INFO, "m_moduleName = SysCtrl_<n>\n");
    logger.print(LOG_INFO, "m_bayerPattern      = 0x%x\n", r.isp_lsc_bayer_pattern);
}

}  // namespace algmod::lsc
