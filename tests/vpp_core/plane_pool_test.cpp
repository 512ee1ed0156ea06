// Plane pool: a plane's storage goes back to the pool and the next plane of the same size
// takes it, zero-filled again, border included; other sizes get their own storage.
#include "vpp_core/plane_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "vpp_core/image.h"
#include "vpp_core/image_component.h"
#include "vpp_core/unwritten_growth.h"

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

// Kept storage remembers how much of it the last plane used: a plane that takes more of it
// again must find every sample 0, the ones the smaller plane never touched included.
TEST(PlanePool, StorageTakenSmallerAndThenLargerAgainComesBackZeroFilled) {
    const int32_t* storage = nullptr;
    {
        ImageComponent large(1005, 9, 16, 1, 1);  // sizes only this test uses
        large.fill(3);
        storage = large.getPixel(-32, -32);
    }
    {
        ImageComponent smaller(1005, 3, 16, 1, 1);
        ASSERT_EQ(smaller.getPixel(-32, -32), storage);
        smaller.fill(4);
    }
    ImageComponent again(1005, 9, 16, 1, 1);
    ASSERT_EQ(again.getPixel(-32, -32), storage);
    EXPECT_TRUE(allSamplesAre(again, 0));
}

// Planes of a real frame size are zeroed and copied in chunks on the thread team: every
// chunk, the last partial one included, is written.
TEST(PlanePool, FrameSizedPlanesAreZeroedAndCopiedWhole) {
    constexpr int kWidth = 1931, kHeight = 1091;  // not a multiple of any chunk
    {
        ImageComponent gone(kWidth, kHeight, 16, 1, 1);
        gone.fill(-5);
    }
    ImageComponent source(kWidth, kHeight, 16, 1, 1);
    EXPECT_TRUE(allSamplesAre(source, 0));
    const int b = source.getBorder();
    for (int y = -b; y < kHeight + b; ++y)
        for (int x = -b; x < kWidth + b; ++x) *source.getPixel(x, y) = (y + 7) * 4099 + x;
    {
        ImageComponent gone(kWidth, kHeight, 16, 1, 1);
        gone.fill(-6);
    }
    const ImageComponent copy(source);
    ImageComponent assigned(kWidth, kHeight, 16, 1, 1);
    assigned.assign(source);
    for (int y = -b; y < kHeight + b; ++y)
        for (int x = -b; x < kWidth + b; ++x) {
            ASSERT_EQ(*copy.getPixel(x, y), (y + 7) * 4099 + x) << x << "," << y;
            ASSERT_EQ(*assigned.getPixel(x, y), (y + 7) * 4099 + x) << x << "," << y;
        }
}

// Sets the marker of unwritten storage for the test's lifetime, then the one before.
class MarkerFor {
public:
    explicit MarkerFor(int byte) : saved_(unwritten_growth::markerByte()) { unwritten_growth::setMarkerByte(byte); }
    ~MarkerFor() { unwritten_growth::setMarkerByte(saved_); }
    MarkerFor(const MarkerFor&) = delete;
    MarkerFor& operator=(const MarkerFor&) = delete;

private:
    int saved_;
};

// A plane whose writer writes its whole picture (PlaneFill::PictureUncleared) gets a zero
// border; inside, without a marker, it keeps what the storage held, when made and when its
// storage comes back (the fill costs only the border); with a marker, it holds the marker.
// Sizes: one row, one column, no row at all, a frame large enough for the thread team.
TEST(PlanePool, APlaneItsWriterFillsClearsOnlyItsBorder) {
    const struct {
        int width, height;
    } sizes[] = {{41, 13}, {1, 2}, {23, 1}, {1, 9}, {29, 0}, {1935, 1093}};
    for (const bool marked : {false, true}) {
        const MarkerFor marker(marked ? 0x3C : unwritten_growth::kNoMarker);
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                         (marked ? ", marker 0x3C" : ", no marker"));
            const int32_t* storage = nullptr;
            {
                ImageComponent written(size.width, size.height, 16, 1, 1);
                written.fill(0x2468);
                storage = written.getPixel(-32, -32);
            }
            ImageComponent plane(size.width, size.height, 16, 1, 1, PlaneFill::PictureUncleared);
            ASSERT_EQ(plane.getPixel(-32, -32), storage) << "the kept storage is taken again";
            EXPECT_EQ(plane.getFill(), PlaneFill::PictureUncleared);
            const auto expectBorderZeroInside = [&plane](int32_t inside) {
                const int b = plane.getBorder();
                for (int y = -b; y < plane.getHeight() + b; ++y)
                    for (int x = -b; x < plane.getWidth() + b; ++x) {
                        const bool picture = x >= 0 && x < plane.getWidth() && y >= 0 && y < plane.getHeight();
                        ASSERT_EQ(*plane.getPixel(x, y), picture ? inside : 0) << x << "," << y;
                    }
            };
            expectBorderZeroInside(marked ? 0x3C3C3C3C : 0x2468);

            plane.fill(-3);
            plane.releaseStorage();
            plane.restoreStorage();
            ASSERT_TRUE(plane.hasStorage());
            expectBorderZeroInside(marked ? 0x3C3C3C3C : -3);

            // Storage for a plane nobody wrote is 0 throughout, marker or not.
            plane.releaseStorage();
            plane.restoreClearedStorage();
            EXPECT_TRUE(allSamplesAre(plane, 0));
        }
    }
}

// With a marker, storage taken unwritten holds it in every byte, kept storage and new storage
// alike: buffers the pool hands out for their taker to write (Any, Unwritten) and new blocks
// of vectors that grow without writing; buffers asked for cleared are 0.
TEST(PlanePool, StorageTakenUnwrittenHoldsTheMarker) {
    const MarkerFor marker(0xA5);
    const auto allAre = [](const plane_pool::Samples& buffer, int32_t value) {
        for (const int32_t sample : buffer)
            if (sample != value) return false;
        return true;
    };
    // 777 samples: a size no other test takes; the second round takes the first's storage.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new storage" : "kept storage");
        for (const plane_pool::Contents contents : {plane_pool::Contents::Any, plane_pool::Contents::Unwritten}) {
            plane_pool::Samples buffer = plane_pool::take(777, contents);
            EXPECT_TRUE(allAre(buffer, static_cast<int32_t>(0xA5A5A5A5u)));
            std::fill(buffer.begin(), buffer.end(), 11);
            plane_pool::give(std::move(buffer));
        }
        plane_pool::Samples cleared = plane_pool::take(777, plane_pool::Contents::Zero);
        EXPECT_TRUE(allAre(cleared, 0));
        plane_pool::give(std::move(cleared));
    }
    for (const std::size_t count : {std::size_t{3}, std::size_t{3} << 20}) {  // a heap block, a huge-page block
        const UnwrittenVector<uint16_t> grown(count);
        EXPECT_EQ(std::count(grown.begin(), grown.end(), uint16_t{0xA5A5}), static_cast<std::ptrdiff_t>(count));
    }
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

// An image let go while unused: every plane, the optional ones too, hands its storage to
// the pool (where the next plane of its size finds it); restored, the image is as new:
// same geometry, every sample 0, border included.
TEST(PlanePool, AnImageLetGoHandsEveryPlaneBackAndComesBackZeroFilled) {
    ImageInfo info = ImageInfo::frame(1003, 5, P_COLOR_P444, 16, 16);  // a size only this test uses
    info.alphaBits = 8;
    std::unique_ptr<Image> image(Image::create(info));
    for (int p = 0; p < 3; ++p) image->getPlane(p)->fill(77);
    image->alphaPlane->fill(5);
    constexpr size_t kSamples = (1003 + 64) * (5 + 64);
    const size_t before = plane_pool::keptSamples();

    image->releaseStorage();
    EXPECT_FALSE(image->hasStorage());
    EXPECT_FALSE(image->alphaPlane->hasStorage());
    // At least (a plane may have taken larger storage another test left).
    const size_t released = plane_pool::keptSamples();
    EXPECT_GE(released, before + 4 * kSamples);
    EXPECT_EQ(image->getPlane(2)->getWidth(), 1003);
    {
        ImageComponent next(1003, 5, 16, 1, 1);
        EXPECT_LT(plane_pool::keptSamples(), released) << "the next plane of the size takes kept storage";
        EXPECT_TRUE(allSamplesAre(next, 0));
    }

    image->restoreStorage();
    ASSERT_TRUE(image->hasStorage());
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(allSamplesAre(*image->getPlane(p), 0)) << "plane " << p;
    EXPECT_TRUE(allSamplesAre(*image->alphaPlane, 0));

    // Restoring a plane that holds storage keeps its samples.
    image->getPlane(1)->fill(9);
    image->restoreStorage();
    EXPECT_TRUE(allSamplesAre(*image->getPlane(1), 9));
}

}  // namespace
