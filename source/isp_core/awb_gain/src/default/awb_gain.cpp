// White-balance gain and green equilibration (Awb_gain, ISP_CTRL bit 7, 0x0538, 0x053C).
#include "isp_core/awb_gain/src/default/awb_gain.h"

#include <string>
#include <vector>

#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/awb_gain/src/default/green_equilibration.h"
#include "isp_core/common/register_fields.h"
#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

using awbgain::Config;

// The empty bypass text fits a stage that runs for each picture: the enable bit is only passed on
// in the configuration and does not skip compute().
const StageProfile kAwbGainProfile = {
    "===> Isp64AwbGain::initMain finished",
    "===> Isp64AwbGain::procMain finished",
    "",  // never bypassed
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

constexpr unsigned kAwbEnableBit = 7;  // of ISP_CTRL

// Keys of the per-image section "AwbGain_<n>": the fields with the prefix "m_cfg_", taken
// as written (the register addresses are not used here).
constexpr RegisterField<Config> kAwbGainKeys[] = {
    {"isp64_awb_gain_soft_rst", 0, 0, 32, false, &Config::isp64_awb_gain_soft_rst},
    {"isp64_awb_gain_regs_awb_enable", 0, 0, 32, false, &Config::isp64_awb_gain_regs_awb_enable},
    {"isp64_awb_gain_regs_bayer_pat", 0, 0, 32, false, &Config::isp64_awb_gain_regs_bayer_pat},
    {"isp64_awb_gain_gain_rb", 0, 0, 32, false, &Config::isp64_awb_gain_gain_rb},
    {"isp64_awb_gain_gain_g", 0, 0, 32, false, &Config::isp64_awb_gain_gain_g},
    {"isp64_awb_gain_gain_r", 0, 0, 32, false, &Config::isp64_awb_gain_gain_r},
    {"isp64_awb_gain_gain_b", 0, 0, 32, false, &Config::isp64_awb_gain_gain_b},
    {"isp64_awb_gain_gain_gr", 0, 0, 32, false, &Config::isp64_awb_gain_gain_gr},
    {"isp64_awb_gain_gain_gb", 0, 0, 32, false, &Config::isp64_awb_gain_gain_gb},
};

// Depths the shifts of the datapath can take without leaving 32-bit samples.
constexpr int kMaxDepth = 30;

}  // namespace

Isp64AwbGain::Isp64AwbGain(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kAwbGainProfile) {}

// Reloads the configuration from the register file, replacing what a per-image section left in
// these fields. The two packed gain words must be read before decodeGains(), which derives the
// four channel gains from them.
void Isp64AwbGain::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    config_.isp64_awb_gain_soft_rst = 0;
    config_.isp64_awb_gain_regs_bayer_pat = bayerPatternCode();
    config_.isp64_awb_gain_regs_awb_enable = static_cast<int32_t>(fixp::field(registerBits(r, reg::ISP_CTRL), kAwbEnableBit, 1));
    config_.isp64_awb_gain_gain_rb = registerValue(r, reg::ISP64_AWB_GAIN_GAIN_RB);
    config_.isp64_awb_gain_gain_g = registerValue(r, reg::ISP64_AWB_GAIN_GAIN_G);
    awbgain::decodeGains(config_);
}

void Isp64AwbGain::printRegisters() {
    logger.print(LOG_INFO, "m_moduleName = isp64_awb_gain_<n>\n");
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_soft_rst       = 0x%x\n", config_.isp64_awb_gain_soft_rst);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_regs_bayer_pat = 0x%x\n", config_.isp64_awb_gain_regs_bayer_pat);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_gain_r         = 0x%x\n", config_.isp64_awb_gain_gain_r);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_gain_gr        = 0x%x\n", config_.isp64_awb_gain_gain_gr);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_gain_gb        = 0x%x\n", config_.isp64_awb_gain_gain_gb);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_gain_b         = 0x%x\n", config_.isp64_awb_gain_gain_b);
    logger.print(LOG_INFO, "m_cfg_isp64_awb_gain_regs_awb_enable= 0x%x\n", config_.isp64_awb_gain_regs_awb_enable);
    // The gains always follow the two words again, whatever a per-image section set.
    awbgain::decodeGains(config_);
}

// Lays the keys of one image, for example section "AwbGain_3" with key
// "m_cfg_isp64_awb_gain_gain_rb", over the values already in config_. To change a gain, set the
// packed words gain_rb or gain_g: the single-channel gains are derived again from those words.
void Isp64AwbGain::configureForImage(int imageNumber) {
    readFieldKeys("AwbGain_" + std::to_string(imageNumber), "m_cfg_", kAwbGainKeys, config_);
    // Needed before printing, because printRegisters() logs the channel gains first and decodes
    // them only at its end.
    awbgain::decodeGains(config_);
    printRegisters();
}

void Isp64AwbGain::checkInputFormat(const ImageInfo& info) {
    // compute() takes lumaBits as the one input depth, so a different chroma depth could not be
    // honoured.
    requireEqualBitRanges(info);
    requireGrayscale(info);
    // Input, calculation and output depth must each lie in 1..30, since the datapath shifts
    // between all three; 0 or 31 is refused.
    for (int bits : {info.lumaBits, registerFile().awbGainCalcBits, registerFile().awbGainOutBits})
        if (bits < 1 || bits > kMaxDepth) logger.fatal("bitrange of %d not supported", bits);
}

// Sets both depths alike. compute() reads its output depth back from the output image, so this
// format has to be in place before it runs.
void Isp64AwbGain::rewriteOutputFormat(ImageInfo& info) {
    info.lumaBits = registerFile().awbGainOutBits;
    info.chromaBits = registerFile().awbGainOutBits;
}

void Isp64AwbGain::compute(const Image& input, Image& output) {
    const int pattern = config_.isp64_awb_gain_regs_bayer_pat;
    // Checked here and not while decoding, because a per-image key can put any 32-bit number into
    // the pattern.
    if (pattern < 0 || pattern > 3) logger.fatal("invalid bayer pattern (%d) selected.", pattern);
    const ImageComponent& plane = *input.getPlane(0);
    const awbgain::Depths depths = {input.getInfo().lumaBits, registerFile().awbGainCalcBits,
                                    output.getInfo().lumaBits};
    // By default the gains read straight from the input plane, without a copy.
    awbgain::SampleRows rows = {plane.getPixel(0, 0), plane.getStride(), plane.getWidth(), plane.getHeight()};
    // Declared outside the branch because rows.first may point into this buffer until applyGains()
    // has finished.
    std::vector<int32_t> equalised;
    // Only the value 1 turns the equilibration on. The switch and its threshold are tuning values,
    // not fields of config_, so a per-image section does not reach them.
    if (green_balance_enable == 1) {
        // The plane gets a border of kGreenBorder samples on each side, giving the filter
        // neighbours at the picture's edges. Source and result are separate buffers, so already
        // filtered samples are not read back as input.
        const std::vector<int32_t> extended = awbgain::extendPlane(plane);
        const int columns = plane.getWidth() + 2 * awbgain::kGreenBorder;
        const int extendedRows = plane.getHeight() + 2 * awbgain::kGreenBorder;
        equalised.resize(extended.size());
        awbgain::greenEquilibrate(extended.data(), equalised.data(), columns, extendedRows, depths.input, pattern,
                                  green_balance_thr);
        // Skips the top border rows and then the left border, so that first is the picture's own
        // sample (0, 0). With a border of 2 and a width of 8, for instance, columns would be 12
        // and the offset 2 * 12 + 2 = 26.
        rows.first = equalised.data() + awbgain::kGreenBorder * columns + awbgain::kGreenBorder;
        // The stride must change together with first, as rows now lie in the wider buffer. Width
        // and height stay those of the picture, which keeps the border out of the output.
        rows.stride = columns;
    }
    // Runs with or without equilibration, since it is also the step that fills the output plane
    // and brings the samples to the output depth.
    awbgain::applyGains(config_, depths, rows, *output.getPlane(0));
}

}  // namespace algmod
