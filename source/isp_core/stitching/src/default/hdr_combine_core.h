// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): what both builds' HdrCombine2 share — the
// buffers of one frame, the register decoding, the five virtual operations and the
// routines that prepare the exposures (black level, white balance, grey planes, means).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "driver/shared/register_file.h"
#include "isp_core/stitching/src/default/hdr_combine_config.h"
#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

namespace algmod {

// What the caller's buffers hold, so nothing is read or written past them.
struct HdrBufferSizes {
    size_t exposureBytes[kHdrExposureCount] = {0, 0, 0};  // L, S, VS
    size_t outputWords = 0;
};

class HdrCombineCore {
public:
    // Stores the arguments; nothing else. The exposures hold 16-bit samples (two 16-bit
    // units per sample above 16 bits); the output receives width x height 32-bit words.
    HdrCombineCore(const uint8_t* longExposure, const uint8_t* shortExposure, const uint8_t* veryShortExposure,
                   const uint8_t* fourthInput, int32_t width, int32_t height, uint32_t* output,
                   globalRegiVari* record, const HdrBufferSizes& sizes);
    HdrCombineCore(const HdrCombineCore&) = delete;
    HdrCombineCore& operator=(const HdrCombineCore&) = delete;

    virtual ~HdrCombineCore();  // calls release()
    virtual void deinit();      // only release()
    virtual void release();     // clears the four input pointers
    virtual int process() = 0; // one frame; the result carries nothing
    virtual void reset();       // only release()

protected:
    // Reads the stitching registers into config_.
    void decodeRegisters();

    // plane := input sample >> ((depth - target) mod 32) minus the black level of its colour
    // position. Samples are read as 8, 16 or 32 bits for depth <= 8, <= 16 or above.
    // Depth 0 does nothing.
    void subtractBlackLevel(const uint8_t* input, int32_t* plane, int depth, int target,
                            const HdrPhaseValues& levels) const;
    // Gain (8 fractional bits, rounded) of each sample's colour position, clamped to
    // +-(2^depth - 1). Nothing for depth 0 or with white balance disabled.
    void applyWhiteBalance(int32_t* plane, int depth, const HdrPhaseValues& gains) const;
    // Weighted sorted samples of the 2x2 cell at each pixel (the last row and column reuse
    // the cell before them), >> (8 - shift), clamped to +-(2^depth - 1). Nothing for depth 0.
    void makeGreyImage(const int32_t* plane, int32_t* grey, int depth, int shift) const;
    // Means of A and B over the pixels whose A, aligned with B to the larger depth D, lies
    // in [51, 512] << (D - 10); {0, 0} when none does.
    std::pair<int32_t, int32_t> estimateExposureMeans(const int32_t* greyA, const int32_t* greyB, int depthA,
                                                      int depthB) const;

    // Bytes one sample takes in an exposure buffer at this depth.
    static size_t sampleBytes(int depth) { return depth <= 8 ? 1 : (depth <= 16 ? 2 : 4); }
    // Whether an exposure buffer holds width x height samples of `bytesPerSample`.
    bool exposureFits(int exposure, size_t bytesPerSample) const;
    bool outputFits() const;
    size_t pixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
    HdrFrameSize frameSize() const { return {width_, height_}; }

    uint32_t* output_;
    const uint8_t* exposures_[kHdrExposureCount];
    const uint8_t* fourthInput_;  // stored and cleared, never read
    int32_t width_;
    int32_t height_;
    HdrCombineConfig config_;
    globalRegiVari* record_;
    HdrBufferSizes sizes_;
};

}  // namespace algmod
