// Earlier Bayer tone mapping (instance "DrcBayer").
#include "isp_core/drc_bayer/src/v1/drc_bayer.h"

#include <memory>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/v1_tuning_values.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_apply.h"
#include "isp_core/drc_bayer/src/shared/wdr3_register_words.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer_tone.h"

namespace algmod::v1 {
namespace {

using namespace drcbayer;

// Runs one frame at a time: procMain checks the images and takes the enabled or disabled path from
// bit 0 of the first register word. The state carried between frames lives in the register record
// per sensor: a frame counter, the block means and the block curves. passDisabled sets the counter
// to -1 and processEnabled raises it before use, so 0 marks a frame without a usable predecessor.
// The gains must be applied before this frame's means and curves overwrite the stored ones.
constexpr int kSensorsWithState = 2;  // block means and curves are kept for sensors 0 and 1

}  // namespace

IspDrcBayer::IspDrcBayer(const std::string& name, globalRegiVari* registers) : algmod::IspDrcBayer(name, registers) {}

void IspDrcBayer::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    if (logger.isEnabled(LOG_INFO)) {
        logger.print(LOG_INFO, "input wxh  = %d x %d", input->getInfo().width, input->getInfo().height);
        logger.print(LOG_INFO, "output wxh = %d x %d", outputImage->getInfo().width, outputImage->getInfo().height);
    }
    // The per-sensor arrays below are indexed by this number. Leaving here also skips pushOutput,
    // so such a frame hands nothing on.
    if (sensorIndex() >= kSensorsWithState) return;
    const ImageComponent& in = *input->getPlane(0);
    const ImageComponent& out = *outputImage->getPlane(0);
    if (in.getWidth() != out.getWidth() || in.getHeight() != out.getHeight())
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.getWidth(), in.getHeight(),
                     out.getWidth(), out.getHeight());
    if ((registerWords()[0] & 1u) != 0) {
        processEnabled(*input, *outputImage);
    } else {
        logger.print(LOG_INFO, "%s", "DRC disabled.");
        passDisabled(*input, *outputImage);
    }
    logger.print(LOG_INFO, "%s", "===> IspDrcBayer::procMain finished");
    pushOutput();
}

void IspDrcBayer::passDisabled(const Image& input, Image& output) {
    registerFile().drcBayerFrameCount[sensorIndex()] = -1;
    const ImageComponent& in = *input.getPlane(0);
    copyToDepth(samplePlane(in), in.getBits(), *output.getPlane(0));
}

void IspDrcBayer::processEnabled(const Image& input, Image& output) {
    globalRegiVari& r = registerFile();
    const int s = sensorIndex();
    const Wdr3Widths widths{input.getInfo().lumaBits, r.drcBayerInBits, r.drcBayerOutBits};
    // Keeping outBits at or below workBits stops the output shift from going negative, and the
    // limit of 31 keeps the 32-bit mask built from outBits defined.
    if (widths.workBits < 15 || widths.workBits > 31 || widths.outBits < 1 || widths.outBits > widths.workBits)
        logger.fatal("tone-mapping widths of %d and %d bits not supported", widths.workBits, widths.outBits);
    const ImageComponent& in = *input.getPlane(0);

    stage_ = decodeWdr3Params(registerWords());
    const bool selfProgrammed = ::v1::wdr3CurveUpdate != 0;
    if (selfProgrammed) stage_ = defaultParameters(r, stage_.enable, widths);
    // Overrides the register field in both cases: 20 working bits and 12 output bits give a shift
    // of 8.
    stage_.outputShift = widths.workBits - widths.outBits;
    // The block walk must stay within the 32 x 32 blocks and their tables.
    const char* problem = wdr3LayoutProblem(stage_, in.getWidth(), in.getHeight());
    if (*problem != '\0') {
        logger.print(LOG_WARNING, "%s for a frame of %d x %d: the frame passes as with the block disabled", problem,
                     in.getWidth(), in.getHeight());
        passDisabled(input, output);
        return;
    }
    int64_t& frameCount = r.drcBayerFrameCount[s];
    // Counted only once the layout is accepted: a refused frame goes through passDisabled, which
    // resets the counter, and the next accepted one starts again at 0.
    frameCount += 1;

    const BlockGrid grid = wdr3BlockGrid(stage_, in.getWidth(), in.getHeight());
    auto statistics = std::make_unique<BlockStatistics>();
    clearBlockStatistics(*statistics);
    Image* grey = getGreyImage();
    const Wdr3FrameSums sums = collectBlockStatistics(stage_, grid, samplePlane(in), widths, *statistics,
                                                      grey != nullptr ? grey->getPlane(0) : nullptr);
    // With 2000000 counted pixels of 512 the two registers receive 1000000 and 500000.
    storeRegister(r, reg::ISP_WDR3_FRAME_AVERAGE, static_cast<int32_t>(static_cast<uint32_t>(sums.sum >> 10)));
    storeRegister(r, reg::ISP_WDR3_FRAME_STD, static_cast<int32_t>(static_cast<uint32_t>(sums.sumSquares >> 20)));

    if (selfProgrammed) {
        // Needs this frame's sums, so the strength follows the current frame while the block
        // curves used below are those of the frame before.
        computeWdr3Strength(stage_, sums,
                            {::v1::WDR3_strength_fw, ::v1::WDR3_max_gain_fw, ::v1::WDR3_global_strength_fw});
        if (registerLogOn != 0 && registerLogFile != nullptr) printRegisters();
    }

    applyLocalGains(stage_, grid, samplePlane(in), widths, frameCount == 0,
                    {r.drcBayerBlockMean[s], r.drcBayerBlockCurve[s]}, *output.getPlane(0));
    // Saved after the gains have been applied, and on the first frame too, which gives the second
    // frame its curves. By now `bins` holds the finished curves instead of histograms.
    for (int b = 0; b < kBlockCount; ++b) {
        r.drcBayerBlockMean[s][b] = statistics->blocks[b].average;
        for (int k = 0; k < kWdr3Points; ++k) r.drcBayerBlockCurve[s][b][k] = statistics->blocks[b].bins[k];
    }
}

void IspDrcBayer::printRegisters() {
    globalRegiVari& r = registerFile();
    // Only the two statistics words survive from the load; the others are rebuilt from stage_.
    // processEnabled stores the statistics first, so they show this frame.
    const Wdr3RegisterWords words = encodeWdr3Params(stage_, loadWdr3RegisterWords(r));
    if (logger.isEnabled(LOG_INFO)) {
        logger.print(LOG_INFO, "DRC_BAYER%d", sensorIndex());
        for (int i = 0; i < kWdr3RegisterWordCount; ++i)
            logger.print(LOG_INFO, "%-30s: 0x%08x", wdr3WordName(i), words[static_cast<size_t>(i)]);
    }
    storeWdr3RegisterWords(r, words, registerLogOn != 0 ? registerLogFile : nullptr);
}

}  // namespace algmod::v1
