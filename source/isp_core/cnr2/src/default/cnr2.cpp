// Block-matching chroma noise reduction (instance "CNR2", process-wide values of [CNR2]).
#include "isp_core/cnr2/src/default/cnr2.h"

#include <cstdio>
#include <vector>

#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/parallel_rows.h"
#include "vpp_core/unwritten_growth.h"

namespace algmod {
namespace {

// Cuts an RGB picture to 10 bits and, if cnr2_enable is set, runs it through the block-matching
// denoiser. compute() interleaves the three planes into one buffer, prints the channel means,
// picks either that buffer or the denoised one as the result, and spreads it back over the output
// planes. runDenoiser() reads the sensor record and reports it before calling the kernel.
const StageProfile kCnr2Profile = {
    "===> IspCNR2::initMain finished",
    "===> IspCNR2::procMain finished",
    "CNR2 disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
};

// Used for the shift down and the shift back up, so even an unfiltered sample changes: 65535
// becomes 1023 and returns as 65472.
constexpr unsigned kTo10Bits = 6;  // the chain's 16-bit samples hold 10-bit values here

}  // namespace

IspCNR2::IspCNR2(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kCnr2Profile, OutputWrites::EverySample) {}

void IspCNR2::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
}

void IspCNR2::runDenoiser(const cnr2::Params& params, const uint16_t* picture, uint16_t* result, int width,
                          int height) {
    std::printf("\nDENOISE--CNR2 BLOCK MATCHING START\n\n");
    // Read anew on each denoiser run, so sensorRecord() reflects the latest run. The values are
    // only printed here; the kernel does not receive them.
    sensor_ = cnr2::readSensorRecord(sensorDirectory_);
    std::printf("\nExposure time:%fms, Analog gain:%f\n", static_cast<double>(sensor_.exposureTimeMs()),
                static_cast<double>(sensor_.analogGain()));
    std::printf("\nCNR2 Denoise strength:%f\n", static_cast<double>(params.strength));
    // The kernel reads picture while it writes result and blends the two at the end, so they must
    // be separate buffers.
    cnr2::denoise(params, picture, result, width, height, stdout);
}

void IspCNR2::compute(const Image& input, Image& output) {
    requireRgbOfOneSize(input, output);
    // The order R, G, B is binding: the kernel gives the second value of each triple the double
    // weight of green in its luma.
    const ImageComponent* planesIn[3] = {input.getComponentR(), input.getComponentG(), input.getComponentB()};
    ImageComponent* planesOut[3] = {output.getComponentR(), output.getComponentG(), output.getComponentB()};
    const int width = planesIn[0]->getWidth(), height = planesIn[0]->getHeight();

    // The interleaved 10-bit picture and its channel means in single precision.
    // Rows are interleaved on the team; the single-precision sums keep their raster order.
    UnwrittenVector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    forEachRow(height, width, 3, [&](int y) {
        uint16_t* row = picture.data() + static_cast<size_t>(y) * width * 3;
        for (int c = 0; c < 3; ++c) {
            const int32_t* src = planesIn[c]->getPixel(0, y);
            // Pixel x occupies entries 3 * x to 3 * x + 2 of its row, so green of pixel 2 lands at
            // index 7.
            for (int x = 0; x < width; ++x) row[3 * x + c] = static_cast<uint16_t>(src[x] >> kTo10Bits);
        }
    });
    // The means serve only the console line and are printed with the denoiser on or off.
    float sums[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < picture.size(); i += 3)
        for (int c = 0; c < 3; ++c) sums[c] += static_cast<float>(picture[i + static_cast<size_t>(c)]);
    const float pixels = static_cast<float>(width * height);
    std::printf("CNR2_averge:%f, %f, %f\n", static_cast<double>(sums[0] / pixels), static_cast<double>(sums[1] / pixels),
                static_cast<double>(sums[2] / pixels));

    // Declared outside the branch because result may point into it until the last loop has
    // finished. It stays empty when the denoiser is off, and result then keeps pointing at the
    // 10-bit picture.
    UnwrittenVector<uint16_t> filtered;  // written whole by the denoiser
    const uint16_t* result = picture.data();
    if (cnr2_enable != 0) {
        const cnr2::Params params{cnr2_strength, cnr2::kNoiseReference, cnr2_max_noise_level};
        std::printf("CNR2 current gain:%f\n", static_cast<double>(cnr2SensorGain));
        std::printf("CNR2 current strength:%d\n", params.strength);
        logger.print(LOG_INFO, "CNR2 current gain:%f", static_cast<double>(cnr2SensorGain));
        logger.print(LOG_INFO, "CNR2 current strength:%d", params.strength);
        filtered.resize(picture.size());
        runDenoiser(params, picture.data(), filtered.data(), width, height);
        result = filtered.data();
    }
    forEachRow(height, width, 3, [&](int y) {
        const uint16_t* row = result + static_cast<size_t>(y) * width * 3;
        for (int c = 0; c < 3; ++c) {
            int32_t* dst = planesOut[c]->getPixel(0, y);
            for (int x = 0; x < width; ++x) dst[x] = int32_t{row[3 * x + c]} << kTo10Bits;
        }
    });
}

}  // namespace algmod
