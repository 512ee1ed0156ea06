// A chain end for tests: records the number, field number and the luma (or R)
// plane's picture samples of every image that reaches it.
#pragma once

#include <string>
#include <vector>

#include "vpp_core/processing_module.h"

namespace vpp_test {

struct CapturedImage {
    int imageNumber;
    int fieldNumber;
    int width;
    int height;
    std::vector<int> plane0;  // row by row
};

class ChainCapture : public ProcessingModule {
public:
    ChainCapture() : ProcessingModule("Capture") {}
    void connectOutput(ProcessingModule*) override {}
    void init(ImageInfo&) override {}
    void process(Image* image) override {
        const ImageComponent* plane = image->getPlane(0);
        CapturedImage captured{image->ImageNumber, image->fieldNumber, plane->getWidth(), plane->getHeight(), {}};
        for (int y = 0; y < plane->getHeight(); ++y)
            for (int x = 0; x < plane->getWidth(); ++x) captured.plane0.push_back(*plane->getPixel(x, y));
        images.push_back(captured);
    }
    void shutdown() override {}
    void configure() override {}
    void initMain(ImageInfo&) override {}
    void procMain(Image*) override {}
    void deinitMain() override {}
    void releaseMain() override {}

    std::vector<CapturedImage> images;
};

}  // namespace vpp_test
