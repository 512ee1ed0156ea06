// Demosaic filter of the earlier build (instance "Filt", 0x05A4, 0x2500-0x254C, CAC words):
// register fetch and print, and the bypass or the eleven steps.
#include "isp_core/filt/src/v1/filt.h"

#include <vector>

#include "driver/shared/register_map.h"
#include "driver/shared/v1_tuning_values.h"
#include "isp_core/common/register_fields.h"
#include "isp_core/filt/src/v2/chromatic_aberration.h"

namespace algmod::v1 {
namespace {

// The filter's threshold, weight and factor words (0x2500 is ISP_FILT_MODE).
constexpr uint32_t kThreshBl0 = 0x2528;
constexpr uint32_t kThreshBl1 = 0x252C;
constexpr uint32_t kThreshSh0 = 0x2530;
constexpr uint32_t kThreshSh1 = 0x2534;
constexpr uint32_t kLumWeight = 0x2538;
constexpr uint32_t kFacSh1 = 0x253C;
constexpr uint32_t kFacSh0 = 0x2540;
constexpr uint32_t kFacMid = 0x2544;
constexpr uint32_t kFacBl0 = 0x2548;
constexpr uint32_t kFacBl1 = 0x254C;

// Thresholds and factors are compared and multiplied as signed numbers in the steps, so a word
// with bit 31 set counts as negative there: 0xFFFFFFFF becomes -1.
int32_t word(const globalRegiVari& r, uint32_t address) { return static_cast<int32_t>(registerBits(r, address)); }

}  // namespace

Isp64Filt::Isp64Filt(const std::string& name, globalRegiVari* registers)
    : FiltStageBase(name, registers, OutputWrites::Part) {}  // not shown to write every sample

// Works in two stages: the words are first gathered in a fresh FiltRegisters, which
// printRegisters() shows, then copied under other names into the settings that filterFrame()
// reads. The input depth is not part of it; compute() adds that before the filter runs.
void Isp64Filt::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    FiltRegisters f;
    const uint32_t demosaic = registerBits(r, reg::ISP_DEMOSAIC);
    // A word of 0x0404 gives threshold 4 and, through bit 10, bypass 1. The mask limits the
    // threshold to 0..255, and 255 is the value at which step 2 makes no direction decision.
    f.regs_demosaic_th = static_cast<int32_t>(demosaic & 0xFFu);
    f.regs_dem_bypass = static_cast<int32_t>((demosaic >> 10) & 1u);
    f.regs_bayer_pat = bayerPatternCode();
    f.isp_filt_mode = registerBits(r, reg::ISP_FILT_MODE);
    f.isp_filt_thresh_bl0 = word(r, kThreshBl0);
    f.isp_filt_thresh_bl1 = word(r, kThreshBl1);
    f.isp_filt_thresh_sh0 = word(r, kThreshSh0);
    f.isp_filt_thresh_sh1 = word(r, kThreshSh1);
    f.isp_filt_lum_weight = registerBits(r, kLumWeight);
    f.isp_filt_fac_sh1 = word(r, kFacSh1);
    f.isp_filt_fac_sh0 = word(r, kFacSh0);
    f.isp_filt_fac_mid = word(r, kFacMid);
    f.isp_filt_fac_bl0 = word(r, kFacBl0);
    f.isp_filt_fac_bl1 = word(r, kFacBl1);
    f.isp_cac_ctrl = registerBits(r, reg::ISP_CAC_CTRL);
    // The active CAC words as the driver's ISP_CTRL write with bit 9 copied them: no run
    // raises the update latch that would refresh them here.
    for (int k = 0; k < 7; ++k) f.cacActive[k] = static_cast<uint32_t>(r.cacActive[k]);
    // Assigned as a whole, so no field of an earlier fetch survives.
    fields_ = f;

    filt::Settings& s = settings_;
    s.pattern = f.regs_bayer_pat;
    s.threshold = f.regs_demosaic_th;
    s.mode = f.isp_filt_mode;
    s.threshBl0 = f.isp_filt_thresh_bl0;
    s.threshBl1 = f.isp_filt_thresh_bl1;
    s.threshSh0 = f.isp_filt_thresh_sh0;
    s.threshSh1 = f.isp_filt_thresh_sh1;
    s.lumWeight = f.isp_filt_lum_weight;
    s.facSh1 = f.isp_filt_fac_sh1;
    s.facSh0 = f.isp_filt_fac_sh0;
    s.facMid = f.isp_filt_fac_mid;
    s.facBl0 = f.isp_filt_fac_bl0;
    s.facBl1 = f.isp_filt_fac_bl1;
    // The two edge factors come from the tuning values, not from a register, so they have no field
    // in FiltRegisters and no line in the register print.
    s.whiteEdgeFactor = ::v1::white_edge_factor;
    s.blackEdgeFactor = ::v1::black_edge_factor;
    s.cac = dmsc::decodeCacConfig(f.isp_cac_ctrl, f.cacActive);
}

void Isp64Filt::printRegisters() {
    // Leaves before the list and its strings are built when INFO lines are off.
    if (!logger.isEnabled(LOG_INFO)) return;
    const FiltRegisters& f = fields_;
    const auto hex = [](const char* label, uint32_t value) {
        return FieldLine{label, static_cast<int32_t>(value), FieldFormat::Hex};
    };
    // The order of this list is the order of the printed lines. The control word shown is the one
    // read directly; cacActive[0] has no line, and the print starts at cacActive[1].
    const std::vector<FieldLine> lines = {
        hex("m_isp_filt_mode", f.isp_filt_mode),
        hex("m_isp_filt_thresh_bl0", static_cast<uint32_t>(f.isp_filt_thresh_bl0)),
        hex("m_isp_filt_thresh_bl1", static_cast<uint32_t>(f.isp_filt_thresh_bl1)),
        hex("m_isp_filt_thresh_sh0", static_cast<uint32_t>(f.isp_filt_thresh_sh0)),
        hex("m_isp_filt_thresh_sh1", static_cast<uint32_t>(f.isp_filt_thresh_sh1)),
        hex("m_isp_filt_lum_weight", f.isp_filt_lum_weight),
        hex("m_isp_filt_fac_sh0", static_cast<uint32_t>(f.isp_filt_fac_sh0)),
        hex("m_isp_filt_fac_sh1", static_cast<uint32_t>(f.isp_filt_fac_sh1)),
        hex("m_isp_filt_fac_mid", static_cast<uint32_t>(f.isp_filt_fac_mid)),
        hex("m_isp_filt_fac_bl0", static_cast<uint32_t>(f.isp_filt_fac_bl0)),
        hex("m_isp_filt_fac_bl1", static_cast<uint32_t>(f.isp_filt_fac_bl1)),
        hex("m_isp_cac_ctrl", f.isp_cac_ctrl),
        hex("m_isp_cac_count_start", f.cacActive[1]),
        hex("m_isp_cac_a", f.cacActive[2]),
        hex("m_isp_cac_b", f.cacActive[3]),
        hex("m_isp_cac_c", f.cacActive[4]),
        hex("m_isp_cac_x_norm", f.cacActive[5]),
        hex("m_isp_cac_y_norm", f.cacActive[6]),
        hex("m_regs_demosaic_th", static_cast<uint32_t>(f.regs_demosaic_th)),
        {"m_regs_dem_bypass", f.regs_dem_bypass, FieldFormat::Signed},
        {"m_regs_bayer_pat", f.regs_bayer_pat, FieldFormat::Signed},
    };
    // Passed as an argument to "%s", so a percent sign in the text is not taken as a format.
    for (const std::string& text : formatFieldLines(lines)) logger.print(LOG_INFO, "%s", text.c_str());
}

void Isp64Filt::compute(const Image& input, Image& output) {
    requireOutputSize(input, output);
    // On this path settings_.inputBits keeps its former value; the copy does not use it.
    if (fields_.regs_dem_bypass == 1) {
        bypassCopy(input, output);
        return;
    }
    // Must be set before filterFrame(): step 1 scales the samples to 12 bits with it and step 3
    // derives its shift to 8 bits and its sample maximum from it.
    settings_.inputBits = inputBits();
    const ImageComponent& in = *input.getPlane(0);
    const filt::RgbOut out = {planeOf(*output.getComponentR()), planeOf(*output.getComponentG()),
                              planeOf(*output.getComponentB())};
    // The planes are handed over as views on the images' own samples, so the filter writes
    // straight into the output. The callback logs each step's title at the moment that step is
    // announced.
    filt::filterFrame(settings_, {in.getPixel(0, 0), in.getWidth(), in.getHeight(), in.getStride()}, out,
                      [this](const char* step) { logger.print(LOG_INFO, "%s", step); });
}

}  // namespace algmod::v1
