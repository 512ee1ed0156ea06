// Plane pool: a plane's storage goes back to the pool and the next plane of the same size
// takes it, zero-filled again, border included; other sizes get their own storage.
#include "vpp_core/plane_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "vpp_core/image_component.h"

namespace {

// Every sample of the allocation, border included, is `value`.
bool allSamplesAre(const ImageComponent& plane, int32_t value) {
    const int b = plane.getBorder();
    for (int y = -b; y < plane.getHeight() + b; ++y)
        for (int x = -b; x < plane.getWidth() + b; ++x)
            if (*plane.getPixel(x, y) != value) return false;
    return true;
}

TEST(PlanePool, AGonePlanesStorageComesBackZeroFilledForTheSameSize) {
    const int32_t* storage = nullptr;
    {
        ImageComponent written(37, 11, 16, 1, 1);
        written.fill(0x1234);
        storage = written.getPixel(0, 0);
    }
    ImageComponent again(37, 11, 12, 1, 1);
    EXPECT_EQ(again.getPixel(0, 0), storage) << "the kept storage is taken again";
    EXPECT_TRUE(allSamplesAre(again, 0));

    ImageComponent larger(38, 11, 16, 1, 1);
    EXPECT_NE(larger.getPixel(0, 0), storage);
    EXPECT_TRUE(allSamplesAre(larger, 0));
}

TEST(PlanePool, ASmallerPlaneTakesKeptStorageUpToTwiceItsSize) {
    const int32_t* storage = nullptr;
    {
        ImageComponent written(64, 40, 16, 1, 1);  // 128 x 104 samples with the border
        written.fill(-7);
        storage = written.getPixel(-32, -32);
    }
    ImageComponent tiny(1, 1, 16, 1, 1);  // 65 x 65: far smaller, gets its own storage
    EXPECT_NE(tiny.getPixel(-32, -32), storage);
    ImageComponent smaller(60, 30, 16, 1, 1);  // 124 x 94: the kept storage, zero-filled
    EXPECT_EQ(smaller.getPixel(-32, -32), storage);
    EXPECT_TRUE(allSamplesAre(smaller, 0));
}

TEST(PlanePool, CopiesAndGrownPlanesKeepTheirSamples) {
    ImageComponent source(9, 4, 16, 1, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) *source.getPixel(x, y) = 100 * y + x;
    { ImageComponent gone(9, 4, 16, 1, 1); gone.fill(-1); }
    const ImageComponent copy(source);
    ImageComponent grown(2, 2, 16, 1, 1);
    grown.assign(source);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(*copy.getPixel(x, y), 100 * y + x);
            ASSERT_EQ(*grown.getPixel(x, y), 100 * y + x);
        }
    EXPECT_EQ(*copy.getPixel(-1, -1), 0);
}

TEST(PlanePool, KeptStorageIsCounted) {
    // A size no other plane of these tests has.
    auto plane = std::make_unique<ImageComponent>(1001, 7, 16, 1, 1);
    const size_t before = plane_pool::keptSamples();
    plane.reset();
    EXPECT_EQ(plane_pool::keptSamples(), before + (1001 + 64) * (7 + 64));
    ImageComponent taken(1001, 7, 16, 1, 1);
    EXPECT_EQ(plane_pool::keptSamples(), before);
}

}  // namespace
