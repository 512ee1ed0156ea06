// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): shared buffers, decoding and preparation.
#include "isp_core/stitching/src/default/hdr_combine_core.h"

#include <algorithm>
#include <cstring>

#include "isp_core/common/bayer.h"
#include "isp_core/stitching/src/default/hdr_arith.h"

namespace algmod {

namespace {

// One sample of an exposure buffer, read at the width its depth asks for.
template <typename Sample>
uint32_t sampleAt(const uint8_t* buffer, size_t index) {
    Sample s;
    std::memcpy(&s, buffer + index * sizeof(Sample), sizeof s);
    return s;
}

template <typename Sample>
void subtractRows(const uint8_t* input, int32_t* plane, HdrFrameSize size, unsigned shift, int pattern,
                  const HdrPhaseValues& levels) {
    const size_t width = static_cast<size_t>(size.width);
    for (int32_t y = 0; y < size.height; ++y) {
        const int32_t evenLevel = levels[bayer::colourAt(pattern, 0, y)];
        const int32_t oddLevel = levels[bayer::colourAt(pattern, 1, y)];
        const size_t row = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t sample = sampleAt<Sample>(input, row + x) >> shift;
            plane[row + x] = hdr::wrap32(static_cast<int64_t>(sample) - ((x & 1) ? oddLevel : evenLevel));
        }
    }
}

// Sorting network of four values, ascending.
inline void sort4(int32_t (&s)[4]) {
    auto order = [&s](int i, int j) {
        if (s[j] < s[i]) std::swap(s[i], s[j]);
    };
    order(0, 1);
    order(2, 3);
    order(0, 2);
    order(1, 3);
    order(1, 2);
}

}  // namespace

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

HdrCombineCore::~HdrCombineCore() { HdrCombineCore::release(); }

void HdrCombineCore::deinit() { release(); }

void HdrCombineCore::release() {
    for (const uint8_t*& exposure : exposures_) exposure = nullptr;
    fourthInput_ = nullptr;
}

void HdrCombineCore::reset() { release(); }

void HdrCombineCore::decodeRegisters() { config_ = decodeHdrCombineRegisters(*record_); }

bool HdrCombineCore::exposureFits(int exposure, size_t bytesPerSample) const {
    return exposures_[exposure] != nullptr && pixelCount() <= sizes_.exposureBytes[exposure] / bytesPerSample;
}

bool HdrCombineCore::outputFits() const { return output_ != nullptr && pixelCount() <= sizes_.outputWords; }

void HdrCombineCore::subtractBlackLevel(const uint8_t* input, int32_t* plane, int depth, int target,
                                        const HdrPhaseValues& levels) const {
    if (depth == 0) return;
    // quirk: the shift count is taken modulo 32, so a depth below the target shifts by
    // 32 minus the difference.
    const unsigned shift = static_cast<unsigned>(depth - target) & 31u;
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
    const int64_t limit = hdr::maxOfBits(std::min(depth, 62));
    const size_t width = static_cast<size_t>(width_);
    for (int32_t y = 0; y < height_; ++y) {
        const int64_t evenGain = gains[bayer::colourAt(config_.m_cfg_bayer_pattern, 0, y)];
        const int64_t oddGain = gains[bayer::colourAt(config_.m_cfg_bayer_pattern, 1, y)];
        int32_t* row = plane + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            // Gain with 8 fractional bits, rounded by the arithmetic shift.
            const int64_t v = ((x & 1 ? oddGain : evenGain) * row[x] + 128) >> 8;
            row[x] = static_cast<int32_t>(std::clamp(v, -limit, limit));
        }
    }
}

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
            const int64_t sum = wMid * (static_cast<int64_t>(s[1]) + s[2]) + wMin * s[0] + wMax * s[3];
            out[x] = static_cast<int32_t>(std::clamp(hdr::shiftSigned64(sum, weightShift), -limit, limit));
        }
    }
}

std::pair<int32_t, int32_t> HdrCombineCore::estimateExposureMeans(const int32_t* greyA, const int32_t* greyB,
                                                                  int depthA, int depthB) const {
    const int d = std::max(depthA, depthB);
    const int64_t low = hdr::shiftSigned64(51, 10 - d);
    const int64_t high = hdr::shiftSigned64(512, 10 - d);
    int64_t sumA = 0;
    int64_t sumB = 0;
    int64_t count = 0;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) {
        const int64_t a = hdr::shiftSigned64(greyA[i], depthA - d);
        if (a < low || a > high) continue;
        sumA += a;
        sumB += hdr::shiftSigned64(greyB[i], depthB - d);
        ++count;
    }
    if (count == 0) return {0, 0};
    return {hdr::wrap32(sumA / count), hdr::wrap32(sumB / count)};
}

}  // namespace algmod
