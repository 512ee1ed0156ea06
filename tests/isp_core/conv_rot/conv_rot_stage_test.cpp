// Format conversion stage (MCovRot): 8-bit samples of every plane widened to 10 bits, format kept.
#include <gtest/gtest.h>

#include <memory>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "isp_core/conv_rot/src/default/conv_rot.h"

namespace algmod {
namespace {

// Each plane, row and column starts the four-value pattern at another phase, so a stage that mixed
// up planes or shifted a row would give wrong values. Chroma planes are narrower in P422, hence
// the loops bounded by the width of each plane.
TEST(ConvRotStage, WidensEverySampleAndKeepsTheFormat) {
    auto record = makeResetRegisterRecord();
    IspConvRot stage("MCovRot", record.get(), 0);
    CountingModule counter("counter");
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(6, 3, P_COLOR_P422, 8, 8)));
    input->ImageNumber = 1;
    // 255 must become 255 * 4 = 1020, not 1023: widening adds two zero bits and does not stretch
    // to the full 10-bit range.
    const int32_t values[4] = {255, 0, 128, 1};
    for (int p = 0; p < 3; ++p) {
        ImageComponent& plane = *input->getPlane(p);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < plane.getWidth(); ++x) *plane.getPixel(x, y) = values[(x + y + p) % 4];
    }
    stage.connectOutput(&counter);
    ImageInfo info = input->getInfo();
    // The output is connected first, then init gets the format, then process gets the picture.
    stage.init(info);
    stage.process(input.get());

    EXPECT_EQ(stage.getOutputInfo().colorFormat, P_COLOR_P422);
    EXPECT_EQ(stage.getOutputInfo().lumaBits, 8);  // the recorded depth stays the input's
    // Same index formula as the fill: plane 1 at (2, 1) holds values[4 % 4] = 255, so 1020 is
    // expected.
    for (int p = 0; p < 3; ++p) {
        const ImageComponent& plane = *stage.getOutputImage()->getPlane(p);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < plane.getWidth(); ++x)
                EXPECT_EQ(*plane.getPixel(x, y), 4 * values[(x + y + p) % 4]) << "plane " << p << " " << x << "," << y;
    }
    EXPECT_EQ(stage.getOutputImage()->ImageNumber, 1);
    EXPECT_EQ(counter.getCount(), 1);
}

TEST(ConvRotStage, DifferentLumaAndChromaDepthsAreFatal) {
    auto record = makeResetRegisterRecord();
    IspConvRot stage("MCovRot", record.get(), 0);
    CountingModule counter("counter");
    stage.connectOutput(&counter);
    ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P422, 8, 10);
    // Only init runs inside the lambda, so the depth check has to fire there, before a picture is
    // processed.
    EXPECT_NE(vpp_test::fatalLine([&] { stage.init(info); }).find("bit depth of luma and chroma differs"),
              std::string::npos);
}

}  // namespace
}  // namespace algmod
