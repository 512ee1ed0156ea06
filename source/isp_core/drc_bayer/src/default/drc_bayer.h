// Bayer block tone mapping (instance "DrcBayer", registers 0x3500-0x3610): local tone
// mapping of the 20-bit Bayer frame over 32 x 32 blocks to 12-bit samples in a 16-bit
// image, with the frame statistics for the WDR3 firmware and a grey image for the
// exposure measurement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"
#include "isp_core/drc_bayer/src/shared/wdr3_register_words.h"

namespace algmod {

// Each enabled frame measures block statistics and builds one curve per block, and maps
// its samples through the curves of the previous enabled frame (kept process-wide in
// wdr3LastBlockAverage / wdr3LastBlockCurve). Of its registers it uses only bit 0 of
// ISP_WDR3_CTRL; it writes ISP_WDR3_FRAME_AVERAGE and ISP_WDR3_FRAME_STD.
class IspDrcBayer : public IspStage {
public:
    IspDrcBayer(const std::string& name, globalRegiVari* registers);

    void procMain(Image* input) override;
    // Loads the register words again (the section "DRC_BAYER_<n>" is not read).
    void configureForImage(int imageNumber) override;

    // The second image: the grey value of every pixel cut to its 10-bit depth (v >> 10), in
    // an image of the input's format recording that depth. Written on enabled frames; the pipeline
    // hands it to the exposure measurement ("AEM") as its second input.
    Image* getGreyImage() const { return greyImage_.get(); }

    const drcbayer::Wdr3RegisterWords& registerWords() const { return registerWords_; }
    const drcbayer::Wdr3Params& parameters() const { return params_; }
    int sensorIndex() const { return sensorIndex_; }
    int64_t frameAverage() const { return frameAverage_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return (registerWords_[0] & 1u) != 0; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void createOwnedImages(const ImageInfo& outputFormat) override;
    void releaseOwnedImages() override { greyImage_.reset(); }
    // The enabled frame: statistics, results, tone mapping, curves kept for the next frame.
    void compute(const Image& input, Image& output) override;

private:
    void copyDisabled(const Image& input, Image& output);
    void reduceSmallFrame(const Image& input, Image& output);

    std::unique_ptr<Image> greyImage_;
    drcbayer::Wdr3RegisterWords registerWords_{};
    drcbayer::Wdr3Params params_;
    int64_t frameAverage_ = 0;
    int sensorIndex_ = 0;
};

}  // namespace algmod
