// Bayer block tone mapping (instance "DrcBayer", registers 0x3500-0x3610): the stage.
#include "isp_core/drc_bayer/src/default/drc_bayer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "driver/shared/register_map.h"
#include "driver/shared/stage_values_drc_bayer.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_apply.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_statistics.h"
#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

using namespace drcbayer;

// Tone-maps a Bayer frame block by block, with curves that lag one enabled frame behind. For a
// disabled stage procMain only rescales the samples; otherwise compute sets up the parameters,
// measures the frame, maps it and then keeps the new curves for the next call. The frame counter
// in the register file tells whether earlier curves may be used: the disabled and small-frame
// paths set it to -1, and a count of 0 means plain reduction.
const StageProfile kDrcBayerProfile = {
    "===> IspDrcBayer::initMain finished",
    "===> IspDrcBayer::procMain finished",
    "DRC disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
    /*copyImageNumbers=*/false,
};

constexpr int kGreyImageBits = 10;
constexpr int kOutputImageBits = 16;

// compute calls this once per frame, so the frame's statistics and its mapping work from one
// snapshot of the process-wide values.
Wdr4Tuning currentWdr4Tuning() {
    Wdr4Tuning t;
    t.globalStrength = WDR4_global_strength;
    t.highStrength = WDR4_high_strength;
    t.strength = WDR4_strength;
    t.lowStrength = WDR4_low_strength;
    t.linearLowStrength = wdr4LinearLowStrength;
    t.contrast = WDR4_contrast;
    t.flatStrength = WDR4_flat_strength;
    t.flatThreshold = WDR4_flat_thr;
    t.exposureRatio = wdr4ExposureRatio;
    t.ratioLsvs = wdr4RatioLsvs;
    return t;
}

// Planes beyond the first (none in the Bayer chain) only change depth.
void copyFurtherPlanes(const Image& input, Image& output) {
    const int planes = std::min(input.getPlaneCount(), output.getPlaneCount());
    for (int i = 1; i < planes; ++i) {
        const ImageComponent& in = *input.getPlane(i);
        copyToDepth(samplePlane(in), in.getBits(), *output.getPlane(i));
    }
}

}  // namespace

// The sensor index is read once here and decodeRegisters does not refresh it, so the stage keeps
// the same frame counter for its lifetime. Without a register file it is 0.
IspDrcBayer::IspDrcBayer(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kDrcBayerProfile),
      sensorIndex_(registers == nullptr
                       ? 0
                       : static_cast<int>(fixp::field(registerBits(*registers, reg::ISP_SENSOR_CTRL), 20, 2))) {}

void IspDrcBayer::decodeRegisters() { registerWords_ = loadWdr3RegisterWords(registerFile()); }

void IspDrcBayer::configureForImage(int imageNumber) {
    (void)imageNumber;  // no per-image section: the registers are loaded again
    decodeRegisters();
}

void IspDrcBayer::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
}

// The mapped samples are narrower than this depth and are moved to its top bits: a 12-bit 0xABC is
// stored as 0xABC0.
void IspDrcBayer::rewriteOutputFormat(ImageInfo& info) {
    info.lumaBits = kOutputImageBits;
    info.chromaBits = kOutputImageBits;
}

void IspDrcBayer::createOwnedImages(const ImageInfo& outputFormat) {
    ImageInfo greyFormat = outputFormat;
    greyFormat.lumaBits = kGreyImageBits;
    greyFormat.chromaBits = kGreyImageBits;
    greyImage_.reset(Image::create(greyFormat));
    // compute dereferences the grey image without a check, so creation has to succeed here.
    if (greyImage_ == nullptr) logger.fatal("cannot create the grey image of format %s", greyFormat.toString().c_str());
}

void IspDrcBayer::procMain(Image* input) {
    // This return skips pushOutput and leaves the frame counter as it was.
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    Image& output = *outputImage;
    const ImageComponent& in = *input->getPlane(0);
    const ImageComponent& out = *output.getPlane(0);
    if (logger.isEnabled(LOG_INFO)) {
        logger.print(LOG_INFO, "input wxh  = %d x %d", input->getInfo().width, input->getInfo().height);
        logger.print(LOG_INFO, "output wxh = %d x %d", output.getInfo().width, output.getInfo().height);
    }
    // Has to come before the isEnabled test, which reads the reloaded words: a changed enable bit
    // then counts from this image on. Images numbered 1 or lower use the words already held.
    if (input->ImageNumber > 1) configureForImage(input->ImageNumber);
    std::printf("DRC_bayer start!\n");
    // The disabled copy loops over the output's size and the tone mapping over the input's, so
    // unequal sizes would index outside one of the planes.
    if (in.getWidth() != out.getWidth() || in.getHeight() != out.getHeight())
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.getWidth(), in.getHeight(),
                     out.getWidth(), out.getHeight());

    if (isEnabled()) {
        compute(*input, output);
    } else {
        logger.print(LOG_INFO, "%s", "DRC disabled.");
        // The next enabled frame raises this to 0 and is only reduced, instead of being mapped
        // through curves from before the gap.
        registerFile().drcBayerFrameCount[sensorIndex_] = -1;
        copyDisabled(*input, output);
    }
    logger.print(LOG_INFO, "%s", "===> IspDrcBayer::procMain finished");
    pushOutput();
}

// A pure shift between the two depths, without clipping: a 10-bit 0x200 becomes 0x8000 at 16 bits,
// and a 20-bit sample loses its low 4 bits.
void IspDrcBayer::copyDisabled(const Image& input, Image& output) {
    const ImageComponent& in = *input.getPlane(0);
    copyToDepth(samplePlane(in), in.getBits(), *output.getPlane(0));
    copyFurtherPlanes(input, output);
}

void IspDrcBayer::reduceSmallFrame(const Image& input, Image& output) {
    const globalRegiVari& r = registerFile();
    const ImageComponent& in = *input.getPlane(0);
    logger.print(LOG_WARNING, "frame of %d x %d is below %d x %d: no blocks, samples only reduced to %d bits",
                 in.getWidth(), in.getHeight(), kWdr3MinimumSide, kWdr3MinimumSide, r.drcBayerOutBits);
    // The same reduction as for a first frame: with widths of 20 and 12 bits, a working value of
    // 0x80000 becomes 0x800 and is stored as 0x8000 at 16 bits.
    reduceToOutputBits(samplePlane(in), input.getInfo().lumaBits, r.drcBayerInBits, r.drcBayerOutBits,
                       *output.getPlane(0));
    copyFurtherPlanes(input, output);
}

void IspDrcBayer::compute(const Image& input, Image& output) {
    globalRegiVari& r = registerFile();
    const int inBits = r.drcBayerInBits, outBits = r.drcBayerOutBits;
    // These limits keep the output shift inBits - outBits from going negative and the 32-bit masks
    // 1u << bits defined.
    if (inBits < 15 || inBits > 31 || outBits < 1 || outBits > inBits)
        logger.fatal("tone-mapping widths of %d and %d bits not supported", inBits, outBits);
    // A reference, so the reset and the increment below change the register file itself.
    int64_t& frameCount = r.drcBayerFrameCount[sensorIndex_];
    const ImageComponent& in = *input.getPlane(0);

    // The statistics need one sample per block column and row: a smaller frame has no
    // curves to build, and the next large enough frame starts afresh.
    if (!setupParameters(in.getWidth(), in.getHeight(), inBits, outBits, WDR4_global_strength, params_)) {
        frameCount = -1;
        reduceSmallFrame(input, output);
        return;
    }
    frameCount += 1;  // 0 on the first enabled frame
    // The parameters come from the set-up on every enabled frame, also while the firmware
    // drives the block (wdr4CurveUpdate 0): of its registers the stage uses only the enable.
    params_.m_wdr3_output_shift = inBits - outBits;
    const Wdr4Tuning tuning = currentWdr4Tuning();
    const BlockGrid grid = makeBlockGrid(params_, in.getWidth(), in.getHeight());
    const Wdr3Frame frame{params_, wdr3Tables(), grid, tuning, input.getInfo().lumaBits, inBits, outBits};

    auto statistics = std::make_unique<BlockStatistics>();
    clearBlockStatistics(*statistics);
    // Also fills the grey image, and runs on a first frame too, since the next frame needs its
    // curves.
    const FrameStatistics result = computeBlockStatistics(frame, samplePlane(in), *greyImage_->getPlane(0), *statistics);
    frameAverage_ = result.average;
    // Only the low 32 bits go to the register, so 0x100000005 would arrive as 5; frameAverage_ is
    // 64 bits wide.
    storeRegister(r, reg::ISP_WDR3_FRAME_AVERAGE, static_cast<int32_t>(static_cast<uint32_t>(result.average)));
    storeRegister(r, reg::ISP_WDR3_FRAME_STD, static_cast<int32_t>(static_cast<uint32_t>(result.deviation)));

    params_.m_wdr3_global_strength = tuning.globalStrength;
    applyToneMapping(frame, samplePlane(in), frameCount == 0, {wdr3LastBlockAverage, wdr3LastBlockCurve},
                     *output.getPlane(0));
    copyFurtherPlanes(input, output);

    // Must follow applyToneMapping, which reads these arrays as the previous frame's; an earlier
    // copy would map the frame through its own curves. At count 0 they are filled here without
    // having been read, so count 1 is the first tone-mapped frame.
    for (int b = 0; b < kBlockCount; ++b) {
        wdr3LastBlockAverage[b] = statistics->blocks[b].average;
        for (int k = 0; k < kCurvePoints; ++k) wdr3LastBlockCurve[b][k] = statistics->blocks[b].bins[k];
    }
}

}  // namespace algmod
