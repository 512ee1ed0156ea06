// Test support for one stage alone: a reset register record, an input picture, the stage
// connected to a counting successor, and the comparison of whole pictures.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "driver/shared/register_file.h"
#include "vpp_core/image.h"
#include "vpp_core/logger.h"
#include "vpp_core/processing_module.h"

namespace stage_test {

// Samples of plane `p` at (x, y); filled into every plane of a picture.
using Fill = std::function<int32_t(int p, int x, int y)>;

inline void fillImage(Image& image, const Fill& fill) {
    for (int p = 0; p < image.getPlaneCount(); ++p) {
        ImageComponent& plane = *image.getPlane(p);
        for (int y = 0; y < plane.getHeight(); ++y)
            for (int x = 0; x < plane.getWidth(); ++x) *plane.getPixel(x, y) = fill(p, x, y);
    }
}

inline std::unique_ptr<Image> makeImage(const ImageInfo& info, const Fill& fill) {
    std::unique_ptr<Image> image(Image::create(info));
    fillImage(*image, fill);
    image->ImageNumber = 1;
    return image;
}

// "" when both pictures have the same planes, sizes and samples; else the first difference.
inline std::string compareImages(const Image& a, const Image& b) {
    if (a.getPlaneCount() != b.getPlaneCount()) return "plane counts differ";
    for (int p = 0; p < a.getPlaneCount(); ++p) {
        const ImageComponent &pa = *a.getPlane(p), &pb = *b.getPlane(p);
        if (pa.getWidth() != pb.getWidth() || pa.getHeight() != pb.getHeight())
            return "plane " + std::to_string(p) + " sizes differ";
        for (int y = 0; y < pa.getHeight(); ++y)
            for (int x = 0; x < pa.getWidth(); ++x)
                if (*pa.getPixel(x, y) != *pb.getPixel(x, y))
                    return "plane " + std::to_string(p) + " differs at (" + std::to_string(x) + ", " +
                           std::to_string(y) + ")";
    }
    return "";
}

template <typename Stage>
struct StageHarness {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Image> input;
    std::unique_ptr<Stage> stage;
    CountingModule counter{"counter"};
    std::string name;

    StageHarness(const std::string& stageName, const ImageInfo& info, const Fill& fill)
        : input(makeImage(info, fill)), name(stageName) {
        build();
    }

    // A fresh stage on the same record, as the pipeline builds one every frame.
    void build(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<Stage>(name, record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
    }
    void run() {
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    void store(uint32_t address, uint32_t value) { storeRegister(*record, address, static_cast<int32_t>(value)); }
    uint32_t reg(uint32_t address) const { return registerBits(*record, address); }
    const Image& output() const { return *stage->getOutputImage(); }
};

}  // namespace stage_test
