// White-balance measurement (AwbMeas).
#include "isp_core/awb_meas/src/default/awb_meas.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "isp_core/common/register_fields.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

using awbmeas::Config;

// Decodes the block's registers into a Config, runs the white-pixel measurement on the input's RGB
// planes and stores the count and packed means back in the register file. The arithmetic sits in
// the kernel functions; this class supplies their settings and handles registers, logging and
// format checks. decodeRegisters has to run before compute and printRegisters, since both read the
// members it fills.
constexpr uint32_t kAwbDoneBit = 0x10;
constexpr uint32_t kProp = 0x0510;
constexpr uint32_t kFrames = 0x0524;
constexpr uint32_t kRef = 0x0528;
constexpr uint32_t kThresh = 0x052C;

// Each row gives a name, register address, lowest bit, width and target member. Decoding and
// printing both walk this table, so a new row takes part in both. For example, the threshold word
// 0xE9C01010 splits into awb_max_y 0xE9, awb_min_y__max_g 0xC0, awb_max_csum 0x10 and awb_min_c
// 0x10.
constexpr RegisterField<Config> kAwbMeasFields[] = {
    {"awb_enable", reg::ISP_CTRL, 7, 1, false, &Config::awb_enable},
    {"awb_meas_mode", kProp, 31, 1, false, &Config::awb_meas_mode},
    {"awb_max_en", kProp, 2, 1, false, &Config::awb_max_en},
    {"awb_mode", kProp, 0, 2, false, &Config::awb_mode},
    {"awb_h_offs", 0x0514, 0, 32, false, &Config::awb_h_offs},
    {"awb_v_offs", 0x0518, 0, 32, false, &Config::awb_v_offs},
    {"awb_h_size", 0x051C, 0, 32, false, &Config::awb_h_size},
    {"awb_v_size", 0x0520, 0, 32, false, &Config::awb_v_size},
    {"awb_ref_cb__max_b", kRef, 0, 8, false, &Config::awb_ref_cb__max_b},
    {"awb_ref_cr__max_r", kRef, 8, 8, false, &Config::awb_ref_cr__max_r},
    {"awb_max_y", kThresh, 24, 8, false, &Config::awb_max_y},
    {"awb_min_y__max_g", kThresh, 16, 8, false, &Config::awb_min_y__max_g},
    {"awb_max_csum", kThresh, 8, 8, false, &Config::awb_max_csum},
    {"awb_min_c", kThresh, 0, 8, false, &Config::awb_min_c},
};

const StageProfile kAwbMeasProfile = {
    "===> Isp64AwbMeas::initMain finished",
    "===> Isp64AwbMeas::procMain finished",
    "",
    SizeLines::None,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

Isp64AwbMeas::Isp64AwbMeas(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kAwbMeasProfile, OutputWrites::EverySample) {}

// The raw words are kept beside the decoded fields because printRegisters shows both; the frames
// word has no row in the table and is only printed.
void Isp64AwbMeas::decodeRegisters() {
    decodeFields(registerFile(), kAwbMeasFields, config_);
    prop_ = registerBits(registerFile(), kProp);
    frames_ = registerBits(registerFile(), kFrames);
    ref_ = registerBits(registerFile(), kRef);
    thresh_ = registerBits(registerFile(), kThresh);
}

void Isp64AwbMeas::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "%s", logger.getName().c_str());
    // A constant: no register is read for this line.
    logger.print(LOG_INFO, "isp64_awb_meas_soft_rst = 0x0");
    logger.print(LOG_INFO, "isp64_awb_meas_regs_awb_prop = 0x%x", prop_);
    logger.print(LOG_INFO, "isp64_awb_meas_regs_awb_frames = 0x%x", frames_);
    logger.print(LOG_INFO, "isp64_awb_meas_regs_awb_ref = 0x%x", ref_);
    logger.print(LOG_INFO, "isp64_awb_meas_regs_awb_thresh = 0x%x", thresh_);
    for (const RegisterField<Config>& f : kAwbMeasFields)
        logger.print(LOG_INFO, "isp64_awb_meas_regs_%s = 0x%x", f.name, static_cast<uint32_t>(config_.*(f.member)));
}

void Isp64AwbMeas::checkInputFormat(const ImageInfo& info) {
    // Comparing the two depths first lets the luma check below stand for chroma as well.
    if (info.lumaBits != info.chromaBits) logger.fatal("bit depth of luma and chroma differs");
    requireLumaDepth(info, {8, 10, 12, 16});
}

void Isp64AwbMeas::compute(const Image& input, Image& output) {
    const ImageInfo& info = input.getInfo();
    logger.print(LOG_INFO, "Start processing Image%d (%dx%d)...", input.ImageNumber, info.width, info.height);
    // The switch is tested here because isEnabled is always true. When it is off, the result
    // registers and the done bit keep their earlier values.
    if (config_.awb_enable == 1 && config_.awb_mode > 0) {
        const RgbPlanes planes = rgbPlanesOf(input);
        // The smaller of both sizes keeps the scan inside the planes if they are smaller than the
        // image info says.
        const int width = std::min(info.width, planes.width()), height = std::min(info.height, planes.height());
        const awbmeas::Result result = awbmeas::formResult(awbmeas::measure(config_, planes, width, height));
        storeRegister(registerFile(), reg::ISP_AWB_WHITE_CNT, static_cast<int32_t>(result.whiteCount));
        // The first mean sits in bits 16-23, the second in 8-15, the third in 0-7; with no white
        // pixel the word is 0x00FFFFFF.
        storeRegister(registerFile(), reg::ISP_AWB_MEAN, static_cast<int32_t>(result.mean));
        // ORed in so other status bits survive, and set last so that both results are in place
        // before the done bit appears.
        orRegister(registerFile(), reg::ISP_MEAS_STATUS, kAwbDoneBit);
    }
    // Outside the condition, so the output is filled even when nothing is measured.
    Image::assign(output, input);
    logger.print(LOG_INFO, "... finished");
}

}  // namespace algmod
