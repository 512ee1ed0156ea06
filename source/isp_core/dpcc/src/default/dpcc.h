// Defect-pixel cluster correction (instance "Dpcc", registers 0x2900-0x2968).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "isp_core/common/isp_stage.h"
#include "isp_core/dpcc/src/default/dpcc_frame.h"
#include "isp_core/dpcc/src/default/dpcc_registers.h"

namespace algmod {

// Finds defective pixels of the Bayer (or grayscale) frame by three configurable method sets,
// the fixed set and the bad-pixel table, and replaces them by a median of their same-colour
// neighbours. Its results are the five line images (the frame at five row delays, line images
// 2-4 corrected) and the lens-shading gain image two rows ahead, all w x (h + 2), which the
// denoise pre-filter reads. The image it pushes is a never-written carrier of the same size
// that only hands on the image number.
class IspDpcc : public IspStage {
public:
    static constexpr int kLineImageCount = 5;

    IspDpcc(const std::string& name, globalRegiVari* registers);
    ~IspDpcc() override;

    // configureForImage(-1).
    void configure() override;
    // n < 0: section "DPCC" and its key "dp_data_fileName"; n >= 0: section "DPCC_<n>", no
    // key. Then the registers, the bad-pixel table and the register print.
    void configureForImage(int imageNumber) override;
    void procMain(Image* input) override;
    void printRegisters() override;

    // Side input: the lens-shading gain image ("Lsc"), borrowed; set after init, before the
    // frame runs; may stay unset.
    void setGainInputImage(const Image* image) { gainInput_ = image; }
    const Image* getGainInputImage() const { return gainInput_; }

    // Outputs for the denoise pre-filter, owned here, valid from initMain to releaseMain.
    const Image* getGainOutputImage() const { return gainOutput_.get(); }
    const Image* getLineImage(int index) const;  // 0 .. 4; null outside
    // The pre-filter's input `slot`: 0 the gain output image, 1 .. 5 line images 0 .. 4.
    const Image* getPrefilterInput(int slot) const;

    const dpcc::Config& config() const { return config_; }
    const std::string& dpDataFileName() const { return dpDataFileName_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override;  // processing on: (enable and stage 1) or table correction
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void createOwnedImages(const ImageInfo& outputFormat) override;
    void releaseOwnedImages() override;
    // The frame: line images, detection and correction. procMain frames it.
    void compute(const Image& input, Image& output) override;

private:
    void prepareImages(const Image& input);
    void printSizeLines(const Image& input) const;
    void forwardGainImage();

    dpcc::Config config_;
    std::vector<int32_t> badPixelTable_;  // copy of the record's table, taken by configureForImage
    globalRegiVari* record_;              // borrowed from the simulator context
    std::string dpDataFileName_;
    const Image* gainInput_ = nullptr;
    std::array<std::unique_ptr<Image>, kLineImageCount> lineImages_;
    std::unique_ptr<Image> gainOutput_;
    dpcc::WorkPlanes planes_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

}  // namespace algmod
