// DataReaderModule: the head of a chain. Reads raw frames from a byte buffer
// its owner filled, into its own output image, and pushes each down the chain.
//
// Planar layouts (grey, YUV): each plane row by row, samples of 1..8 bits as
// one byte, 9..16 bits as two bytes and 17..32 bits as four bytes (little
// endian), planes and frames back to back. RGB: pixel-interleaved R, G, B,
// always read from the start of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vpp_core/processing_module.h"

class DataReaderModule : public ProcessingModule {
public:
    // `buffer` holds `capacity` bytes and must outlive the reader; a frame that
    // does not fit in it is reported and not read.
    DataReaderModule(const std::string& name, const std::string& formatName, int bits, int width, int height,
                     const uint8_t* buffer, size_t capacity);
    ~DataReaderModule() override;

    // Owner's order: connectOutput, initSource (creates the output image and
    // initialises the chain), run, shutdown.
    virtual void initSource();
    // Reads and pushes frames; with the defaults exactly one, numbered 1.
    virtual void run();

    // Colour format of a name such as "bayer", "p420", "i422", "444", "rgb" or
    // "rgba" (sets `alpha`); P_COLOR_INVALID for names it cannot place.
    static int parseFormatName(const std::string& name, bool& alpha);

    // Reads the next frame into `image`; false when the frame limit is reached
    // or the frame does not fit in the buffer.
    bool readFrame(Image& image);

    size_t getBytesRead() const { return static_cast<size_t>(cursor_ - bufferStart_); }

    void init(ImageInfo& info) override;  // ignores `info`: initSource
    void process(Image* image) override;  // run
    void shutdown() override;             // only when initialised
    void configure() override;
    void initMain(ImageInfo&) override {}
    void procMain(Image* image) override;  // one frame, then return
    void deinitMain() override {}
    void releaseMain() override { releaseOutputImage(); }

private:
    size_t planarFrameBytes(const Image& image) const;
    void readPlane(ImageComponent& plane);
    void readInterleavedRgb(Image& image);

    int frameWidth_;
    int bits_;
    bool singleStep_ = false;
    bool counterIsFrameNumber_ = true;
    int frameCounter_ = 1;  // 1-based number of the next frame
    int firstFrame_ = 1;
    int maxFrames_ = 1;  // 0: no limit
    int repeatCount_ = 1;
    std::string formatName_;
    int alphaBits_ = 0;
    int frameHeight_;
    ImageInfo sourceInfo_;
    const uint8_t* bufferStart_;
    const uint8_t* cursor_;
    size_t capacity_;
};
