// Denoise pre-filter (instance "Dpf", registers 0x2800-0x2870).
#include "isp_core/dpf/src/default/dpf.h"

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

// Runs the denoise pre-filter stage on the five delayed line images and the optional gain image of
// the defect-pixel correction. Configuring copies registers and active parameter copies into
// config_, which the filter and the register print then read. For each frame procMain carries the
// image numbers over, compute collects the wired inputs and either filters or passes the frame
// through, and the output is pushed on. The images must be connected with setInputImage before
// processing, because procMain's own input is only a carrier for the numbers.
const StageProfile kDpfProfile = {
    "===> Isp64Dpf::initMain finished",
    "===> Isp64Dpf::procMain finished",
    "Denoising Prefilter disabled.",
    SizeLines::None,
    /*printRegistersOnConfigure=*/false,  // decodeRegisters prints
};

// Active copies in `dpfActive`: noise-function gains R, Gr, Gb, B, then inverse strengths R, G, B.
enum DpfActiveIndex : int { kNfGainR = 0, kNfGainGr, kNfGainGb, kNfGainB, kInvStrenR, kInvStrenG, kInvStrenB };

// compute reads two bits from here, giving a sensor number of 0 to 3.
constexpr unsigned kSensorIdShift = 20;  // ISP_SENSOR_CTRL bits 20-21

}  // namespace

Isp64Dpf::Isp64Dpf(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kDpfProfile) {}

// Slot 0 takes the gain image, slots 1 to 5 line images 0 to 4. Only the pointer is kept, so the
// image must outlive the processing that reads it. A slot out of range is ignored without a
// message, and null disconnects a slot.
void Isp64Dpf::setInputImage(int slot, const Image* image) {
    if (slot >= 0 && slot < kInputCount) inputs_[static_cast<size_t>(slot)] = image;
}

// Null means either an unconnected slot or one out of range.
const Image* Isp64Dpf::getInputImage(int slot) const {
    return slot >= 0 && slot < kInputCount ? inputs_[static_cast<size_t>(slot)] : nullptr;
}

// Also called from compute for later images, so the registers are decoded again for them.
void Isp64Dpf::configureForImage(int imageNumber) {
    (void)imageNumber;  // the per-image section "DPF_<n>" holds no keys of this stage
    decodeRegisters();
}

// Fills config_ completely before printing it, since printRegisters reads config_ and not the
// registers.
void Isp64Dpf::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    dpf::Config& c = config_;
    c.isp_dpf_mode = registerBits(r, reg::ISP_DPF_MODE);
    // Strengths and noise-function gains come from the active copies, not from the register words.
    // Their places are fixed by DpfActiveIndex, gains at 0 to 3 and strengths at 4 to 6, so
    // whatever fills dpfActive must use the same order.
    c.isp_dpf_inv_stren_r = static_cast<uint32_t>(r.dpfActive[kInvStrenR]);
    c.isp_dpf_inv_stren_g = static_cast<uint32_t>(r.dpfActive[kInvStrenG]);
    c.isp_dpf_inv_stren_b = static_cast<uint32_t>(r.dpfActive[kInvStrenB]);
    c.isp_dpf_s_weight_g_1_4 = registerBits(r, reg::ISP_DPF_S_WEIGHT_G_1_4);
    c.isp_dpf_s_weight_g_5_6 = registerBits(r, reg::ISP_DPF_S_WEIGHT_G_5_6);
    c.isp_dpf_s_weight_rb_1_4 = registerBits(r, reg::ISP_DPF_S_WEIGHT_RB_1_4);
    c.isp_dpf_s_weight_rb_5_6 = registerBits(r, reg::ISP_DPF_S_WEIGHT_RB_5_6);
    // The curve is likewise taken from its active copy, point by point.
    for (int i = 0; i < dpf::kNllPoints; ++i) c.isp_dpf_nll_coeff[i] = r.dpfNllActive[i];
    c.isp_dpf_nf_gain_r = static_cast<uint32_t>(r.dpfActive[kNfGainR]);
    c.isp_dpf_nf_gain_gr = static_cast<uint32_t>(r.dpfActive[kNfGainGr]);
    c.isp_dpf_nf_gain_gb = static_cast<uint32_t>(r.dpfActive[kNfGainGb]);
    c.isp_dpf_nf_gain_b = static_cast<uint32_t>(r.dpfActive[kNfGainB]);
    c.reg_bayer_pat = bayerPatternCode();
    c.reg_awb_enable = static_cast<int>(fixp::field(registerBits(r, reg::ISP_CTRL), 7, 1));
    // White-balance gains 0x100 = 1.0: GR and R in bits 16-25, GB and B in bits 0-9.
    const uint32_t gainG = registerBits(r, reg::ISP64_AWB_GAIN_GAIN_G);
    const uint32_t gainRb = registerBits(r, reg::ISP64_AWB_GAIN_GAIN_RB);
    // For example 0x01800100 gives GR 0x180 = 1.5 and GB 0x100 = 1.0. Ten bits reach 0x3FF, just
    // under 4.0.
    c.reg_awb_gain_gr = fixp::field(gainG, 16, 10);
    c.reg_awb_gain_gb = fixp::field(gainG, 0, 10);
    c.reg_awb_gain_r = fixp::field(gainRb, 16, 10);
    c.reg_awb_gain_b = fixp::field(gainRb, 0, 10);
    c.isp_lsc_ctrl = registerBits(r, reg::ISP_LSC_CTRL);
    printRegisters();
}

void Isp64Dpf::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    const dpf::Config& c = config_;
    logger.print(LOG_INFO, "m_moduleName = DPF_<n>\n");
    // Pairs in print order; the curve points and the remaining gains follow in their own loop and
    // lines.
    const struct {
        const char* name;
        uint32_t value;
    } words[] = {
        {"isp_dpf_mode", c.isp_dpf_mode},
        {"isp_dpf_inv_stren_r", c.isp_dpf_inv_stren_r},
        {"isp_dpf_inv_stren_g", c.isp_dpf_inv_stren_g},
        {"isp_dpf_inv_stren_b", c.isp_dpf_inv_stren_b},
        {"isp_dpf_s_weight_g_1_4", c.isp_dpf_s_weight_g_1_4},
        {"isp_dpf_s_weight_g_5_6", c.isp_dpf_s_weight_g_5_6},
        {"isp_dpf_s_weight_rb_1_4", c.isp_dpf_s_weight_rb_1_4},
        {"isp_dpf_s_weight_rb_5_6", c.isp_dpf_s_weight_rb_5_6},
    };
    for (const auto& word : words) logger.print(LOG_INFO, "%-23s = 0x%x", word.name, word.value);
    for (int i = 0; i < dpf::kNllPoints; ++i) {
        const std::string name = "isp_dpf_nll_coeff__" + std::to_string(i);
        logger.print(LOG_INFO, "%-23s = 0x%x", name.c_str(), static_cast<unsigned>(c.isp_dpf_nll_coeff[i]));
    }
    logger.print(LOG_INFO, "%-23s = 0x%x", "isp_dpf_nf_gain_r", c.isp_dpf_nf_gain_r);
    logger.print(LOG_INFO, "%-23s = 0x%x", "isp_dpf_nf_gain_gr", c.isp_dpf_nf_gain_gr);
    logger.print(LOG_INFO, "%-23s = 0x%x", "isp_dpf_nf_gain_gb", c.isp_dpf_nf_gain_gb);
    logger.print(LOG_INFO, "%-23s = 0x%x", "isp_dpf_nf_gain_b", c.isp_dpf_nf_gain_b);
    logger.print(LOG_INFO, "%-22s = 0x%x", "reg_bayer_pat", static_cast<unsigned>(c.reg_bayer_pat));
    logger.print(LOG_INFO, "%-22s = %d", "reg_awb_enable", c.reg_awb_enable);
    logger.print(LOG_INFO, "%-22s = 0x%x", "reg_awb_gain_r", c.reg_awb_gain_r);
    logger.print(LOG_INFO, "%-22s = 0x%x", "reg_awb_gain_gr", c.reg_awb_gain_gr);
    logger.print(LOG_INFO, "%-22s = 0x%x", "reg_awb_gain_gb", c.reg_awb_gain_gb);
    logger.print(LOG_INFO, "%-22s = 0x%x", "reg_awb_gain_b", c.reg_awb_gain_b);
}

void Isp64Dpf::checkInputFormat(const ImageInfo& info) {
    if (info.colorFormat != P_COLOR_GRAY) logger.fatal("color format not supported. Support only grayscale rsp. Bayer.");
    // Three rows are the least that leave one output row once rewriteOutputFormat has taken two
    // away.
    if (info.height < 3)
        logger.fatal("an input of %d rows holds no frame row: the line images carry two rows more than the frame",
                     info.height);
}

// An input of 1082 rows gives an output of 1080. The width stays as it is.
void Isp64Dpf::rewriteOutputFormat(ImageInfo& info) {
    info.height -= 2;  // the line images' two rows of delay
    info.lumaBits = 16;
    info.chromaBits = 16;
}

// The gain image may be absent and is then passed on as null, while all five line images are
// required. Line image i sits in slot i + 1 because slot 0 belongs to the gain.
dpf::Inputs Isp64Dpf::wiredInputs() const {
    dpf::Inputs wired;
    wired.gain = inputs_[0] != nullptr ? inputs_[0]->getPlane(0) : nullptr;
    for (int i = 0; i < 5; ++i) {
        const Image* line = inputs_[static_cast<size_t>(i) + 1];
        // The dereference below relies on fatal not returning.
        if (line == nullptr) logger.fatal("line image %d of the defect-pixel correction is not connected", i);
        wired.line[i] = line->getPlane(0);
    }
    return wired;
}

// With no input or no output image the call logs an error and returns before pushOutput, so
// nothing is handed on for that frame.
void Isp64Dpf::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    // The numbers come from the carrier image, whereas compute decides on decoding by the number
    // of line image 0.
    outputImage->ImageNumber = input->ImageNumber;
    outputImage->fieldNumber = input->fieldNumber;
    compute(*input, *outputImage);
    logger.print(LOG_INFO, "===> Isp64Dpf::procMain finished");
    pushOutput();
}

void Isp64Dpf::compute(const Image& input, Image& output) {
    (void)input;  // the carrier image holds no samples
    // Must come first: it checks that every line image is connected, and the lines below
    // dereference line image 0 without a test of their own.
    const dpf::Inputs wired = wiredInputs();
    logger.print(LOG_INFO, "input image size  = %d x %d", wired.line[0]->getWidth(), wired.line[0]->getHeight());
    logger.print(LOG_INFO, "output image size = %d x %d", output.getInfo().width, output.getInfo().height);
    const Image& line0 = *inputs_[1];
    // Decoding again before the filter runs lets register changes between images take effect.
    // Images numbered 0 or 1 use the configuration already in config_.
    if (line0.ImageNumber > 1) configureForImage(line0.ImageNumber);

    ImageComponent& out = *output.getPlane(0);
    // A disabled stage still writes its output, so procMain pushes an image in either case.
    if (!isEnabled()) {
        logger.print(LOG_INFO, "Denoising Prefilter disabled.");
        dpf::passThrough(wired, out);
        logger.print(LOG_INFO, "===> Isp64Dpf::Isp64Dpf_processing -bypassed- finished.");
        return;
    }
    // These four lines are written together before filterFrame starts, so they do not mark
    // progress through the steps.
    logger.print(LOG_INFO, "Executing Denoising Pre Filter component");
    logger.print(LOG_INFO, "Gain processing");
    logger.print(LOG_INFO, "NLL LUT processing");
    logger.print(LOG_INFO, "bilateral filter");
    // The first row of the first frame of sensor 0 filters along its own row only.
    const uint32_t sensorId = fixp::field(registerBits(registerFile(), reg::ISP_SENSOR_CTRL), kSensorIdShift, 2);
    // Both conditions are needed: a sensor control word of 0x00100000 holds sensor 1, so even
    // frame 0 is filtered without the restriction.
    const bool firstRowCentreOnly = frameNumber == 0 && sensorId == 0;
    const uint64_t zeroGains = dpf::filterFrame(config_, wired, firstRowCentreOnly, out);
    // filterFrame returns only a count, which becomes one line per zero gain. The level test keeps
    // the loop from running through a large count for nothing.
    if (logger.isEnabled(LOG_INFO))
        for (uint64_t i = 0; i < zeroGains; ++i) logger.print(LOG_INFO, "Zero Gain detected");
    logger.print(LOG_INFO, "===> Isp64Dpf::Isp64Dpf_processing finished.");
}

}  // namespace algmod
