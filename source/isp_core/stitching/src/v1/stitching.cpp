// HDR stitching of the earlier build (ISP_STITCHING0, 0x3300-0x33FC): HdrCombine2::process.
#include "isp_core/stitching/src/v1/stitching.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "isp_core/common/bayer.h"
#include "isp_core/stitching/src/default/hdr_arith.h"
#include "isp_core/stitching/src/default/hdr_stitch_entry.h"
#include "isp_core/stitching/src/v1/hdr_combine_linear.h"
#include "vpp_core/diagnostics.h"

namespace algmod::v1 {
namespace {

// Blends the decoded exposures into one 20-bit Bayer frame and publishes the grey means for
// software to read. Control runs from process() through the optional set-up, the curve table, the
// settings check and the exposure preparation to either combine() or the bypass copy. The set-up
// rewrites config_, so whatever reads config_ for the blend has to come after it. Samples travel
// in signed work planes and become unsigned when copied to output_. The outcome is carried by
// wroteFrame_, since the return value is 0 on each path.
constexpr uint32_t kResult0 = 0x3384;  // ISP_STITCHING0_RESULT_0: means of the first grey pair
constexpr uint32_t kResult1 = 0x3388;  // ISP_STITCHING0_RESULT_1: means of the second grey pair
constexpr int kWorkDepth = 12;
constexpr int kOutputDepth = 20;
// Equals 2^20 - 1, so it has to change together with kOutputDepth.
constexpr int32_t kOutputMax = 0xFFFFF;
constexpr int kMaxCombinedDepth = 20;  // the blends scale their inputs up to the 20-bit range
constexpr int kMinExtension = -10;
constexpr int kMaxExtension = 31;

// The first mean goes to the upper half and the second to the lower: 0x0123 and 0x0045 give
// 0x01230045. Without the mask, a second mean that is negative or wider than 16 bits would spill
// into the first.
uint32_t packedMeans(std::pair<int32_t, int32_t> means) {
    return static_cast<uint32_t>(means.first) << 16 | (static_cast<uint32_t>(means.second) & 0xFFFFu);
}

}  // namespace

void HdrCombine2::addBayerOffsets(int32_t* plane, int bits, const HdrPhaseValues& offsets, int sign,
                                  bool clip) const {
    // The limit is computed even when clip is false, so the depth is clamped first to keep it
    // representable in 64 bits.
    const int64_t high = hdr::maxOfBits(std::clamp(bits, 0, 62));
    const size_t width = static_cast<size_t>(width_);
    for (int32_t y = 0; y < height_; ++y) {
        int32_t* row = plane + static_cast<size_t>(y) * width;
        // The Bayer pattern repeats every two columns, so two offsets looked up per row are enough
        // and column parity picks between them.
        const int64_t even = offsets[bayer::colourAt(config_.m_cfg_bayer_pattern, 0, y)];
        const int64_t odd = offsets[bayer::colourAt(config_.m_cfg_bayer_pattern, 1, y)];
        for (size_t x = 0; x < width; ++x) {
            const int64_t o = (x & 1) ? odd : even;
            // The offsets are 64-bit, so the sum cannot overflow before the clip; the result is
            // narrowed to 32 bits only when stored.
            int64_t v = sign > 0 ? row[x] + o : row[x] - o;
            if (clip) v = std::clamp<int64_t>(v, 0, high);
            row[x] = hdr::wrap32(v);
        }
    }
}

void HdrCombine2::logRegisters() const {
    if (registerLogOn && registerLogFile) logHdrStitchRegisters(registerLogFile, config_, width_, height_);
}

void HdrCombine2::setupHdrCombine() {
    // The v1:: qualifier is required: inside the class the plain name finds this member, which
    // hides the namespace function. Logging follows, so the log shows the overridden values rather
    // than the decoded ones.
    v1::setupHdrCombine(config_, tuning_);
    logRegisters();
}

// Returns the text that process() places in its error line, or null when the frame can be
// combined. A disabled combine passes at once because the bypass uses none of these settings. Both
// extension fields are checked for every layout, although the two-exposure layouts use only the
// long-short one.
const char* HdrCombine2::unsupportedSetting() const {
    if (config_.m_cfg_enable == 0) return nullptr;
    const HdrLayout layout = hdrLayoutOf(config_.m_reg_hdr_combine_mode);
    if ((layout == HdrLayout::ThreeExposures || layout == HdrLayout::CombinedLongShort) &&
        depths_.ls > kMaxCombinedDepth)
        return "a combined long-short depth above 20 bits";
    const auto outside = [](int ext) { return ext < kMinExtension || ext > kMaxExtension; };
    if (outside(config_.m_cfg_ext_bit_ls) || outside(config_.m_cfg_ext_bit_vs))
        return "extension bits outside -10..31";
    return nullptr;
}

// A zeroed frame still counts as written: process() sets wroteFrame_ afterwards, unlike the
// refusal from unsupportedSetting().
void HdrCombine2::zeroOutput() { std::fill(output_, output_ + pixelCount(), 0u); }

void HdrCombine2::combine(HdrWorkPlanes& planes, const VsCurveLut& lut) {
    const HdrLayout layout = hdrLayoutOf(config_.m_reg_hdr_combine_mode);
    if (layout == HdrLayout::None) {
        std::printf("%s", kHdrUnsupported);
        zeroOutput();
        return;
    }
    const HdrFrameSize size = frameSize();
    const int dOut = depths_.ls;
    // e1 belongs to the first combine, or to the single one of a two-exposure layout; e2 is used
    // only when very short is merged into LS.
    const int e1 = config_.m_cfg_ext_bit_ls, e2 = config_.m_cfg_ext_bit_vs;
    const bool longIsBase = config_.m_cfg_base_frame_selection == 1;
    const HdrTransition lTransition{config_.m_cfg_ls_trans_start, config_.m_cfg_ls_trans_mul};
    const HdrTransition vsTransition{config_.m_cfg_lsvs_trans_start, config_.m_cfg_lsvs_trans_mul};
    // The operand order depends on the base frame. With long as base, the long plane comes first
    // with ratio_ls_1, shift 4 and invert 1; otherwise the shorter plane comes first with
    // ratio_ls_0, shift 12 and invert 0. These values must be switched together.
    const auto lin = [&](const int32_t* a, const int32_t* b, const int32_t* g, int32_t* out, int dA, int dB, int dG,
                         int outBits, int32_t ratio, int ratioShift, const HdrTransition& t, int ext, int invert) {
        hdrCombineLinear(a, b, g, out, size, {dA, dB, dG, outBits, ratio, ratioShift, t, ext, invert});
    };
    const auto vsCombine = [&](const int32_t* ls, const int32_t* vs, const int32_t* gLs, const int32_t* gVs,
                               int depthLs, int32_t ratio, int ext) {
        combineVsIntoLs(ls, vs, gLs, gVs, planes.lsvs, lut, size, vsCombineParams(depthLs, ratio, ext));
    };

    if (layout == HdrLayout::ThreeExposures) {
        // Long and short into LS at the result depth; the base exposure's black levels
        // bound it (added with the clip, then taken off again).
        if (longIsBase)
            lin(planes.lb, planes.sb, planes.gL, planes.ls, 12, 12, 12, dOut, config_.m_cfg_ratio_ls_1, 4, lTransition,
                e1, 1);
        else
            lin(planes.sb, planes.lb, planes.gL, planes.ls, 12, 12, 12, dOut, config_.m_cfg_ratio_ls_0, 12,
                lTransition, e1, 0);
        // With a depth of 16 and a level of 1024, a sample of 65000 becomes 66024, is clipped to
        // 65535 and ends at 64511, while -2000 ends at -1024. The second pass must not clip, or
        // values below black would be lost.
        if (dOut != 0) {
            const HdrPhaseValues levels =
                hdrLevelsAtDepth(config_.m_cfg_black_level[longIsBase ? kHdrLong : kHdrShort], dOut);
            addBayerOffsets(planes.ls, dOut, levels, 1, true);
            addBayerOffsets(planes.ls, dOut, levels, -1, false);
        }
        // Built after the bounding, so that the grey guiding the second combine matches the
        // samples it blends.
        makeGreyImage(planes.ls, planes.gLS, dOut, e1);
        // Bit 0 selects the curve-based merge for three exposures; the two-exposure layouts test
        // bit 1 instead. Either path leaves its result in planes.lsvs.
        if (config_.m_cfg_combine_mode & 1) {
            vsCombine(planes.ls, planes.vsb, planes.gLS, planes.gVS, dOut, config_.m_cfg_ratio_lsvs_1, e2);
        } else {
            std::printf("combine VS into LS linearly m_cfg_ratio_lsvs_1 %d\n\n", config_.m_cfg_ratio_lsvs_1);
            lin(planes.ls, planes.vsb, planes.gLS, planes.lsvs, dOut, 12, dOut, kOutputDepth,
                hdr::shiftSigned(config_.m_cfg_ratio_lsvs_1, e1), 4, vsTransition, e2, 1);
        }
    } else {
        // Two exposures: the long one (in mode 3 the long-short frame at the result depth)
        // and the second one X.
        const bool combined = layout == HdrLayout::CombinedLongShort;
        // Nothing in this branch writes planes.ls or planes.gLS, so mode 3 relies on both being
        // filled before combine() runs.
        const bool secondIsVeryShort = combined || layout == HdrLayout::LongVeryShort;
        const int32_t* l = combined ? planes.ls : planes.lb;
        const int32_t* gL = combined ? planes.gLS : planes.gL;
        const int32_t* x = secondIsVeryShort ? planes.vsb : planes.sb;
        const int32_t* gX = secondIsVeryShort ? planes.gVS : planes.gS;
        const int dL = combined ? dOut : kWorkDepth;
        // The base frame is tested first, so the curve-based merge is reachable only with the long
        // exposure as base.
        if (!longIsBase)
            lin(x, l, gL, planes.lsvs, 12, dL, dL, kOutputDepth, config_.m_cfg_ratio_ls_0, 12, lTransition, e1, 0);
        else if (config_.m_cfg_combine_mode & 2)
            vsCombine(l, x, gL, gX, dL, config_.m_cfg_ratio_ls_1, e1);
        else
            lin(l, x, gX, planes.lsvs, dL, 12, 12, kOutputDepth, config_.m_cfg_ratio_ls_1, 4, lTransition, e1, 1);
    }

    HdrPhaseValues offsets;
    // Offsets are scaled from the 12-bit to the 20-bit range: 64 becomes 16384. The clip in the
    // next call then holds the frame within 0..0xFFFFF.
    for (size_t p = 0; p < offsets.size(); ++p) offsets[p] = config_.m_cfg_out_offset[p] << 8;
    addBayerOffsets(planes.lsvs, kOutputDepth, offsets, 1, true);
    const size_t count = pixelCount();
    for (size_t i = 0; i < count; ++i) output_[i] = static_cast<uint32_t>(std::clamp(planes.lsvs[i], 0, kOutputMax));
}

int HdrCombine2::process() {
    const std::unique_ptr<HdrWorkPlanes> planes = beginFrame();
    if (planes == nullptr) return 0;

    // Bits 20-21 select the sensor, so the index into sensorFrameCount stays within 0..3; a field
    // of 0x200000 gives sensor 2.
    const int sensor = static_cast<int>((registerBits(*record_, reg::ISP_SENSOR_CTRL) >> 20) & 3u);
    // quirk: the line has no line end; the set-up's first line follows on it.
    std::printf("################STITCH isp %d sensor %d process frame %d enable bit %d", record_->ispId, sensor,
                record_->sensorFrameCount[sensor], config_.m_cfg_enable);
    if (tuning_.enable != 0) setupHdrCombine();
    // Has to follow the set-up, which may replace the curve settings read here.
    const VsCurveLut lut =
        buildVsCurveLut(config_.m_cfg_curve_points, static_cast<uint32_t>(config_.m_cfg_curve_offset));

    // Checked on the final settings and before any result register is stored, so a refused frame
    // leaves both registers as they were.
    if (const char* problem = unsupportedSetting()) {
        // No frame rather than a black one: the run ends with the refusal.
        printError("HDR stitching: %s is not supported; the frame is not processed", problem);
        wroteFrame_ = false;
        return 0;
    }
    // Runs with the combine switched off too, so the result registers are also updated for
    // bypassed frames.
    const HdrExposureMeans means = prepareExposures(*planes);
    // The ratio has four fraction bits: 64 prints as 4.0.
    std::printf("ls ratio%f \n\n", config_.m_cfg_ratio_ls_1 * 0.0625);
    storeRegister(*record_, kResult0, static_cast<int32_t>(packedMeans(means.first)));
    storeRegister(*record_, kResult1, static_cast<int32_t>(packedMeans(means.second)));

    if (config_.m_cfg_enable != 0) {
        combine(*planes, lut);
    } else if (!bypass()) {
        // An exposure select the block does not know: the refusal and a zero frame.
        zeroOutput();
    }
    wroteFrame_ = true;
    return 0;
}

bool stitchHdrExposures(IspSim& sim, int32_t width, int32_t height) {
    return stitchHdrExposuresWith<HdrCombine2>(sim, width, height);
}

}  // namespace algmod::v1
