// Output interface stage (OUT_IF): a 16-bit P422 picture leaves as 10-bit P422, odd widths included.
#include <gtest/gtest.h>

#include <memory>

#include "driver/shared/register_file.h"
#include "isp_core/out_if/src/default/out_if.h"

namespace algmod {
namespace {

// Runs a P422 picture with 16-bit samples through a fresh stage at an even and an odd width, then
// reads the stage's own output image. The fill steps down from 0xFFFF in units of 0x40, so each
// expected 10-bit value is 1023 minus the number of steps.
TEST(OutIfStage, KeepsTheTopTenBitsOfEveryPlane) {
    for (const int width : {4, 5}) {
        auto record = makeResetRegisterRecord();
        IspOutIF stage("OUT_IF", record.get());
        CountingModule counter("counter");
        std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, 2, P_COLOR_P422, 16, 16)));
        input->ImageNumber = 1;
        for (int p = 0; p < 3; ++p) {
            // The low six bits stay all ones, so rounding up would show: plane 1, x 1, y 1 is 11
            // steps, 0xFD3F, which must leave as 1012.
            ImageComponent& plane = *input->getPlane(p);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < plane.getWidth(); ++x) *plane.getPixel(x, y) = 0xFFFF - 0x40 * (7 * p + 3 * x + y);
        }
        stage.setRawInput(input.get());
        stage.connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage.init(info);
        stage.process(input.get());

        const ImageInfo& out = stage.getOutputInfo();
        EXPECT_EQ(out.colorFormat, P_COLOR_P422);
        EXPECT_EQ(out.lumaBits, 10);
        EXPECT_EQ(out.chromaBits, 10);
        const Image& output = *stage.getOutputImage();
        for (int p = 0; p < 3; ++p) {
            const ImageComponent& plane = *output.getPlane(p);
            // Integer division drops the odd column: width 5 has two chroma samples per row.
            EXPECT_EQ(plane.getWidth(), p == 0 ? width : width / 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < plane.getWidth(); ++x)
                    EXPECT_EQ(*plane.getPixel(x, y), 1023 - (7 * p + 3 * x + y)) << "plane " << p << " x " << x;
        }
        EXPECT_EQ(counter.getCount(), 1);
    }
}

}  // namespace
}  // namespace algmod
