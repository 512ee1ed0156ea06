// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): register decoding.
#include "isp_core/stitching/src/default/hdr_combine_config.h"

#include "isp_core/common/bayer.h"
#include "isp_core/common/register_fields.h"

namespace algmod {

namespace {

using Field = RegisterField<HdrCombineConfig>;

// Turns the stitching block's registers into one HdrCombineConfig. Fields that map to a single
// scalar member are listed in a table and read in one pass. Values repeated per exposure, per
// colour or per curve point are read by loops that compute each register address from a base and a
// stride. Decoding only reads the register file and keeps no state, so repeating it on unchanged
// registers gives the same config. The width codes stay raw in the config, and hdrDepthsOf turns
// them into bit depths as a separate step.
constexpr uint32_t kCtrl = 0x3300;
constexpr uint32_t kExpBits = 0x330C;
constexpr uint32_t kGreyWeights = 0x3310;
constexpr uint32_t kBlackLevels = 0x3314;   // 4 registers per exposure
constexpr uint32_t kRatioLsShd = 0x334C;
constexpr uint32_t kRatioLsvsShd = 0x3350;
constexpr uint32_t kLsTransition = 0x3354;
constexpr uint32_t kLsvsTransition = 0x3358;
constexpr uint32_t kVsThresholds = 0x335C;
constexpr uint32_t kMode = 0x336C;
constexpr uint32_t kCurveOffset = 0x3380;
constexpr uint32_t kCurvePoints = 0x33B4;   // points 1-15, three per register
constexpr uint32_t kAwbGains = 0x33C8;      // G then RB register per exposure
constexpr uint32_t kVsGain = 0x33E0;
constexpr uint32_t kOutOffsets = 0x33F8;    // R/Gr, then Gb/B

// Curve point 0 has no register field, so its value is fixed here and the register points start at
// index 1.
constexpr int32_t kCurvePointZero = 1023;

// Each row gives a name, register, lowest bit, bit count and destination member. Rows may share a
// register, as the kCtrl rows do, but their bit ranges must not overlap. For example, 0x03050700
// in kExpBits gives code 3 for L, 5 for S, 7 for VS and 0 for LS, which are depths of 12, 16, 20
// and 0 bits.
const Field kFields[] = {
    {"enable", kCtrl, 0, 1, false, &HdrCombineConfig::m_cfg_enable},
    {"ctrl_bit1", kCtrl, 1, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit1},
    {"ctrl_bit2", kCtrl, 2, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit2},
    {"bayer_pattern", kCtrl, 3, 2, false, &HdrCombineConfig::m_cfg_bayer_pattern},
    {"ctrl_bit5", kCtrl, 5, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit5},
    {"ctrl_bit6", kCtrl, 6, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit6},
    {"ctrl_bit7", kCtrl, 7, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit7},
    {"ctrl_bit8", kCtrl, 8, 1, false, &HdrCombineConfig::m_cfg_ctrl_bit8},
    {"combine_mode", kCtrl, 9, 2, false, &HdrCombineConfig::m_cfg_combine_mode},
    {"base_frame_selection", kCtrl, 11, 1, false, &HdrCombineConfig::m_cfg_base_frame_selection},
    {"linear_combine_enable", kCtrl, 12, 1, false, &HdrCombineConfig::m_cfg_linear_combine_enable},
    {"bypass_select", kCtrl, 13, 2, false, &HdrCombineConfig::m_cfg_bypass_select},
    {"wb_enable", kCtrl, 19, 1, false, &HdrCombineConfig::m_cfg_wb_enable},
    {"exp_bits_l", kExpBits, 24, 8, false, &HdrCombineConfig::m_cfg_exp_bits_l},
    {"exp_bits_s", kExpBits, 16, 8, false, &HdrCombineConfig::m_cfg_exp_bits_s},
    {"exp_bits_vs", kExpBits, 8, 8, false, &HdrCombineConfig::m_cfg_exp_bits_vs},
    {"exp_bits_ls", kExpBits, 0, 8, false, &HdrCombineConfig::m_cfg_exp_bits_ls},
    {"grey_weight_max", kGreyWeights, 0, 8, false, &HdrCombineConfig::m_cfg_grey_weight_max},
    {"grey_weight_mid", kGreyWeights, 8, 8, false, &HdrCombineConfig::m_cfg_grey_weight_mid},
    {"grey_weight_min", kGreyWeights, 16, 8, false, &HdrCombineConfig::m_cfg_grey_weight_min},
    {"ratio_ls_0", kRatioLsShd, 0, 12, false, &HdrCombineConfig::m_cfg_ratio_ls_0},
    {"ratio_ls_1", kRatioLsShd, 12, 12, false, &HdrCombineConfig::m_cfg_ratio_ls_1},
    {"ratio_lsvs_0", kRatioLsvsShd, 0, 12, false, &HdrCombineConfig::m_cfg_ratio_lsvs_0},
    {"ratio_lsvs_1", kRatioLsvsShd, 12, 12, false, &HdrCombineConfig::m_cfg_ratio_lsvs_1},
    {"ls_trans_start", kLsTransition, 16, 12, false, &HdrCombineConfig::m_cfg_ls_trans_start},
    {"ls_trans_mul", kLsTransition, 0, 16, false, &HdrCombineConfig::m_cfg_ls_trans_mul},
    {"lsvs_trans_start", kLsvsTransition, 16, 12, false, &HdrCombineConfig::m_cfg_lsvs_trans_start},
    {"lsvs_trans_mul", kLsvsTransition, 0, 16, false, &HdrCombineConfig::m_cfg_lsvs_trans_mul},
    {"vs_offset_val", kVsThresholds, 0, 12, false, &HdrCombineConfig::m_cfg_vs_offset_val},
    {"vs_valid_thresh", kVsThresholds, 12, 12, false, &HdrCombineConfig::m_cfg_vs_valid_thresh},
    {"ext_bit_vs", kVsThresholds, 24, 4, false, &HdrCombineConfig::m_cfg_ext_bit_vs},
    {"ext_bit_ls", kVsThresholds, 28, 4, false, &HdrCombineConfig::m_cfg_ext_bit_ls},
    {"hdr_combine_mode", kMode, 0, 32, false, &HdrCombineConfig::m_reg_hdr_combine_mode},
    {"curve_offset", kCurveOffset, 0, 32, false, &HdrCombineConfig::m_cfg_curve_offset},
    {"vs_add_gain", kVsGain, 0, 9, false, &HdrCombineConfig::m_cfg_vs_add_gain},
    {"long_sat_thresh", kVsGain, 12, 12, false, &HdrCombineConfig::m_cfg_long_sat_thresh},
};

// A per-colour field: the register of colour `position`, its bits.
struct PhaseField {
    // Indexes the destination HdrPhaseValues, so a table may list the colours in register order
    // while the result stays in bayer::Position order.
    int position;
    uint32_t offset;  // from the block's first register
    unsigned shift;
    unsigned width;
};

// White-balance gains of one exposure: the G register (Gr high, Gb low), then RB.
constexpr PhaseField kGainFields[] = {
    {bayer::kGreenRed, 0, 16, 10},
    {bayer::kGreenBlue, 0, 0, 10},
    {bayer::kRed, 4, 16, 10},
    {bayer::kBlue, 4, 0, 10},
};

// Here red comes first and shares its register with the green of the red rows, unlike the gain
// registers, where the two greens share one. The two tables are therefore not interchangeable.
constexpr PhaseField kOffsetFields[] = {
    {bayer::kRed, 0, 16, 12},
    {bayer::kGreenRed, 0, 0, 12},
    {bayer::kGreenBlue, 4, 16, 12},
    {bayer::kBlue, 4, 0, 12},
};

// Byte distances between the register groups of consecutive exposures: four black-level registers,
// or two gain registers, of 4 bytes each.
constexpr uint32_t kExposureBlackLevelStride = 16;
constexpr uint32_t kExposureGainStride = 8;
constexpr int kCurvePointsPerRegister = 3;
constexpr unsigned kCurvePointBits = 10;

// Reads a single field outside the table. The widths used here are at most 12 bits, so the
// conversion to a signed value cannot turn negative.
int32_t bitsOf(const globalRegiVari& registers, uint32_t address, unsigned shift, unsigned width) {
    return static_cast<int32_t>(fixp::field(registerBits(registers, address), shift, width));
}

}  // namespace

HdrCombineConfig decodeHdrCombineRegisters(const globalRegiVari& registers) {
    HdrCombineConfig config;
    decodeFields(registers, kFields, config);
    // The exposure index selects both the register group and the config entry, so HdrExposure must
    // keep the order of the register blocks.
    for (int e = 0; e < kHdrExposureCount; ++e) {
        // Each colour has a whole register here. Exposure 1, colour 2 is read from 0x3314 + 16 + 8
        // = 0x332C.
        for (int p = 0; p < 4; ++p)
            config.m_cfg_black_level[e][p] =
                registerValue(registers, kBlackLevels + kExposureBlackLevelStride * e + 4u * p);
        // For exposure 2 the blue gain comes from 0x33C8 + 16 + 4 = 0x33DC, bits 0-9.
        for (const PhaseField& f : kGainFields)
            config.m_cfg_awb_gain[e][f.position] =
                bitsOf(registers, kAwbGains + kExposureGainStride * e + f.offset, f.shift, f.width);
    }
    for (const PhaseField& f : kOffsetFields)
        config.m_cfg_out_offset[f.position] = bitsOf(registers, kOutOffsets + f.offset, f.shift, f.width);

    config.m_cfg_curve_points[0] = kCurvePointZero;
    // Points are packed three to a register from the low bits up, which leaves the top two bits of
    // each register unread. Point 5 has slot 4, so it is taken from the second register, 0x33B8,
    // at bits 10-19.
    for (int i = 1; i < kHdrCurvePointCount; ++i) {
        // Point 1 occupies the first slot, so the slot number lags the point index by one.
        const int slot = i - 1;
        config.m_cfg_curve_points[i] =
            bitsOf(registers, kCurvePoints + 4u * (slot / kCurvePointsPerRegister),
                   kCurvePointBits * (slot % kCurvePointsPerRegister), kCurvePointBits);
    }
    return config;
}

// Gives the depths as programmed. A code of 0 yields depth 0, which the preparation treats as an
// absent exposure, so callers must not take it for a real sample width.
HdrDepths hdrDepthsOf(const HdrCombineConfig& config) {
    return {{hdrDepthOfCode(config.m_cfg_exp_bits_l), hdrDepthOfCode(config.m_cfg_exp_bits_s),
             hdrDepthOfCode(config.m_cfg_exp_bits_vs)},
            hdrDepthOfCode(config.m_cfg_exp_bits_ls)};
}

}  // namespace algmod
