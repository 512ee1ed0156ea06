// Stand-in stage: a copy under the block's instance name and the 16-bit Bayer hand-over of
// the tone mapping.
#include <gtest/gtest.h>

#include <memory>

#include "driver/shared/register_file.h"
#include "isp_core/passthrough/src/default/passthrough_stage.h"

namespace algmod {
namespace {

// Runs one image through a stand-in into a counting successor; returns the stage's output.
struct StandInRun {
    // Declared before the stage, which holds a raw pointer to it: members are destroyed in reverse
    // order, so the record goes last.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<PassThroughStage> stage;
    CountingModule counter{"counter"};
    std::unique_ptr<Image> input;

    // The sample source is a plain function pointer, so only lambdas without captures can be
    // passed. It is called with each plane's own coordinates, chroma planes being narrower than
    // luma in P422.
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
    // Connects the successor and initialises the stage before processing. The returned reference
    // may be the input image itself, so it must not be used after this object is gone.
    const Image& run() {
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
        return *stage->getLastOutput();
    }
};

TEST(PassThroughStage, HandsTheInputImageOnAsItCame) {
    StandInRun r(StandInOutput::Unchanged, ImageInfo::frame(5, 3, P_COLOR_P422, 16, 16),
                 [](int x, int y, int p) { return 1000 * p + 10 * y + x; });
    r.stage->setSideInput(0, r.input.get());
    r.stage->setSideInput(6, r.input.get());  // outside the slots: ignored
    r.run();
    EXPECT_EQ(r.stage->getName(), "Lsc");
    EXPECT_EQ(r.stage->getOutputImage(), nullptr);  // owns no image
    EXPECT_EQ(r.stage->getLastOutput(), r.input.get());
    EXPECT_EQ(r.stage->sideInput(0), r.input.get());
    EXPECT_EQ(r.stage->sideInput(6), nullptr);
    EXPECT_TRUE(ImageInfo::compatible(r.stage->getOutputInfo(), r.input->getInfo()));
    for (int p = 0; p < 3; ++p) {
        // The output is the input object, so checking the input against its fill formula shows
        // that the stage left the samples unmodified.
        const ImageComponent& plane = *r.input->getPlane(p);
        for (int y = 0; y < plane.getHeight(); ++y)
            for (int x = 0; x < plane.getWidth(); ++x) ASSERT_EQ(*plane.getPixel(x, y), 1000 * p + 10 * y + x);
    }
    EXPECT_EQ(r.counter.getCount(), 1);
}

TEST(PassThroughStage, Bayer16BitsShiftsTwentyBitSamplesRightByFour) {
    // Apart from the first sample, the low four bits are all ones above a counting value, which
    // tells truncation from rounding: at (2, 1) the input is 0x5F, giving 5 when shifted and 6 if
    // rounded.
    StandInRun r(StandInOutput::Bayer16Bits, ImageInfo::frame(3, 2, P_COLOR_GRAY, 20, 20),
                 [](int x, int y, int) { return x == 0 && y == 0 ? 0xFFFFF : (x + 3 * y) * 0x10 + 0xF; });
    const Image& out = r.run();
    EXPECT_EQ(r.stage->getOutputInfo().lumaBits, 16);
    EXPECT_EQ(r.stage->getOutputInfo().colorFormat, P_COLOR_GRAY);
    const ImageComponent& plane = *out.getPlane(0);
    // The largest 20-bit sample, 0xFFFFF, becomes the largest 16-bit one. The loop below skips
    // this position because it does not follow the counting formula.
    EXPECT_EQ(*plane.getPixel(0, 0), 0xFFFF);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            if (x || y) {
                EXPECT_EQ(*plane.getPixel(x, y), x + 3 * y) << x << "," << y;
            }
}

}  // namespace
}  // namespace algmod
