// 3A statistics and firmware simulation (3AM, 0x26A0-0x26BC).
#include "isp_core/v3am/src/default/v3am.h"

#include <cstdio>
#include <string>

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/register_fields.h"
#include "isp_core/v3am/src/default/v3am_firmware.h"
#include "isp_core/v3am/src/default/v3am_sample_lines.h"
#include "isp_core/v3am/src/default/v3am_shading_model.h"
#include "isp_core/v3am/src/default/v3am_simulation.h"
#include "isp_core/v3am/src/default/v3am_state.h"
#include "isp_core/v3am/src/default/v3am_trace.h"

namespace algmod {
namespace {

using v3am::BlockWindow;

// Copies the picture through and, on request, measures block statistics and applies simulated
// exposure and white-balance gains to the copy. Register decoding supplies the window and Bayer
// pattern; compute() may replace the window, then passes it to measure(), whose sums feed
// runFirmware(). The shading model and the previous white-balance gains live in process-wide
// state, so they outlast a frame and are shared between instances. The model must be stored there
// before runFirmware() reads it.
const StageProfile kV3amProfile = {
    "===> Isp64V3am::initMain finished",
    "===> Isp64V3am::procMain finished",
    "",  // never bypassed: the picture is always copied
    SizeLines::None,
    /*printRegistersOnConfigure=*/true,
};

// Horizontal values sit in the low half of a word and vertical ones in the high half. The inverses
// take the form that initialWindow() computes, 65536 divided by the block size and rounded: a
// width of 120 gives 546.
constexpr RegisterField<BlockWindow> kWindowFields[] = {
    {"isp_expv2_enable", reg::ISP_EXPV2_CTRL, 0, 1, false, &BlockWindow::enable},
    {"isp_expv2_h_offset", reg::ISP_EXPV2_OFFS_SHD, 0, 13, false, &BlockWindow::hOffset},
    {"isp_expv2_v_offset", reg::ISP_EXPV2_OFFS_SHD, 16, 13, false, &BlockWindow::vOffset},
    {"isp_expv2_block_width", reg::ISP_EXPV2_BLOCK_SIZE_SHD, 0, 9, false, &BlockWindow::blockWidth},
    {"isp_expv2_block_height", reg::ISP_EXPV2_BLOCK_SIZE_SHD, 16, 9, false, &BlockWindow::blockHeight},
    {"isp_expv2_h_inverse", reg::ISP_EXPV2_PARAM_SHD, 0, 16, false, &BlockWindow::hInverse},
    {"isp_expv2_v_inverse", reg::ISP_EXPV2_PARAM_SHD, 16, 16, false, &BlockWindow::vInverse},
};

// Depths the normalising shifts can take.
constexpr int kMaxDepth = 31;

// Reads the globals on each call, so a changed tuning value takes effect with the next firmware
// frame. The weights follow the order of the light-source table, because the firmware indexes both
// with the same match.
v3am::FirmwareValues configuredValues() {
    v3am::FirmwareValues values;
    values.time = V3AM_ae_time;
    values.analogGain = V3AM_ae_again;
    values.digitalGain = V3AM_ae_dgain;
    values.target = V3AM_ae_target;
    for (int i = 0; i < v3am::kLightSources; ++i) values.weights[i] = V3AM_awb_weights[i];
    return values;
}

}  // namespace

Isp64V3am::Isp64V3am(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kV3amProfile, OutputWrites::EverySample) {}

void Isp64V3am::decodeRegisters() {
    // This window holds only until compute(), which overwrites it when the firmware is enabled;
    // the pattern code stays as decoded.
    decodeFields(registerFile(), kWindowFields, window_);
    patternCode_ = bayerPatternCode();
}

void Isp64V3am::printRegisters() {
    printFieldLines(logger, "V3AM_<n>", {{"m_cfg_isp_expv2_enable", window_.enable, FieldFormat::Unsigned}});
}

// Accepts depths 1 to 31; the same depth is later handed to the block measurement and to the gain
// simulation.
void Isp64V3am::checkInputFormat(const ImageInfo& info) {
    if (info.lumaBits < 1 || info.lumaBits > kMaxDepth) logger.fatal("bitrange of %d not supported", info.lumaBits);
}

int Isp64V3am::sensorId() const {
    return static_cast<int>((registerBits(registerFile(), reg::ISP_SENSOR_CTRL) >> 20) & 3u);
}

void Isp64V3am::compute(const Image& input, Image& output) {
    const ImageInfo& info = input.getInfo();
    logger.print(LOG_INFO, "input image size = %d x %d", info.width, info.height);
    // Copied before anything can return early, so a frame without statistics still passes on its
    // picture unchanged.
    Image::assign(output, input);

    const bool firmware = V3AM_enable != 0;
    // Block sizes are rounded down to even numbers, so a quotient of 121 becomes 120 and a very
    // small picture can end with a block size of 0. The measurable() test below catches windows
    // that cannot be used.
    if (firmware) window_ = v3am::initialWindow(info.width, info.height);
    if ((firmware || window_.enable == 1) && !v3am::measurable(window_)) {
        logger.print(LOG_WARNING, "input of %d x %d gives a block of %d x %d samples: no 3A statistics this frame",
                     info.width, info.height, window_.blockWidth, window_.blockHeight);
        // Leaves the previous gains untouched, so the next measurable frame compares against the
        // last successful one.
        return;
    }
    if (firmware) {
        v3am::processState().shadingModel = v3am::buildShadingModel();
        std::fputs(v3am::initialisationTrace(window_, patternCode_).c_str(), stdout);
    }
    // The firmware window has enable set to 1, so zero sums arise only when the firmware is off,
    // and then nothing reads them. In that case a measurement serves just to write the sample
    // files.
    const v3am::BlockSums sums = window_.enable == 1 ? measure(sideInput_ != nullptr ? *sideInput_ : input)
                                                     : v3am::BlockSums{};
    if (firmware) runFirmware(sums, input, output);
}

v3am::BlockSums Isp64V3am::measure(const Image& picture) {
    const int ispId = registerFile().ispId;
    v3am::SampleFile inputFile(dumpDirectory_, "data", ispId, sensorId(), frameNumber);
    v3am::SampleFile measuredFile(dumpDirectory_, "valid_data", ispId, sensorId(), frameNumber);
    // A file that cannot be created is logged but does not stop the measurement, as the sums are
    // still needed.
    for (const v3am::SampleFile* file : {&inputFile, &measuredFile})
        if (!file->isOpen()) logger.print(LOG_ERROR, "cannot create %s", file->path().c_str());

    const v3am::BlockSums sums = v3am::measureBlocks(*picture.getPlane(0), picture.getInfo().lumaBits, window_,
                                                     patternCode_, inputFile.lines(), measuredFile.lines());
    // Closing here reports write errors before the sums are returned; the isOpen() test keeps a
    // failed creation from being reported a second time.
    for (v3am::SampleFile* file : {&inputFile, &measuredFile})
        if (file->isOpen() && !file->close()) logger.print(LOG_ERROR, "cannot write %s", file->path().c_str());
    return sums;
}

void Isp64V3am::runFirmware(const v3am::BlockSums& sums, const Image& input, Image& output) {
    v3am::ProcessState& state = v3am::processState();
    const v3am::FirmwareResult result =
        v3am::runFirmware(sums, configuredValues(), state.previousGains, state.shadingModel);
    // Stores the gains after normalisation. The next frame uses them for its change and stability
    // figures; they do not damp the new gains.
    state.previousGains = result.whiteBalance.applied;

    const int bits = input.getInfo().lumaBits;
    // Joins white balance and exposure into one gain per position of the 2 x 2 quad. With a target
    // of 100, an average of 50 gives an exposure gain of 2, while an average of 200 would give 0.5
    // and is held at 1.0.
    const v3am::QuadValues gains = v3am::quadGains(patternCode_, result.whiteBalance.applied, result.exposure.gain);
    // Reads the chain input, even when the statistics came from the side input, and overwrites the
    // copy made in compute().
    const v3am::SimulationSums simulated =
        v3am::applyQuadGains(*input.getPlane(0), bits, gains, *output.getPlane(0));
    // Counts 2 x 2 quads, i.e. samples per Bayer channel: 1920 x 1080 gives 518400.
    const int pixels = (input.getInfo().width * input.getInfo().height) / 4;  // at least 32 x 32 here
    std::fputs(v3am::firmwareTrace(result, gains, simulated, pixels).c_str(), stdout);
}

}  // namespace algmod
