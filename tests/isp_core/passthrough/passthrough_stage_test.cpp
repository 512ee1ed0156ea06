// Stand-in stage: a copy under the block's instance name, the 16-bit Bayer hand-over of
// the tone mapping, and the temporary full-colour picture from the 2x2 Bayer cells.
#include <gtest/gtest.h>

#include <memory>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/passthrough/src/default/passthrough_stage.h"

namespace algmod {
namespace {

// Runs one image through a stand-in into a counting successor; returns the stage's output.
struct StandInRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<PassThroughStage> stage;
    CountingModule counter{"counter"};
    std::unique_ptr<Image> input;

    StandInRun(StandInOutput output, const ImageInfo& info, int (*sample)(int x, int y, int plane)) {
        stage = std::make_unique<PassThroughStage>("Lsc", record.get(), output);
        input.reset(Image::create(info));
        input->ImageNumber = 1;
        for (int p = 0; p < input->getPlaneCount(); ++p) {
            ImageComponent& plane = *input->getPlane(p);
            for (int y = 0; y < plane.getHeight(); ++y)
                for (int x = 0; x < plane.getWidth(); ++x) *plane.getPixel(x, y) = sample(x, y, p);
        }
    }
    const Image& run() {
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
        return *stage->getOutputImage();
    }
};

TEST(PassThroughStage, CopiesEveryPlaneAndKeepsTheFormat) {
    StandInRun r(StandInOutput::Unchanged, ImageInfo::frame(5, 3, P_COLOR_P422, 16, 16),
                 [](int x, int y, int p) { return 1000 * p + 10 * y + x; });
    r.stage->setSideInput(0, r.input.get());
    r.stage->setSideInput(6, r.input.get());  // outside the slots: ignored
    const Image& out = r.run();
    EXPECT_EQ(r.stage->getName(), "Lsc");
    EXPECT_EQ(r.stage->sideInput(0), r.input.get());
    EXPECT_EQ(r.stage->sideInput(6), nullptr);
    EXPECT_TRUE(ImageInfo::compatible(r.stage->getOutputInfo(), r.input->getInfo()));
    for (int p = 0; p < 3; ++p) {
        const ImageComponent& plane = *out.getPlane(p);
        for (int y = 0; y < plane.getHeight(); ++y)
            for (int x = 0; x < plane.getWidth(); ++x) ASSERT_EQ(*plane.getPixel(x, y), 1000 * p + 10 * y + x);
    }
    EXPECT_EQ(r.counter.getCount(), 1);
}

TEST(PassThroughStage, Bayer16BitsShiftsTwentyBitSamplesRightByFour) {
    StandInRun r(StandInOutput::Bayer16Bits, ImageInfo::frame(3, 2, P_COLOR_GRAY, 20, 20),
                 [](int x, int y, int) { return x == 0 && y == 0 ? 0xFFFFF : (x + 3 * y) * 0x10 + 0xF; });
    const Image& out = r.run();
    EXPECT_EQ(r.stage->getOutputInfo().lumaBits, 16);
    EXPECT_EQ(r.stage->getOutputInfo().colorFormat, P_COLOR_GRAY);
    const ImageComponent& plane = *out.getPlane(0);
    EXPECT_EQ(*plane.getPixel(0, 0), 0xFFFF);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            if (x || y) {
                EXPECT_EQ(*plane.getPixel(x, y), x + 3 * y) << x << "," << y;
            }
}

// Sample of a 4 x 3 mosaic (odd height): 100 * row + column, so each value names its place.
int mosaicSample(int x, int y, int) { return 100 * y + x; }

TEST(PassThroughStage, RgbFromBayerTakesTheColoursOfEach2x2Cell) {
    // Pattern code 3 (B G / G R): cell (0,0) holds B = s(0,0), G = s(1,0) and s(0,1), R = s(1,1).
    struct Row {
        int pattern;
        int x, y;  // pixel
        int r, g, b;
    };
    const Row rows[] = {
        {0, 0, 0, 0, (1 + 100) / 2, 101},      // R G / G B
        {0, 3, 1, 2, (3 + 102) / 2, 103},      // second cell, lower row
        {3, 1, 0, 101, (1 + 100) / 2, 0},      // B G / G R
        {1, 0, 0, 1, (0 + 101) / 2, 100},      // G R / B G
        {2, 2, 1, 102, (2 + 103) / 2, 3},      // G B / R G
        {0, 1, 2, 200, (100 + 201) / 2, 101},  // odd last row borrows the cell above: rows 1-2
    };
    for (const Row& row : rows) {
        StandInRun r(StandInOutput::RgbFromBayer, ImageInfo::frame(4, 3, P_COLOR_GRAY, 16, 16), mosaicSample);
        writeRegister(r.record.get(), reg::ISP_ACQ_PROP, row.pattern << 3);
        const Image& out = r.run();
        EXPECT_EQ(r.stage->getOutputInfo().colorFormat, P_COLOR_RGB);
        EXPECT_EQ(r.stage->getOutputInfo().lumaBits, 16);
        EXPECT_EQ(*out.getPlane(0)->getPixel(row.x, row.y), row.r) << "pattern " << row.pattern;
        EXPECT_EQ(*out.getPlane(1)->getPixel(row.x, row.y), row.g) << "pattern " << row.pattern;
        EXPECT_EQ(*out.getPlane(2)->getPixel(row.x, row.y), row.b) << "pattern " << row.pattern;
    }
}

}  // namespace
}  // namespace algmod
