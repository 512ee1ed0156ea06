// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): what both builds' HdrCombine2 share — the
// buffers of one frame, the register decoding, the five virtual operations and the
// routines that prepare the exposures (black level, white balance, grey planes, means).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "driver/shared/register_file.h"
#include "isp_core/stitching/src/default/hdr_combine_config.h"
#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

namespace algmod {

// What the caller's buffers hold, so nothing is read or written past them.
struct HdrBufferSizes {
    size_t exposureBytes[kHdrExposureCount] = {0, 0, 0};  // L, S, VS
    size_t outputWords = 0;
};

// The refusal printed for a layout or select the block does not support.
constexpr const char* kHdrUnsupported = "\n Don't support the format of HDR combine! \n";

// Exposure layouts of ISP_STITCHING0_MODE (0x336C), compared unsigned: a negative value
// is an unknown large mode.
enum class HdrLayout { ThreeExposures, CombinedLongShort, LongShort, LongVeryShort, None };
HdrLayout hdrLayoutOf(int32_t mode);

// Black levels of 12-bit samples moved to `depth` bits.
HdrPhaseValues hdrLevelsAtDepth(const HdrPhaseValues& levels, int depth);

// The nine work planes of one frame; the grey planes start at zero, and so does every
// plane an exposure of depth 0 leaves unwritten. The memory is kept from frame to frame
// (refilled, never read across frames): fresh memory for nine frame-sized planes costs a
// page fault per page every frame, reused memory only the refill. Single-threaded use.
struct HdrWorkPlanes {
    static constexpr size_t kPlaneCount = 9;

    explicit HdrWorkPlanes(size_t count);
    int32_t *lb, *sb, *vsb, *ls, *lsvs;
    int32_t *gL, *gS, *gVS, *gLS;

private:
    static std::vector<int32_t>& storage();
};

// The exposure means of the preparation: the first grey pair's (A, B) and, with three
// exposures, the second pair's; {0, 0} for a pair the layout does not have.
struct HdrExposureMeans {
    std::pair<int32_t, int32_t> first{0, 0};
    std::pair<int32_t, int32_t> second{0, 0};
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

    // Whether the last process() wrote a whole frame into the output (stitched, copied or
    // left black on purpose); false when it refused the frame and wrote nothing.
    bool wroteFrame() const { return wroteFrame_; }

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

    // The start of a frame: the registers decoded, the depths taken, the buffers checked
    // and the work planes made; null, after an "error:" line, when the frame cannot run.
    std::unique_ptr<HdrWorkPlanes> beginFrame();
    // Whether the frame and the exposures its layout reads fit their buffers; prints an
    // "error:" line when not. Needs depths_.
    bool frameFits() const;
    // Every exposure the layout reads aligned (to 12 bits, or the long-short frame at its
    // own depth), white-balanced and given its grey plane; returns the exposure means.
    // Leaves depths_ at the aligned depths.
    HdrExposureMeans prepareExposures(HdrWorkPlanes& planes);
    // The disabled block: the exposure of the select field, at the depth programmed,
    // scaled to 20 bits. An unknown select prints the refusal, writes nothing and returns
    // false.
    bool bypass();

    // combineVsIntoLs's parameters from the decoded fields (the second transition, the
    // thresholds, offset and LS gain), for an LS frame of `depthLs` bits and 12-bit VS.
    VsCombineParams vsCombineParams(int depthLs, int32_t ratio, int ext) const;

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
    HdrDepths depths_{};  // exposures count as 12 bits once aligned
    bool wroteFrame_ = false;
};

}  // namespace algmod
