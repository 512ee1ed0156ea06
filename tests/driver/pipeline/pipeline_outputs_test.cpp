// The frame's picture files: the BMP name pattern and the 4:2:0 frame the YUV video gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/pipeline_frame_outputs.h"

namespace {

TEST(FramePicturePattern, OutputNameFrameNumberAndSuffix) {
    EXPECT_EQ(framePicturePattern("out", 2), "out_frame2_out.bmp");
    EXPECT_EQ(framePicturePattern("", 0), "_frame0_out.bmp");
    EXPECT_EQ(framePicturePattern("dir/run 1", 12), "dir/run 1_frame12_out.bmp");
    // A '%' is part of the name, never a conversion.
    EXPECT_EQ(framePicturePattern("%s%d%n", 3), "%s%d%n_frame3_out.bmp");
}

TEST(YuvFrameBytes, FourTwoZeroSizes) {
    EXPECT_EQ(yuvFrameBytes(640, 481), 640u * 481 + 2u * 320 * 241);
    EXPECT_EQ(yuvFrameBytes(640, 480), 640u * 480 * 3 / 2);
    EXPECT_EQ(yuvFrameBytes(5, 3), 15u + 2u * 2 * 2);
    EXPECT_EQ(yuvFrameBytes(0, 4), 0u);
}

// A P422 picture whose samples are given per plane, row by row.
std::unique_ptr<Image> p422(int w, int h, const std::vector<int>& y, const std::vector<int>& u,
                            const std::vector<int>& v) {
    std::unique_ptr<Image> image(Image::create(ImageInfo::frame(w, h, P_COLOR_P422, 8, 8)));
    const std::vector<int>* values[3] = {&y, &u, &v};
    for (int p = 0; p < 3; ++p) {
        ImageComponent& plane = *image->getPlane(p);
        for (int r = 0; r < plane.getHeight(); ++r)
            for (int c = 0; c < plane.getWidth(); ++c) *plane.getPixel(c, r) = (*values[p])[r * plane.getWidth() + c];
    }
    return image;
}

TEST(YuvFrame, LumaThenRowPairAveragedChroma) {
    // 4 x 3: chroma planes 2 x 3. Luma keeps the low 8 bits; chroma rows 0+1 averaged
    // ((a + b) >> 1), the odd last row 2 paired with itself.
    const auto image = p422(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 0x1FF, 10, 11, 12}, {10, 20, 13, 0x115, 50, 60},
                            {200, 201, 101, 2, 0xFF, 0x100});
    const std::vector<uint8_t> bytes = yuvFrame(*image);
    const std::vector<uint8_t> expected = {1,  2,  3,  4,  5,  6,  7, 8, 0xFF, 10, 11, 12,  // Y
                                           11, 20, 50, 60,                                 // U: (10+13)>>1, (20+0x15)>>1
                                           150, 101, 0xFF, 0x00};                          // V: low bytes of 0x100 = 0
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), yuvFrameBytes(4, 3));
}

}  // namespace
