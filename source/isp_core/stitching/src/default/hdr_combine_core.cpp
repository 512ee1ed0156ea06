// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): shared buffers, decoding and preparation.
#include "isp_core/stitching/src/default/hdr_combine_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "isp_core/common/bayer.h"
#include "isp_core/stitching/src/default/hdr_arith.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

namespace {

// Checks a frame's buffers, brings its exposures to a common 12-bit scale and offers a plain copy
// for when combining is disabled. beginFrame decodes the registers, derives the depths, checks the
// buffers and allocates zeroed work planes; prepareExposures then fills those planes by
// black-level subtraction, white balance and grey conversion, and returns mean brightness pairs.
// The order matters, because the later steps rely on the decoded config and on the buffer checks.
// prepareExposures also overwrites the stored exposure depths with 12, so bypass derives the
// programmed ones again. Work planes live in one shared allocation, so only one set may be in use
// at a time.
constexpr int kWorkDepth = 12;   // exposures are aligned to 12 bits before the combine
constexpr int kOutputDepth = 20;
// Indexed by HdrExposure, so the order must follow that enum.
const char* const kExposureNames[kHdrExposureCount] = {"long", "short", "very short"};

// One sample of an exposure buffer, read at the width its depth asks for.
template <typename Sample>
uint32_t sampleAt(const uint8_t* buffer, size_t index) {
    Sample s;
    // Copying the bytes avoids an unaligned or wrongly typed access, since the buffer is only
    // known to be bytes. The unsigned sample is then zero-extended to 32 bits.
    std::memcpy(&s, buffer + index * sizeof(Sample), sizeof s);
    return s;
}

template <typename Sample>
void subtractRows(const uint8_t* input, int32_t* plane, HdrFrameSize size, unsigned shift, int pattern,
                  const HdrPhaseValues& levels) {
    const size_t width = static_cast<size_t>(size.width);
    for (int32_t y = 0; y < size.height; ++y) {
        // Along a row the Bayer colours alternate, so two levels looked up once per row cover all
        // its samples.
        const int32_t evenLevel = levels[bayer::colourAt(pattern, 0, y)];
        const int32_t oddLevel = levels[bayer::colourAt(pattern, 1, y)];
        const size_t row = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t sample = sampleAt<Sample>(input, row + x) >> shift;
            // The level is subtracted after the shift, so it must already be on the scale of the
            // shifted sample. With 16-bit input and a shift of 4, a sample of 4096 becomes 256,
            // and a level of 64 leaves 192. Samples below the level go negative and are kept that
            // way.
            plane[row + x] = hdr::wrap32(static_cast<int64_t>(sample) - ((x & 1) ? oddLevel : evenLevel));
        }
    }
}

// Sorting network of four values, ascending.
inline void sort4(int32_t (&s)[4]) {
    // Swaps only when the later value is strictly smaller, so equal values stay put.
    auto order = [&s](int i, int j) {
        if (s[j] < s[i]) std::swap(s[i], s[j]);
    };
    // The first two steps order each pair, the next two move the smallest value to index 0 and the
    // largest to index 3, and the last orders the middle two. For 4, 1, 3, 2 the array becomes 1,
    // 4, 3, 2, then 1, 4, 2, 3, then 1, 3, 2, 4 and finally 1, 2, 3, 4. Changing the order of the
    // steps can break the sort.
    order(0, 1);
    order(2, 3);
    order(0, 2);
    order(1, 3);
    order(1, 2);
}

}  // namespace

// Moves black levels from the 12-bit scale to that of a frame kept at another depth. At depth 16 a
// level of 64 is shifted left by 4 to 1024; at depth 10 it is shifted right by 2 to 16. The
// difference from 12 must stay below 32 either way.
HdrPhaseValues hdrLevelsAtDepth(const HdrPhaseValues& levels, int depth) {
    HdrPhaseValues moved;
    for (size_t p = 0; p < moved.size(); ++p) moved[p] = hdr::shiftSigned(levels[p], kWorkDepth - depth);
    return moved;
}

// The mode is a whole register, so values above 6, including those that read as negative, select
// no layout. No exposure is then prepared.
HdrLayout hdrLayoutOf(int32_t mode) {
    switch (static_cast<uint32_t>(mode)) {
        case 0: case 1: case 2: return HdrLayout::ThreeExposures;
        case 3: return HdrLayout::CombinedLongShort;
        case 4: case 6: return HdrLayout::LongShort;
        case 5: return HdrLayout::LongVeryShort;
        default: return HdrLayout::None;
    }
}

HdrWorkPlanes::HdrWorkPlanes(size_t count) {
    std::vector<int32_t>& memory = storage();
    // Every plane starts at zero for each frame. Steps that skip an exposure of depth 0 depend on
    // this, since they leave its planes untouched and later reads must see zeros rather than the
    // previous frame.
    memory.assign(kPlaneCount * count, 0);
    int32_t* next = memory.data();
    // Cuts the block into consecutive planes of `count` samples. A plane added to this list needs
    // kPlaneCount raised as well, or its pointer would run past the allocation.
    for (int32_t** plane : {&lb, &sb, &vsb, &ls, &lsvs, &gL, &gS, &gVS, &gLS}) {
        *plane = next;
        next += count;
    }
}

std::vector<int32_t>& HdrWorkPlanes::storage() {
    // The memory outlives each HdrWorkPlanes, so frames of similar size reuse it. Creating a
    // second set clears or moves the block, which makes the pointers of an earlier set unusable.
    static std::vector<int32_t> memory;
    return memory;
}

// Only stores pointers and sizes. The buffers stay the caller's and must remain valid while frames
// are processed; nothing is checked until beginFrame.
HdrCombineCore::HdrCombineCore(const uint8_t* longExposure, const uint8_t* shortExposure,
                               const uint8_t* veryShortExposure, const uint8_t* fourthInput, int32_t width,
                               int32_t height, uint32_t* output, globalRegiVari* record, const HdrBufferSizes& sizes)
    : output_(output),
      exposures_{longExposure, shortExposure, veryShortExposure},
      fourthInput_(fourthInput),
      width_(width),
      height_(height),
      record_(record),
      sizes_(sizes) {}

// The qualified call fixes which release runs, as a derived part no longer exists at this point.
HdrCombineCore::~HdrCombineCore() { HdrCombineCore::release(); }

void HdrCombineCore::deinit() { release(); }

// Drops the input pointers without freeing them. The output and the register record are kept, but
// exposureFits then fails for every exposure, so a frame that needs one is refused.
void HdrCombineCore::release() {
    for (const uint8_t*& exposure : exposures_) exposure = nullptr;
    fourthInput_ = nullptr;
}

void HdrCombineCore::reset() { release(); }

// Dereferences the record, so the caller must have ruled out null, as beginFrame does.
void HdrCombineCore::decodeRegisters() { config_ = decodeHdrCombineRegisters(*record_); }

bool HdrCombineCore::exposureFits(int exposure, size_t bytesPerSample) const {
    // Dividing the buffer size avoids an overflow that multiplying the pixel count could cause,
    // and rounds down so that a partial sample does not count. A buffer of 8001 bytes holds 4000
    // two-byte samples.
    return exposures_[exposure] != nullptr && pixelCount() <= sizes_.exposureBytes[exposure] / bytesPerSample;
}

bool HdrCombineCore::outputFits() const { return output_ != nullptr && pixelCount() <= sizes_.outputWords; }

void HdrCombineCore::subtractBlackLevel(const uint8_t* input, int32_t* plane, int depth, int target,
                                        const HdrPhaseValues& levels) const {
    // Depth 0 means the exposure is absent. Its buffer may be null because frameFits did not check
    // it, so it must not be read.
    if (depth == 0) return;
    // quirk: the shift count is taken modulo 32, so a depth below the target shifts by
    // 32 minus the difference.
    const unsigned shift = static_cast<unsigned>(depth - target) & 31u;
    // The buffer's sample type follows the programmed depth: one byte up to 8 bits, two up to 16,
    // four above. This choice has to agree with the sizes frameFits checks.
    const int pattern = config_.m_cfg_bayer_pattern;
    // Above 16 bits a sample is the 32-bit word of its two 16-bit units (low unit first),
    // shifted logically.
    if (depth <= 8)
        subtractRows<uint8_t>(input, plane, frameSize(), shift, pattern, levels);
    else if (depth <= 16)
        subtractRows<uint16_t>(input, plane, frameSize(), shift, pattern, levels);
    else
        subtractRows<uint32_t>(input, plane, frameSize(), shift, pattern, levels);
}

void HdrCombineCore::applyWhiteBalance(int32_t* plane, int depth, const HdrPhaseValues& gains) const {
    if (depth == 0 || config_.m_cfg_wb_enable == 0) return;
    // The range is symmetric because samples can be negative after the black-level subtraction. At
    // depth 12 results stay within -4095 to 4095.
    const int64_t limit = hdr::maxOfBits(std::min(depth, 62));
    const size_t width = static_cast<size_t>(width_);
    for (int32_t y = 0; y < height_; ++y) {
        const int64_t evenGain = gains[bayer::colourAt(config_.m_cfg_bayer_pattern, 0, y)];
        const int64_t oddGain = gains[bayer::colourAt(config_.m_cfg_bayer_pattern, 1, y)];
        int32_t* row = plane + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            // Gain with 8 fractional bits, rounded by the arithmetic shift.
            const int64_t v = ((x & 1 ? oddGain : evenGain) * row[x] + 128) >> 8;
            // With a gain of 384 (1.5) a sample of 3000 gives (1152000 + 128) >> 8 = 4500, which
            // is clamped to 4095 at depth 12. A gain of 256 leaves samples unchanged.
            row[x] = static_cast<int32_t>(std::clamp(v, -limit, limit));
        }
    }
}

// Gives each pixel the weighted sum of the 2x2 cell starting at it. The weights go by brightness
// rank and not by colour, so the Bayer pattern is not needed. The input and output planes must
// differ, because later pixels still read the samples of earlier ones.
void HdrCombineCore::makeGreyImage(const int32_t* plane, int32_t* grey, int depth, int shift) const {
    if (depth == 0) return;
    const int64_t limit = hdr::maxOfBits(std::min(depth, 62));
    const int64_t wMax = config_.m_cfg_grey_weight_max;
    const int64_t wMid = config_.m_cfg_grey_weight_mid;
    const int64_t wMin = config_.m_cfg_grey_weight_min;
    const int weightShift = 8 - shift;  // weights x256; a wider LS range keeps `shift` bits more
    const size_t width = static_cast<size_t>(width_);
    // The last row and column use the cell that ends on them. A frame one sample wide or
    // high has no such cell; its cell repeats the single column or row.
    const auto cellStart = [](int32_t i, int32_t n) { return std::max(0, i == n - 1 ? n - 2 : i); };
    for (int32_t y = 0; y < height_; ++y) {
        const int32_t y0 = cellStart(y, height_);
        const int32_t y1 = std::min(y0 + 1, height_ - 1);
        const int32_t* row0 = plane + static_cast<size_t>(y0) * width;
        const int32_t* row1 = plane + static_cast<size_t>(y1) * width;
        int32_t* out = grey + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t x0 = cellStart(x, width_);
            const int32_t x1 = std::min(x0 + 1, width_ - 1);
            int32_t s[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            sort4(s);
            // With all weights at 64, the cell 100, 200, 300, 400 sums to 64000, and a shift of 8
            // gives 250. The sum is formed in 64 bits, and the shift rounds down. Weights that do
            // not add up to 256 change the overall brightness.
            const int64_t sum = wMid * (static_cast<int64_t>(s[1]) + s[2]) + wMin * s[0] + wMax * s[3];
            out[x] = static_cast<int32_t>(std::clamp(hdr::shiftSigned64(sum, weightShift), -limit, limit));
        }
    }
}

// Averages both grey planes over the same pixels, those where A is neither too dark nor too
// bright, so that the two means can be compared. Both come out on the scale of the deeper plane.
std::pair<int32_t, int32_t> HdrCombineCore::estimateExposureMeans(const int32_t* greyA, const int32_t* greyB,
                                                                  int depthA, int depthB) const {
    const int d = std::max(depthA, depthB);
    // The bounds are given for 10 bits and moved to the common depth. At 12 bits they become 204
    // and 2048, at 16 bits 3264 and 32768; both ends are included.
    const int64_t low = hdr::shiftSigned64(51, 10 - d);
    const int64_t high = hdr::shiftSigned64(512, 10 - d);
    int64_t sumA = 0;
    int64_t sumB = 0;
    int64_t count = 0;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) {
        const int64_t a = hdr::shiftSigned64(greyA[i], depthA - d);
        // Only A decides whether a pixel counts. B is added whatever its value, even when it is
        // saturated or negative.
        if (a < low || a > high) continue;
        sumA += a;
        sumB += hdr::shiftSigned64(greyB[i], depthB - d);
        ++count;
    }
    // Avoids a division by zero when no pixel of A falls within the bounds. Callers must expect a
    // pair of zeros.
    if (count == 0) return {0, 0};
    return {hdr::wrap32(sumA / count), hdr::wrap32(sumB / count)};
}

// Sets up one frame, and returns null when it cannot be processed. The config must be decoded
// before the depths are derived, and both are needed by frameFits. Deriving the depths anew for
// each frame also undoes the overwriting done by prepareExposures.
std::unique_ptr<HdrWorkPlanes> HdrCombineCore::beginFrame() {
    wroteFrame_ = false;
    if (record_ == nullptr) return nullptr;
    decodeRegisters();
    depths_ = hdrDepthsOf(config_);
    if (!frameFits()) return nullptr;
    try {
        return std::make_unique<HdrWorkPlanes>(pixelCount());
    } catch (const std::bad_alloc&) {
        printError("HDR stitching: no memory for the work planes of a %dx%d frame", width_, height_);
        return nullptr;
    }
}

// Collects the settings for combining VS with a longer frame. VS is given as 12 bits deep because
// alignExposure has put it on that scale, while the depth of the other frame, the ratio and the
// extension depend on the caller.
VsCombineParams HdrCombineCore::vsCombineParams(int depthLs, int32_t ratio, int ext) const {
    VsCombineParams vs;
    vs.depthLS = depthLs;
    vs.depthVS = kWorkDepth;
    vs.transition = {config_.m_cfg_lsvs_trans_start, config_.m_cfg_lsvs_trans_mul};
    vs.ratio = ratio;
    vs.linearEnable = config_.m_cfg_linear_combine_enable;
    vs.vsValidThresh = config_.m_cfg_vs_valid_thresh;
    vs.vsOffset = config_.m_cfg_vs_offset_val;
    vs.longSatThresh = config_.m_cfg_long_sat_thresh;
    vs.lsGain = config_.m_cfg_vs_add_gain;
    vs.ext = ext;
    return vs;
}

bool HdrCombineCore::frameFits() const {
    // Tested first, so that the buffer checks below work with a positive pixel count.
    if (width_ <= 0 || height_ <= 0) {
        printError("HDR stitching: frame size %dx%d has no samples", width_, height_);
        return false;
    }
    if (!outputFits()) {
        printError("HDR stitching: the output buffer holds fewer than %dx%d words", width_, height_);
        return false;
    }
    // The exposures the preparation reads at their depths, and the one a bypass copies.
    size_t needed[kHdrExposureCount] = {0, 0, 0};
    const auto need = [&needed](int exposure, int depth) {
        // An exposure of depth 0 is never read, so it needs no buffer. The maximum keeps the
        // larger demand when an exposure is needed for more than one purpose.
        if (depth != 0) needed[exposure] = std::max(needed[exposure], sampleBytes(depth));
    };
    switch (hdrLayoutOf(config_.m_reg_hdr_combine_mode)) {
        case HdrLayout::ThreeExposures:
            for (int e = 0; e < kHdrExposureCount; ++e) need(e, depths_.exposure[e]);
            break;
        case HdrLayout::CombinedLongShort:
            // In this layout the long buffer carries the combined frame, so its sample size
            // follows the LS depth and not the long one.
            need(kHdrLong, depths_.ls);
            need(kHdrVeryShort, depths_.exposure[kHdrVeryShort]);
            break;
        case HdrLayout::LongShort:
            need(kHdrLong, depths_.exposure[kHdrLong]);
            need(kHdrShort, depths_.exposure[kHdrShort]);
            break;
        case HdrLayout::LongVeryShort:
            need(kHdrLong, depths_.exposure[kHdrLong]);
            need(kHdrVeryShort, depths_.exposure[kHdrVeryShort]);
            break;
        case HdrLayout::None: break;
    }
    if (config_.m_cfg_enable == 0 && config_.m_cfg_bypass_select < kHdrExposureCount)
        needed[config_.m_cfg_bypass_select] = std::max<size_t>(needed[config_.m_cfg_bypass_select], 2);
    for (int e = 0; e < kHdrExposureCount; ++e) {
        if (needed[e] != 0 && !exposureFits(e, needed[e])) {
            printError("HDR stitching: the %s exposure buffer holds fewer than %dx%d samples",
                       kExposureNames[e], width_, height_);
            return false;
        }
    }
    return true;
}

HdrExposureMeans HdrCombineCore::prepareExposures(HdrWorkPlanes& planes) {
    // An exposure aligned to 12 bits, white-balanced, with its grey plane.
    const auto alignExposure = [this](int e, int32_t* plane, int32_t* grey) {
        subtractBlackLevel(exposures_[e], plane, depths_.exposure[e], kWorkDepth, config_.m_cfg_black_level[e]);
        // Records that the plane is now 12 bits deep. A second run on the same frame would take 12
        // for the input depth and choose the wrong shift and possibly the wrong sample type, so
        // the depths must be derived again first.
        depths_.exposure[e] = kWorkDepth;
        applyWhiteBalance(plane, kWorkDepth, config_.m_cfg_awb_gain[e]);
        // Comes after the white balance, so that the grey values and the means include the gains.
        makeGreyImage(plane, grey, kWorkDepth, 0);
    };
    const auto means = [this](const int32_t* a, const int32_t* b, int depthA) {
        return estimateExposureMeans(a, b, depthA, kWorkDepth);
    };

    HdrExposureMeans result;
    switch (hdrLayoutOf(config_.m_reg_hdr_combine_mode)) {
        case HdrLayout::ThreeExposures:
            alignExposure(kHdrLong, planes.lb, planes.gL);
            alignExposure(kHdrShort, planes.sb, planes.gS);
            alignExposure(kHdrVeryShort, planes.vsb, planes.gVS);
            // The pixels for the first pair are selected by the long exposure, those for the
            // second by the short one. In the other layouts only the first pair is set.
            result.first = means(planes.gL, planes.gS, kWorkDepth);
            result.second = means(planes.gS, planes.gVS, kWorkDepth);
            break;
        case HdrLayout::CombinedLongShort:
            // The long buffer already holds the long-short frame, at the LS depth.
            subtractBlackLevel(exposures_[kHdrLong], planes.ls, depths_.ls, depths_.ls,
                               hdrLevelsAtDepth(config_.m_cfg_black_level[kHdrLong], depths_.ls));
            applyWhiteBalance(planes.ls, depths_.ls, config_.m_cfg_awb_gain[kHdrLong]);
            makeGreyImage(planes.ls, planes.gLS, depths_.ls, 0);
            alignExposure(kHdrVeryShort, planes.vsb, planes.gVS);
            // The 12-bit VS grey values are raised to the LS depth when that is deeper, so the
            // means can exceed the 12-bit range.
            result.first = means(planes.gLS, planes.gVS, depths_.ls);
            break;
        case HdrLayout::LongShort:
            alignExposure(kHdrLong, planes.lb, planes.gL);
            alignExposure(kHdrShort, planes.sb, planes.gS);
            result.first = means(planes.gL, planes.gS, kWorkDepth);
            break;
        case HdrLayout::LongVeryShort:
            alignExposure(kHdrLong, planes.lb, planes.gL);
            alignExposure(kHdrVeryShort, planes.vsb, planes.gVS);
            result.first = means(planes.gL, planes.gVS, kWorkDepth);
            break;
        case HdrLayout::None: break;
    }
    return result;
}


// Copies the selected exposure to the output on a 20-bit scale, without black-level subtraction or
// white balance. It relies on frameFits having checked the selected buffer, which happens only
// when combining is disabled. Returns false and leaves the output untouched when no exposure is
// selected.
bool HdrCombineCore::bypass() {
    // The depths as programmed, not as the preparation left them.
    const HdrDepths programmed = hdrDepthsOf(config_);
    const int select = config_.m_cfg_bypass_select;
    if (select >= kHdrExposureCount) {
        std::printf("%s", kHdrUnsupported);
        return false;
    }
    const int depth = programmed.exposure[select];
    // At depth 0 the maximum is 0, so the whole output becomes zero.
    const uint32_t sampleMax = static_cast<uint32_t>(hdr::maxOfBits(std::min(depth, 32)));
    const uint8_t* input = exposures_[select];
    const size_t count = pixelCount();
    for (size_t i = 0; i < count; ++i) {
        uint16_t sample;
        std::memcpy(&sample, input + 2 * i, sizeof sample);
        const uint32_t v = std::min<uint32_t>(sample, sampleMax);
        // Deeper than 20 bits the sample is scaled down to the 20-bit range.
        output_[i] = depth <= kOutputDepth ? v << (kOutputDepth - depth) : v >> std::min(depth - kOutputDepth, 31);
    }
    return true;
}

}  // namespace algmod
