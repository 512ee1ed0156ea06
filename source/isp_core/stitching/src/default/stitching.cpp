// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC), "HDR STITCH V1.3": HdrCombine2::process.
#include "isp_core/stitching/src/default/stitching.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/bayer.h"
#include "isp_core/stitching/src/default/hdr_arith.h"
#include "isp_core/stitching/src/default/hdr_stitch_entry.h"
#include "isp_core/stitching/src/default/hdr_stitch_register_log.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

namespace {

// Runs one HDR frame from exposure buffers to 20-bit output words. process has the work planes
// prepared, applies the set-up, builds the curve table, logs the registers and checks the limits,
// then either blends or copies. combine works in two stages: long and short merge into LS, whose
// grey image then steers the merge with the very-short exposure. The stages share config_, so
// whatever changes it must run before the table, the log and the blends. Success is reported
// through wroteFrame_, not the return value.
constexpr uint32_t kResult0 = 0x3384;  // ISP_STITCHING0_RESULT_0: means of the first grey pair
constexpr uint32_t kResult1 = 0x3388;  // ISP_STITCHING0_RESULT_1: means of the second grey pair
constexpr int kWorkDepth = 12;         // exposures are aligned to 12 bits before the combine
constexpr int kOutputDepth = 20;
constexpr int32_t kOutputMax = 0xFFFFF;
constexpr int kMaxCombinedDepth = 20;  // the kernels scale LS up to the 20-bit range
constexpr int kMinExtension = kMinStitchExtensionBits;
constexpr int kMaxExtension = kMaxStitchExtensionBits;
constexpr double kRatioStep = 0.0625;

const char* const kUnsupported = kHdrUnsupported;

// The first mean is masked to 16 bits so that a negative value cannot overwrite the second mean in
// the upper half.
uint32_t packedMeans(std::pair<int32_t, int32_t> means) {
    return static_cast<uint32_t>(means.second) << 16 | (static_cast<uint32_t>(means.first) & 0xFFFFu);
}

}  // namespace

void HdrCombine2::addBlackLevel(int32_t* plane, int depth, const HdrPhaseValues& levels, int add, int clip) const {
    if (depth == 0) return;
    // One upper bound serves all four phases and is taken from the red level: level 256 at depth
    // 12 gives 256 + 4095 = 4351.
    const int64_t high = static_cast<int64_t>(levels[bayer::kRed]) + hdr::maxOfBits(std::min(depth, 32));
    const size_t width = static_cast<size_t>(width_);
    for (int32_t y = 0; y < height_; ++y) {
        int32_t* row = plane + static_cast<size_t>(y) * width;
        // The colour within a row depends on column parity, so two lookups per row replace one per
        // sample.
        const int64_t even = levels[bayer::colourAt(config_.m_cfg_bayer_pattern, 0, y)];
        const int64_t odd = levels[bayer::colourAt(config_.m_cfg_bayer_pattern, 1, y)];
        for (size_t x = 0; x < width; ++x) {
            const int64_t level = (x & 1) ? odd : even;
            // Sum and difference are formed in 64 bits, so the clamp sees the true value before it
            // is narrowed to 32 bits.
            int64_t v = add == 1 ? row[x] + level : row[x] - level;
            if (clip == 1) v = std::clamp<int64_t>(v, 0, high);
            row[x] = hdr::wrap32(v);
        }
    }
}

void HdrCombine2::logRegisters() const {
    if (registerLogOn && registerLogFile) logHdrStitchRegisters(registerLogFile, config_, height_);
}

// Returns the reason for the first limit broken, or null when the frame can go ahead. It judges
// the extension bits that the set-up leaves, so it has to run after it.
const char* HdrCombine2::unsupportedSetting() const {
    const HdrLayout layout = hdrLayoutOf(config_.m_reg_hdr_combine_mode);
    // Extension bits matter just for a real three-exposure blend, so a bypassed frame is not
    // refused for them.
    const bool combines = config_.m_cfg_enable != 0 && layout == HdrLayout::ThreeExposures;
    // The combined long-short layout is held to the depth limit even when the block is disabled.
    if ((combines || layout == HdrLayout::CombinedLongShort) && depths_.ls > kMaxCombinedDepth)
        return "a combined long-short depth above 20 bits";
    const auto outside = [](int ext) { return ext < kMinExtension || ext > kMaxExtension; };
    if (combines && (outside(config_.m_cfg_ext_bit_ls) || outside(config_.m_cfg_ext_bit_vs)))
        return "extension bits outside -10..31";
    return nullptr;
}

void HdrCombine2::writeResults(const HdrExposureMeans& means) {
    // This is the ratio register after the set-up, so it prints 1.0 where the set-up stored 16.
    std::printf("ls ratio%f \n\n", config_.m_cfg_ratio_ls_1 * kRatioStep);
    storeRegister(*record_, kResult0, static_cast<int32_t>(packedMeans(means.first)));
    storeRegister(*record_, kResult1, static_cast<int32_t>(packedMeans(means.second)));
}

void HdrCombine2::combine(HdrWorkPlanes& planes, const HdrExtraTransitions& extra, const VsCurveLut& lut) {
    if (hdrLayoutOf(config_.m_reg_hdr_combine_mode) != HdrLayout::ThreeExposures) {
        // The long-short frame is never filled: the output is the offsets alone.
        std::printf("%s", kUnsupported);
        writeOutput(planes.lsvs);
        return;
    }
    const HdrFrameSize size = frameSize();
    const bool motion = stitching_motion_enable != 0;
    const HdrMotionTuning motionTuning{stitching_motion_thr, stitching_VS_dark_thr};
    const HdrTransition lsTransition{config_.m_cfg_ls_trans_start, config_.m_cfg_ls_trans_mul};
    const HdrTransition lsvsTransition{config_.m_cfg_lsvs_trans_start, config_.m_cfg_lsvs_trans_mul};
    const int lsDepth = depths_.ls;
    const int lsExt = config_.m_cfg_ext_bit_ls;
    const bool shortIsBase = config_.m_cfg_base_frame_selection == 0;

    // Long and short into LS; the black level of the base exposure bounds the result.
    HdrBlendParams ls;
    ls.depthBase = kWorkDepth;
    ls.depthOther = kWorkDepth;
    ls.outDepth = lsDepth;
    ls.ext = lsExt;
    int baseExposure;
    if (shortIsBase) {
        // The ratio scales the second input of the blend. With the short exposure as base that is
        // the long one, and 12 fractional bits allow a factor below one: 1024 means 0.25.
        ls.ratio = config_.m_cfg_ratio_ls_0;
        ls.ratioFrac = 12;
        // Each transition belongs to a grey plane, not to a position: extra.linear goes with the
        // short grey and lsTransition with the long grey. That is why a and b swap along with the
        // inputs in the other branch.
        ls.a = extra.linear;
        ls.b = lsTransition;
        ls.invert = 0;
        const HdrBlendInputs in{planes.sb, planes.lb, planes.gS, planes.gL};
        if (motion)
            hdrCombineMotion(in, planes.ls, size, ls, motionTuning);
        else
            hdrCombineLinear(in, planes.ls, size, ls);
        baseExposure = kHdrShort;
    } else {
        // Here the short exposure is the scaled input and is raised to the long one: 64 with 4
        // fractional bits means 4.0. The motion setting has no influence on this branch.
        ls.ratio = config_.m_cfg_ratio_ls_1;
        ls.ratioFrac = 4;
        ls.a = lsTransition;
        ls.b = extra.linear;
        ls.invert = 1;
        hdrCombineLinear({planes.lb, planes.sb, planes.gL, planes.gS}, planes.ls,
                         size, ls);
        baseExposure = kHdrLong;
    }
    const HdrPhaseValues levels = hdrLevelsAtDepth(config_.m_cfg_black_level[baseExposure], lsDepth);
    // Adding the level, clamping and subtracting it again without a clamp bounds LS while keeping
    // values below black. With level 4096 in each phase at depth 16 the result lies in -4096 to
    // 65535; a plain clamp at 0 would cut off the dark noise.
    addBlackLevel(planes.ls, lsDepth, levels, 1, 1);
    addBlackLevel(planes.ls, lsDepth, levels, 0, 0);
    // Made from the bounded LS plane, because the VS blend below takes its weights from this grey.
    makeGreyImage(planes.ls, planes.gLS, lsDepth, lsExt);

    // The very-short exposure into LS.
    if (config_.m_cfg_combine_mode & 1) {
        // Goes with the non-linear set-up, which has put 16 (1.0) into this ratio register and
        // filled the curve that lut was built from.
        const VsCombineParams vs = vsCombineParams(lsDepth, config_.m_cfg_ratio_lsvs_1, config_.m_cfg_ext_bit_vs);
        combineVsIntoLs(planes.ls, planes.vsb, planes.gLS, planes.gVS,
                        planes.lsvs, lut, size, vs);
    } else {
        HdrBlendParams vs;
        vs.depthBase = lsDepth;
        vs.depthOther = kWorkDepth;
        vs.outDepth = kOutputDepth;
        vs.ratio = hdr::shiftSigned(config_.m_cfg_ratio_lsvs_1, lsExt);  // per LS range extension bit
        vs.ratioFrac = 4;
        // Same pairing as in the first stage: the register transition reads the LS grey, the extra
        // one the very-short grey.
        vs.a = lsvsTransition;
        vs.b = extra.vs;
        vs.ext = config_.m_cfg_ext_bit_vs;
        vs.invert = 1;
        const HdrBlendInputs in{planes.ls, planes.vsb, planes.gLS, planes.gVS};
        if (shortIsBase) {
            std::printf("combine VS into LS linearly m_cfg_ratio_lsvs_1 %d\n\n", config_.m_cfg_ratio_lsvs_1);
            if (motion)
                hdrCombineMotion(in, planes.lsvs, size, vs, motionTuning);
            else
                hdrCombineLinear(in, planes.lsvs, size, vs);
        } else {
            hdrCombineLinear(in, planes.lsvs, size, vs);
        }
    }
    writeOutput(planes.lsvs);
}

void HdrCombine2::writeOutput(const int32_t* lsvs) {
    const HdrPhaseValues& offsets = config_.m_cfg_out_offset;
    // Offsets are on a 12-bit scale, so the shift by 8 brings them to 20 bits. The red offset sets
    // the upper bound for all phases.
    const int64_t offsetMax = (static_cast<int64_t>(offsets[bayer::kRed]) << 8) + kOutputMax;
    const size_t width = static_cast<size_t>(width_);
    for (int32_t y = 0; y < height_; ++y) {
        const int64_t even = static_cast<int64_t>(offsets[bayer::colourAt(config_.m_cfg_bayer_pattern, 0, y)]) << 8;
        const int64_t odd = static_cast<int64_t>(offsets[bayer::colourAt(config_.m_cfg_bayer_pattern, 1, y)]) << 8;
        const size_t row = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const int64_t v = std::clamp<int64_t>(lsvs[row + x] + ((x & 1) ? odd : even), 0, offsetMax);
            // A positive red offset lifts the clamp bound above 20 bits, so the maximum is applied
            // once more: 1048000 with offset 16 reaches 1052096 and is stored as 1048575.
            output_[row + x] = static_cast<uint32_t>(std::min<int64_t>(v, kOutputMax));
        }
    }
}

// Returns 0 on every path, so a caller has to look at wroteFrame_ to tell a stitched frame from a
// refused one.
int HdrCombine2::process() {
    const std::unique_ptr<HdrWorkPlanes> planes = beginFrame();
    if (planes == nullptr) return 0;
    std::printf("\n\n--------------------------------HDR STITCH V1.3----------------------------------\n\n");

    // Transitions of the kernels without registers: only the V1.3 set-up gives them.
    HdrExtraTransitions extra;
    // With the set-up off, the decoded registers are used unchanged and extra keeps its defaults.
    if (stitching_enable != 0) {
        HdrStitchTuning tuning = currentStitchTuning();
        extra = setupHdrCombine(config_, tuning);
        // The lowered values become the next frame's input. Limiting them again gives the same
        // result, so they do not drift from frame to frame.
        storeStitchTuning(tuning);
    }
    // Built after the set-up because the non-linear override replaces the curve points and the
    // offset.
    const VsCurveLut lut =
        buildVsCurveLut(config_.m_cfg_curve_points, static_cast<uint32_t>(config_.m_cfg_curve_offset));
    // Logged ahead of the limit check, so a refused frame still leaves its registers in the log.
    logRegisters();

    if (const char* problem = unsupportedSetting()) {
        // No frame rather than a black one: the run ends with the refusal.
        printError("HDR stitching: %s is not supported; the frame is not processed", problem);
        wroteFrame_ = false;
        return 0;
    }
    // The exposures are prepared and the mean registers written for a bypassed frame too.
    writeResults(prepareExposures(*planes));
    if (config_.m_cfg_enable != 0) {
        combine(*planes, extra, lut);
        wroteFrame_ = true;
    } else {
        // The copy can fail, so its own result decides whether a frame was written.
        wroteFrame_ = bypass();
    }
    return 0;
}

bool stitchHdrExposures(IspSim& sim, int32_t width, int32_t height) {
    return stitchHdrExposuresWith<HdrCombine2>(sim, width, height);
}

}  // namespace algmod
