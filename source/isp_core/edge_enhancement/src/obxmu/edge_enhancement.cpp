// Edge enhancement (instance "EDGE_ENHANCEMENT", 0x3900-0x3914): the stage around the kernel:
// parameters, console set-up lines, register recomposition and the 10-bit averages.
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"

#include <cstdio>
#include <vector>

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/register_fields.h"
#include "isp_core/common/stage_register_log.h"
#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

// Register printing at configure time is off because printSetUp issues the register lines itself
// from compute, once the frame's parameters and curves have been printed.
const StageProfile kEdgeEnhancementProfile = {
    "===> IspEdgeEnhancement::initMain finished",
    "===> IspEdgeEnhancement::procMain finished",
    "EDGE_ENHANCEMENT disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
};

// Layout of the control word: bit 0 enable, bit 1, bits 3-10 strength, bits 11-18.
constexpr uint32_t kCtrlEnable = 1u << 0;
// printRegisters writes this bit as 0 in each word it composes, and takeActiveWords does not read
// it.
constexpr uint32_t kCtrlBit1 = 1u << 1;
constexpr unsigned kStrengthShift = 3;
constexpr unsigned kCtrlHighShift = 11;
constexpr uint32_t kByte = 0xFFu;
constexpr uint32_t kHalf = 0xFFFFu;

// The parameters an enabled frame takes from the [EDGE_ENHANCEMENT] values: the
// firmware luma gains win when they are above 0.
void takeDriverValues(EdgeEnhancementSettings& s) {
    // In driver mode the on/off decision comes from this value, so bit 0 of the active control
    // word has no influence on isEnabled.
    s.enable = edge_enhan_enable;
    // Each direction falls back on its own: with EE_y_up_gain_fw = 400, EE_y_down_gain_fw = 0 and
    // edge_enhan_y_gain = 300, upGain is 400 and downGain is 300.
    s.params.upGain = EE_y_up_gain_fw > 0 ? EE_y_up_gain_fw : edge_enhan_y_gain;
    s.params.downGain = EE_y_down_gain_fw > 0 ? EE_y_down_gain_fw : edge_enhan_y_gain;
    s.params.detailGain = edge_enhan_more_detail;
    s.params.chromaEdgeGain = edge_enhan_uv_gain;
    s.params.strength = edge_enhan_strength;
}

// Without the driver the same fields come from the active words, in the layout
// printRegisters composes.
void takeActiveWords(EdgeEnhancementSettings& s, uint32_t ctrl, uint32_t yGain, uint32_t uvGain) {
    s.enable = static_cast<int32_t>(ctrl & kCtrlEnable);
    // Eight bits can hold up to 255, but the kernel clips the strength to 0..128, where 128 means
    // the fully processed picture. A control word of 0x401 gives enable 1 and strength 128.
    s.params.strength = static_cast<int32_t>(fixp::field(ctrl, kStrengthShift, 8));
    s.params.upGain = static_cast<int32_t>(fixp::field(yGain, 0, 16));
    s.params.downGain = static_cast<int32_t>(fixp::field(yGain, 16, 16));
    s.params.chromaEdgeGain = static_cast<int32_t>(fixp::field(uvGain, 0, 16));
    s.params.detailGain = static_cast<int32_t>(fixp::field(uvGain, 16, 16));
}

void printWords(uint32_t ctrl, uint32_t yGain, uint32_t uvGain) {
    std::printf("ISP_EdgeEnhancement_CTRL    %08x  \n", ctrl);
    std::printf("ISP_EdgeEnhancement_Y_GAIN\t%08x  \n", yGain);
    std::printf("ISP_EdgeEnhancement_UV_GAIN\t%08x  \n", uvGain);
}

// One composition step: place `value` into `word` under `mask` at `shift`, then show the
// word and the parameter placed.
void place(uint32_t& word, uint32_t mask, unsigned shift, uint32_t value, int32_t parameter) {
    // The old field is cleared first, so bits outside it survive. The value is cut to the mask
    // while the parameter is printed whole: a strength of 300 stores 44 in its eight bits but
    // shows as 0000012c.
    word = (word & ~(mask << shift)) | ((value & mask) << shift);
    std::printf("%08x, %08x\n", word, static_cast<uint32_t>(parameter));
}

// "\nEffect <what>:%f\n", then every point as "%d ".
void printCurve(const char* what, float value, const ee::Curve& curve) {
    std::printf("\nEffect %s:%f\n", what, static_cast<double>(value));
    for (int32_t point : curve) std::printf("%d ", point);
}

// The stride of plane 0 is used for all three planes, so they must share one row layout. It counts
// samples, since the kernel adds it to int32_t pointers.
ee::PlaneRows rowsOf(const Image& image) {
    return {{image.getPlane(0)->getPixel(0, 0), image.getPlane(1)->getPixel(0, 0), image.getPlane(2)->getPixel(0, 0)},
            image.getPlane(0)->getStride()};
}

ee::MutablePlaneRows rowsOf(Image& image) {
    return {{image.getPlane(0)->getPixel(0, 0), image.getPlane(1)->getPixel(0, 0), image.getPlane(2)->getPixel(0, 0)},
            image.getPlane(0)->getStride()};
}

}  // namespace

IspEdgeEnhancement::IspEdgeEnhancement(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kEdgeEnhancementProfile) {}

// The format is checked before the old output image is released and a new one is created, so the
// new image is built from an info that has passed through checkInputFormat.
void IspEdgeEnhancement::initMain(ImageInfo& info) {
    logger.configure();
    moduleRegistry.insert(logger.getName());
    requiredInfo.window = false;
    requiredInfo.windowDontCare = false;
    checkInputFormat(info);
    releaseOutputImage();
    outputImage = Image::create(info);
    if (outputImage == nullptr) logger.fatal("cannot create an output image of format %s", info.toString().c_str());
    std::printf("\n===> IspEdgeEnhancement::initMain finished\n");
}

// The three active words are read in driver mode too, because printRegisters starts its
// composition from them. Settings are built in a local and assigned whole, so nothing from the
// previous frame carries over.
void IspEdgeEnhancement::decodeRegisters() {
    activeCtrl_ = registerBits(registerFile(), reg::ISP_EE_CTRL_SHD);
    activeYGain_ = registerBits(registerFile(), reg::ISP_EE_Y_GAIN_SHD);
    activeUvGain_ = registerBits(registerFile(), reg::ISP_EE_UV_GAIN_SHD);
    EdgeEnhancementSettings s;
    if (eeDriverMode != 0)
        takeDriverValues(s);
    else
        takeActiveWords(s, activeCtrl_, activeYGain_, activeUvGain_);
    s.sensorGain = eeSensorGain;
    takeCurves(s);
    settings_ = s;
}

// Curves come from the tuning values in both modes; no register holds them. Contrast 1 gives the
// identity (point 16 is 512 * 0.5 = 256, its own grey level), and saturation 1 with dark 0 gives
// 1024 everywhere, which leaves chroma unscaled.
void IspEdgeEnhancement::takeCurves(EdgeEnhancementSettings& s) const {
    s.contrast = EE_contrast;
    s.saturation = EE_saturation;
    s.params.contrast = ee::contrastCurve(EE_contrast);
    s.params.saturation = ee::saturationCurve(EE_saturation, EE_saturation_dark);
}

void IspEdgeEnhancement::configureForImage(int imageNumber) {
    (void)imageNumber;
    decodeRegisters();
}

void IspEdgeEnhancement::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
}

void IspEdgeEnhancement::printRegisters() {
    if (logger.isEnabled(LOG_INFO)) {
        const std::vector<FieldLine> lines = {
            {"ISP_EdgeEnhancement_CTRL_SHD", static_cast<int32_t>(activeCtrl_), FieldFormat::Hex},
            {"ISP_EdgeEnhancement_Y_GAIN_SHD", static_cast<int32_t>(activeYGain_), FieldFormat::Hex},
            {"ISP_EdgeEnhancement_UV_GAIN_SHD", static_cast<int32_t>(activeUvGain_), FieldFormat::Hex},
        };
        for (const std::string& text : formatFieldLines(lines)) logger.print(LOG_INFO, "%s", text.c_str());
    }
    // Working on copies keeps the active words as decoded. Control bits 19-31 are not placed
    // below, so they pass through from the active word.
    uint32_t ctrl = activeCtrl_, yGain = activeYGain_, uvGain = activeUvGain_;
    printWords(ctrl, yGain, uvGain);
    const ee::Params& p = settings_.params;
    place(ctrl, 1u, 0, 1u, 1);
    place(ctrl, 1u, 1, 0u, 0);
    place(ctrl, kByte, kStrengthShift, static_cast<uint32_t>(p.strength), p.strength);
    place(ctrl, kByte, kCtrlHighShift, 0u, 0);
    place(yGain, kHalf, 0, static_cast<uint32_t>(p.upGain), p.upGain);
    place(yGain, kHalf, 16, static_cast<uint32_t>(p.downGain), p.downGain);
    place(uvGain, kHalf, 0, static_cast<uint32_t>(p.chromaEdgeGain), p.chromaEdgeGain);
    place(uvGain, kHalf, 16, static_cast<uint32_t>(p.detailGain), p.detailGain);
    printWords(ctrl, yGain, uvGain);
    const uint32_t addresses[3] = {reg::ISP_EE_CTRL, reg::ISP_EE_Y_GAIN, reg::ISP_EE_UV_GAIN};
    const uint32_t words[3] = {ctrl, yGain, uvGain};
    for (int k = 0; k < 3; ++k) {
        // The targets are the programmed addresses, not the _SHD ones that decodeRegisters reads.
        storeRegister(registerFile(), addresses[k], static_cast<int32_t>(words[k]));
        writeStageRegisterLine(registerLogFile, addresses[k], words[k]);
    }
}

void IspEdgeEnhancement::printGainAndStrength() {
    std::printf("EE current gain:%f\n", static_cast<double>(settings_.sensorGain));
    std::printf("EE current strength:%d\n", settings_.params.strength);
    logger.print(LOG_INFO, "EE current gain:%f", static_cast<double>(settings_.sensorGain));
    logger.print(LOG_INFO, "EE current strength:%d", settings_.params.strength);
}

// The register store happens inside printRegisters, so on this path the programmed words are
// rewritten only while the log is on and its file is open.
void IspEdgeEnhancement::printRegistersToOpenLog() {
    if (registerLogOn != 0 && registerLogFile != nullptr) printRegisters();
}

void IspEdgeEnhancement::printSetUp() {
    printGainAndStrength();
    printCurve("contrast", settings_.contrast, settings_.params.contrast);
    printCurve("saturation", settings_.saturation, settings_.params.saturation);
    printRegistersToOpenLog();
}

// The size check comes first because the width, height and stride of plane 0 then stand for every
// plane of both images. The console order is input averages, set-up lines, kernel table, then the
// luma average.
void IspEdgeEnhancement::compute(const Image& input, Image& output) {
    requireRgbOfOneSize(input, output);
    const int width = input.getPlane(0)->getWidth(), height = input.getPlane(0)->getHeight();
    const ee::PlaneRows source = rowsOf(input);

    // These sums use the top ten bits of each 16-bit input sample, before any curve is applied.
    const std::array<float, 3> sums = ee::planeSums10(source, width, height);
    const float pixels = static_cast<float>(width * height);
    std::printf("gamma_averge:%f, %f, %f\n", static_cast<double>(sums[0] / pixels),
                static_cast<double>(sums[1] / pixels), static_cast<double>(sums[2] / pixels));
    printSetUp();
    std::printf("%s", ee::kernelTableText().c_str());
    // The returned sum is of the input's luma after the contrast curve, before detail boost and
    // blending, so EE_average does not change with strength or the gains.
    const float lumaSum = ee::enhancePicture(settings_.params, source, rowsOf(output), width, height);
    std::printf("EE_average:%f\n", static_cast<double>(lumaSum / pixels));
}

}  // namespace algmod
