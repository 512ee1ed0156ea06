// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): register decoding and print.
#include "isp_core/dpcc/src/default/dpcc_registers.h"

#include "isp_core/common/register_fields.h"
#include "vpp_core/logger.h"

namespace algmod::dpcc {
namespace {

using F = RegisterField<Config>;

// Turns the block's register words into a Config and writes that Config to the log. One field
// table, kDecodedFields, drives both directions: decodeRegisters hands it to the shared field
// decoder, and printRegisters walks the same entries to print them, so a field added there is
// decoded and printed together. Raw words are copied beside the decoded fields and not derived
// from them. printRegisters reads only the Config and the table passed to it, never the registers,
// so it shows the state of the last decodeRegisters call and must come after it.
constexpr uint32_t kMode = 0x2900, kOutMode = 0x2904, kSetUse = 0x2908, kMethods1 = 0x290C, kMethods2 = 0x2910,
                   kMethods3 = 0x2914, kRoLimits = 0x2954, kRndOffs = 0x2958, kBptCtrl = 0x295C, kBpNumber = 0x2960;
// Per-set threshold words: set k at 0x2918 + 0x14 * (k - 1).
constexpr uint32_t kLineThresh1 = 0x2918, kLineMadFac1 = 0x291C, kPgFac1 = 0x2920, kRndThresh1 = 0x2924,
                   kRgFac1 = 0x2928, kSetStride = 0x14;

// The one name serves as the printed text and as the Config member pointer, so the two cannot
// drift apart, and a name without a matching member does not compile. Renaming a Config member
// therefore also changes the log text.
#define DPCC_FIELD(name, address, shift, width) \
    F { #name, address, shift, width, false, &Config::name, FieldFormat::Signed }

// Ten enable bits of one method word: red/blue in bits 12 to 8, green in bits 4 to 0, in the same
// test order, so a red/blue bit lies 8 above its green partner. For set 2, a word of 0x0802 at
// 0x2910 sets isp_dpcc_rnd_red_blue2_enable (bit 11) and isp_dpcc_lc_green2_enable (bit 1). The
// macro ends without a comma because the table supplies it after each use.
#define DPCC_METHODS(set, address)                                                                               \
    DPCC_FIELD(isp_dpcc_rg_red_blue##set##_enable, address, 12, 1),                                            \
        DPCC_FIELD(isp_dpcc_rnd_red_blue##set##_enable, address, 11, 1),                                       \
        DPCC_FIELD(isp_dpcc_ro_red_blue##set##_enable, address, 10, 1),                                        \
        DPCC_FIELD(isp_dpcc_lc_red_blue##set##_enable, address, 9, 1),                                         \
        DPCC_FIELD(isp_dpcc_pg_red_blue##set##_enable, address, 8, 1),                                         \
        DPCC_FIELD(isp_dpcc_rg_green##set##_enable, address, 4, 1),                                            \
        DPCC_FIELD(isp_dpcc_rnd_green##set##_enable, address, 3, 1),                                           \
        DPCC_FIELD(isp_dpcc_ro_green##set##_enable, address, 2, 1),                                            \
        DPCC_FIELD(isp_dpcc_lc_green##set##_enable, address, 1, 1),                                            \
        DPCC_FIELD(isp_dpcc_pg_green##set##_enable, address, 0, 1)

// Thresholds and factors of one set; red/blue in the high byte, green in the low one.
#define DPCC_SET_THRESHOLDS(set)                                                                        \
    DPCC_FIELD(isp_dpcc_line_thr##set##_rb, kLineThresh1 + kSetStride * (set - 1), 8, 8),             \
        DPCC_FIELD(isp_dpcc_line_thr##set##_g, kLineThresh1 + kSetStride * (set - 1), 0, 8),          \
        DPCC_FIELD(isp_dpcc_line_mad_fac_##set##_rb, kLineMadFac1 + kSetStride * (set - 1), 8, 6),    \
        DPCC_FIELD(isp_dpcc_line_mad_fac_##set##_g, kLineMadFac1 + kSetStride * (set - 1), 0, 6),     \
        DPCC_FIELD(isp_dpcc_pg_fac_##set##_rb, kPgFac1 + kSetStride * (set - 1), 8, 6),               \
        DPCC_FIELD(isp_dpcc_pg_fac_##set##_g, kPgFac1 + kSetStride * (set - 1), 0, 6),                \
        DPCC_FIELD(isp_dpcc_rnd_thr##set##_rb, kRndThresh1 + kSetStride * (set - 1), 8, 8),           \
        DPCC_FIELD(isp_dpcc_rnd_thr##set##_g, kRndThresh1 + kSetStride * (set - 1), 0, 8),            \
        DPCC_FIELD(isp_dpcc_rg_fac_##set##_rb, kRgFac1 + kSetStride * (set - 1), 8, 6),               \
        DPCC_FIELD(isp_dpcc_rg_fac_##set##_g, kRgFac1 + kSetStride * (set - 1), 0, 6)

// In address order, each word's fields from its top bit down: the order of the print.
const F kDecodedFields[] = {
    DPCC_FIELD(isp_dpcc_stage1_enable, kMode, 2, 1),
    DPCC_FIELD(isp_dpcc_grayscale_mode, kMode, 1, 1),
    DPCC_FIELD(isp_dpcc_dpcc_enable, kMode, 0, 1),
    DPCC_FIELD(isp_dpcc_stage1_rb_3x3, kOutMode, 3, 1),
    DPCC_FIELD(isp_dpcc_stage1_g_3x3, kOutMode, 2, 1),
    DPCC_FIELD(isp_dpcc_stage1_incl_rb_center, kOutMode, 1, 1),
    DPCC_FIELD(isp_dpcc_stage1_incl_gr_center, kOutMode, 0, 1),
    DPCC_FIELD(isp_dpcc_stage1_use_fix_set, kSetUse, 3, 1),
    DPCC_FIELD(isp_dpcc_stage1_use_set_3, kSetUse, 2, 1),
    DPCC_FIELD(isp_dpcc_stage1_use_set_2, kSetUse, 1, 1),
    DPCC_FIELD(isp_dpcc_stage1_use_set_1, kSetUse, 0, 1),
    DPCC_METHODS(1, kMethods1),
    DPCC_METHODS(2, kMethods2),
    DPCC_METHODS(3, kMethods3),
    DPCC_SET_THRESHOLDS(1),
    DPCC_SET_THRESHOLDS(2),
    DPCC_SET_THRESHOLDS(3),
    DPCC_FIELD(isp_dpcc_ro_3_rb, kRoLimits, 10, 2),
    DPCC_FIELD(isp_dpcc_ro_3_g, kRoLimits, 8, 2),
    DPCC_FIELD(isp_dpcc_ro_2_rb, kRoLimits, 6, 2),
    DPCC_FIELD(isp_dpcc_ro_2_g, kRoLimits, 4, 2),
    DPCC_FIELD(isp_dpcc_ro_1_rb, kRoLimits, 2, 2),
    DPCC_FIELD(isp_dpcc_ro_1_g, kRoLimits, 0, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_3_rb, kRndOffs, 10, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_3_g, kRndOffs, 8, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_2_rb, kRndOffs, 6, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_2_g, kRndOffs, 4, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_1_rb, kRndOffs, 2, 2),
    DPCC_FIELD(isp_dpcc_rnd_offs_1_g, kRndOffs, 0, 2),
    DPCC_FIELD(isp_dpcc_rb_3x3, kBptCtrl, 11, 1),
    DPCC_FIELD(isp_dpcc_g_3x3, kBptCtrl, 10, 1),
    DPCC_FIELD(isp_dpcc_bpt_incl_rb_center, kBptCtrl, 9, 1),
    DPCC_FIELD(isp_dpcc_bpt_incl_green_center, kBptCtrl, 8, 1),
    DPCC_FIELD(isp_dpcc_bpt_use_fix_set, kBptCtrl, 7, 1),
    DPCC_FIELD(isp_dpcc_bpt_use_set_3, kBptCtrl, 6, 1),
    DPCC_FIELD(isp_dpcc_bpt_use_set_2, kBptCtrl, 5, 1),
    DPCC_FIELD(isp_dpcc_bpt_use_set_1, kBptCtrl, 4, 1),
    DPCC_FIELD(isp_dpcc_bpt_cor_en, kBptCtrl, 1, 1),
    DPCC_FIELD(isp_dpcc_bpt_det_en, kBptCtrl, 0, 1),
    DPCC_FIELD(isp_dpcc_bp_number, kBpNumber, 0, 12),
};

#undef DPCC_SET_THRESHOLDS
#undef DPCC_METHODS
#undef DPCC_FIELD

// Names of the raw words 0x2900 ... 0x295C in address order (0x2960 is printed decoded only).
const char* const kWordNames[kBlockWords - 1] = {
    "isp_dpcc_mode",           "isp_dpcc_output_mode",    "isp_dpcc_set_use",        "isp_dpcc_methods_set_1",
    "isp_dpcc_methods_set_2",  "isp_dpcc_methods_set_3",  "isp_dpcc_line_thresh_1",  "isp_dpcc_line_mad_fac_1",
    "isp_dpcc_pg_fac_1",       "isp_dpcc_rnd_thresh_1",   "isp_dpcc_rg_fac_1",       "isp_dpcc_line_thresh_2",
    "isp_dpcc_line_mad_fac_2", "isp_dpcc_pg_fac_2",       "isp_dpcc_rnd_thresh_2",   "isp_dpcc_rg_fac_2",
    "isp_dpcc_line_thresh_3",  "isp_dpcc_line_mad_fac_3", "isp_dpcc_pg_fac_3",       "isp_dpcc_rnd_thresh_3",
    "isp_dpcc_rg_fac_3",       "isp_dpcc_ro_limits",      "isp_dpcc_rnd_offs",       "isp_dpcc_bpt_ctrl",
};

}  // namespace

// Overwrites the caller's Config in place. The Bayer pattern is an argument because it is not one
// of the block's 25 words.
void decodeRegisters(const globalRegiVari& registers, int bayerPattern, Config& config) {
    config.isp_dpcc_in_soft_rst = 0;
    config.isp_dpcc_regs_bayer_pat = bayerPattern;
    // Words are 4 bytes apart: i = 0 reads 0x2900 and i = 24 reads 0x2960, the last one.
    for (int i = 0; i < kBlockWords; ++i)
        config.words[i] = registerValue(registers, kBlockStart + 4 * static_cast<uint32_t>(i));
    // Shift and width in each entry select the bits: with 0xE4 in 0x2954, isp_dpcc_ro_2_g is (0xE4
    // >> 4) & 3 = 2 and isp_dpcc_ro_2_rb is (0xE4 >> 6) & 3 = 3. The threshold entries add the set
    // stride, so isp_dpcc_rg_fac_3_g is read from 0x2928 + 0x28 = 0x2950, the word just before the
    // rank-order limits.
    decodeFields(registers, kDecodedFields, config);
}

// `table` must hold at least the number of entries printed, the smaller of isp_dpcc_bp_number and
// `tableSize`; it is not touched when that number is zero.
void printRegisters(const Logger& logger, const Config& config, const int32_t* table, int tableSize) {
    // Leaving here spares the formatting of every word, field and table entry when nothing would
    // be shown.
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "m_moduleName = DPCC_<n>\n");
    logger.print(LOG_INFO, "%-27s= 0x%08x\n", "isp_dpcc_in_soft_rst", static_cast<unsigned>(config.isp_dpcc_in_soft_rst));
    logger.print(LOG_INFO, "%-27s= 0x%08x\n", "isp_dpcc_regs_bayer_pat",
                 static_cast<unsigned>(config.isp_dpcc_regs_bayer_pat));
    // Stops one short of kBlockWords because kWordNames has only 24 names; index 24 would read
    // past its end. The omitted word still appears below as isp_dpcc_bp_number.
    for (int i = 0; i < kBlockWords - 1; ++i)
        logger.print(LOG_INFO, "%-27s= 0x%08x\n", kWordNames[i], static_cast<unsigned>(config.words[i]));
    // Table order is print order, so moving an entry in kDecodedFields moves its log line.
    for (const F& field : kDecodedFields) {
        // Comparing member pointers identifies the field without a string compare. The field is
        // still decoded into the Config; only its line is left out.
        if (field.member == &Config::isp_dpcc_rnd_red_blue1_enable) continue;  // has no line of its own
        logger.print(LOG_INFO, "%-31s= %d\n", field.name, config.*(field.member));
    }
    // The count field is 12 bits wide and can reach 4095, more than the 2048 entries of the table,
    // so it is capped: a count of 3000 with a `tableSize` of 2048 prints 2048 lines. A count of 0
    // prints none.
    const int entries = config.isp_dpcc_bp_number < tableSize ? config.isp_dpcc_bp_number : tableSize;
    for (int i = 0; i < entries; ++i)
        logger.print(LOG_INFO, "isp_dpcc_bp_table[%4d] = 0x%08x\n", i, static_cast<unsigned>(table[i]));
}

}  // namespace algmod::dpcc
