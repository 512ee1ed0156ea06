// ImageComponent and the Image family: plane geometry per colour format,
// component access, borders, assignment and the refused requests.
#include "vpp_core/image.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;

// The geometry of one plane as a plain value, so that a whole image can be compared with a list
// written in the table.
struct PlaneShape {
    int32_t width, height, bits, xFactor, yFactor;
    // EXPECT_EQ on two vectors compares their elements with this operator.
    bool operator==(const PlaneShape& o) const {
        return width == o.width && height == o.height && bits == o.bits && xFactor == o.xFactor && yFactor == o.yFactor;
    }
};

// The operator sits in the namespace of PlaneShape so that the test library finds it and prints a
// failed comparison readably, for example "320x240 8b f2x2".
std::ostream& operator<<(std::ostream& out, const PlaneShape& s) {
    return out << s.width << "x" << s.height << " " << s.bits << "b f" << s.xFactor << "x" << s.yFactor;
}

// Lists the colour planes in index order. Alpha, skin protection and window planes are separate
// members of the image and do not appear here.
std::vector<PlaneShape> shapesOf(const Image& image) {
    std::vector<PlaneShape> shapes;
    for (int i = 0; i < image.getPlaneCount(); ++i) {
        const ImageComponent* p = image.getPlane(i);
        shapes.push_back({p->getWidth(), p->getHeight(), p->getBits(), p->getXFactor(), p->getYFactor()});
    }
    return shapes;
}

// Turns a frame description into a field one. The height stays that of the full frame; halving it
// is left to the image: 480 rows in the description give planes of 240.
ImageInfo field(ImageInfo info) {
    info.interlaced = true;
    return info;
}

// Image::create returns a raw pointer that the caller must delete, so it is wrapped at once. The
// result can be null for a format that has no image class, hence the null checks before use.
std::unique_ptr<Image> make(const ImageInfo& info) { return std::unique_ptr<Image>(Image::create(info)); }

using ImageTest = LoggingTest;

TEST_F(ImageTest, PlaneGeometryPerFormat) {
    // Sizes divide with the remainder dropped: P411 of width 642 has chroma width 642 / 4 = 160,
    // and P420 of 5x3 has chroma 2x1. A field halves the height first, so 481 rows become 240 luma
    // rows and then 120 chroma rows. The single chroma plane of I422 and I420 keeps the full width
    // and a factor of 1 across.
    const struct {
        const char* what;
        ImageInfo info;
        std::vector<PlaneShape> planes;
    } rows[] = {
        {"gray", ImageInfo::frame(640, 480, P_COLOR_GRAY, 12, 12), {{640, 480, 12, 1, 1}}},
        {"gray field", field(ImageInfo::frame(640, 480, P_COLOR_GRAY, 8, 8)), {{640, 240, 8, 1, 1}}},
        {"I422", ImageInfo::frame(640, 480, P_COLOR_I422, 10, 8), {{640, 480, 10, 1, 1}, {640, 480, 8, 1, 1}}},
        {"I420", ImageInfo::frame(640, 480, P_COLOR_I420, 8, 8), {{640, 480, 8, 1, 1}, {640, 240, 8, 1, 2}}},
        {"P444", ImageInfo::frame(640, 480, P_COLOR_P444, 8, 8),
         {{640, 480, 8, 1, 1}, {640, 480, 8, 1, 1}, {640, 480, 8, 1, 1}}},
        {"P422", ImageInfo::frame(640, 480, P_COLOR_P422, 10, 10),
         {{640, 480, 10, 1, 1}, {320, 480, 10, 2, 1}, {320, 480, 10, 2, 1}}},
        {"P420", ImageInfo::frame(640, 480, P_COLOR_P420, 8, 8),
         {{640, 480, 8, 1, 1}, {320, 240, 8, 2, 2}, {320, 240, 8, 2, 2}}},
        {"P411 of width 642", ImageInfo::frame(642, 480, P_COLOR_P411, 8, 8),
         {{642, 480, 8, 1, 1}, {160, 480, 8, 4, 1}, {160, 480, 8, 4, 1}}},
        {"RGB takes the luma depth", ImageInfo::frame(640, 480, P_COLOR_RGB, 10, 8),
         {{640, 480, 10, 1, 1}, {640, 480, 10, 1, 1}, {640, 480, 10, 1, 1}}},
        {"odd P420", ImageInfo::frame(5, 3, P_COLOR_P420, 8, 8), {{5, 3, 8, 1, 1}, {2, 1, 8, 2, 2}, {2, 1, 8, 2, 2}}},
        {"P420 field of 481 rows", field(ImageInfo::frame(640, 481, P_COLOR_P420, 8, 8)),
         {{640, 240, 8, 1, 1}, {320, 120, 8, 2, 2}, {320, 120, 8, 2, 2}}},
        {"1x1 gray", ImageInfo::frame(1, 1, P_COLOR_GRAY, 8, 8), {{1, 1, 8, 1, 1}}},
    };
    for (const auto& row : rows) {
        const auto image = make(row.info);
        ASSERT_NE(image, nullptr) << row.what;
        EXPECT_EQ(shapesOf(*image), row.planes) << row.what;
        for (int i = 0; i < image->getPlaneCount(); ++i) {
            // The stride adds a border of 32 samples on the left and 32 on the right to the
            // visible width.
            EXPECT_EQ(image->getPlane(i)->getStride(), image->getPlane(i)->getWidth() + 64) << row.what;
            // Each plane points back to the image that holds it.
            EXPECT_EQ(image->getPlane(i)->getOwner(), image.get()) << row.what;
        }
        // A new image starts with number 0 and field number -1.
        EXPECT_EQ(image->ImageNumber, 0);
        EXPECT_EQ(image->fieldNumber, -1);
    }
}

TEST_F(ImageTest, ClassesAndTheirComponents) {
    const struct {
        int format;
        // An entry of -1 means that the format lacks the component and asking for it is fatal.
        int planeOf[7];  // expected plane index of R, G, B, Y, U, V, chroma
    } rows[] = {
        {P_COLOR_GRAY, {-1, -1, -1, 0, -1, -1, -1}},
        {P_COLOR_I422, {-1, -1, -1, 0, -1, -1, 1}},
        {P_COLOR_I420, {-1, -1, -1, 0, -1, -1, 1}},
        {P_COLOR_P444, {-1, -1, -1, 0, 1, 2, -1}},
        {P_COLOR_P422, {-1, -1, -1, 0, 1, 2, -1}},
        {P_COLOR_P420, {-1, -1, -1, 0, 1, 2, -1}},
        {P_COLOR_P411, {-1, -1, -1, 0, 1, 2, -1}},
        {P_COLOR_RGB, {0, 1, 2, -1, -1, -1, -1}},
    };
    // The names follow the same order as the columns of planeOf, and both must follow the numeric
    // order of ColorComponent, because the loop below casts its counter to that type.
    const char* names[] = {"R", "G", "B", "Y", "U", "V", "chroma"};
    for (const auto& row : rows) {
        const auto image = make(ImageInfo::frame(8, 4, row.format, 8, 8));
        ASSERT_NE(image, nullptr);
        // A const reference selects the const overload of getComponent, which must find the same
        // plane.
        const Image& constImage = *image;
        for (int c = 0; c < 7; ++c) {
            const auto component = static_cast<ColorComponent>(c);
            if (row.planeOf[c] >= 0) {
                EXPECT_EQ(image->getComponent(component), image->getPlane(row.planeOf[c])) << row.format << names[c];
                EXPECT_EQ(constImage.getComponent(component), image->getPlane(row.planeOf[c]));
            } else {
                // The whole message is compared, so the component name in it has to be the one
                // asked for and not just any absent one.
                EXPECT_EQ(fatalLine([&] { image->getComponent(component); }),
                          header("Image", "FATAL") + "image has no " + names[c] + " component\n")
                    << row.format << names[c];
            }
        }
    }
}

TEST_F(ImageTest, NamedAccessorsAddressTheRightSamples) {
    const auto image = make(ImageInfo::frame(6, 4, P_COLOR_RGB, 8, 8));
    ImageComponent* g = image->getPlane(1);
    EXPECT_EQ(image->getComponentG(), g);
    // The plane is 6 wide, so one row down is 6 + 64 = 70 samples further on. Pixel (2, 3)
    // therefore lies 2 + 3 * 70 = 212 samples after (0, 0).
    EXPECT_EQ(image->getPixelG(2, 3), g->getPixel(0, 0) + 2 + 3 * 70);
    EXPECT_EQ(image->getRowStartG(3), g->getPixel(0, 3));
    // The row end points one past the last visible sample, so the difference is the width of 6
    // without the border.
    EXPECT_EQ(image->getRowEndG(3) - image->getRowStartG(3), 6);
    // The named accessors refuse an absent component with the same message as getComponent.
    EXPECT_EQ(fatalLine([&] { image->getPixelY(0, 0); }), header("Image", "FATAL") + "image has no Y component\n");
    const auto gray = make(ImageInfo::frame(4, 4, P_COLOR_GRAY, 8, 8));
    EXPECT_EQ(fatalLine([&] { gray->getComponentR(); }), header("Image", "FATAL") + "image has no R component\n");
}

TEST_F(ImageTest, BorderCornersAndZeroFill) {
    const ImageComponent plane(5, 3, 8, 1, 1);
    // Negative coordinates are valid down to -32, so this is the first sample of the storage and
    // not an address outside it.
    const int32_t* first = plane.getPixel(-32, -32);
    const int32_t* last = plane.getPixel(5 + 31, 3 + 31);
    // The border also adds 32 rows above and 32 below. For this plane that gives 69 * 67 = 4623
    // samples, so the two corners lie 4622 apart. The product is formed in ptrdiff_t so that
    // larger planes would not overflow it.
    const ptrdiff_t samples = static_cast<ptrdiff_t>(plane.getStride()) * (3 + 64);
    EXPECT_EQ(plane.getStride(), 69);
    EXPECT_EQ(last - first, samples - 1) << "(-32,-32) and (w+31,h+31) are the ends of the allocation";
    // The 64-bit start value makes the sum run in 64 bits. The range covers the border too, not
    // just the visible 5x3 samples.
    EXPECT_EQ(std::accumulate(first, first + samples, int64_t{0}), 0) << "new planes are zero-filled";
}

TEST_F(ImageTest, OptionalPlanes) {
    ImageInfo info = ImageInfo::frame(8, 6, P_COLOR_P420, 8, 8);
    info.alphaBits = 8;
    info.skinProtBits = 4;
    // The window is a yes/no flag without a depth of its own; its plane is created with 1 bit.
    info.window = true;
    const auto image = make(info);
    ASSERT_NE(image->alphaPlane, nullptr);
    ASSERT_NE(image->skinProtPlane, nullptr);
    ASSERT_NE(image->windowPlane, nullptr);
    EXPECT_EQ(image->alphaPlane->getWidth(), 8) << "full size, not chroma size";
    EXPECT_EQ(image->alphaPlane->getHeight(), 6);
    EXPECT_EQ(image->alphaPlane->getBits(), 8);
    EXPECT_EQ(image->skinProtPlane->getBits(), 4);
    EXPECT_EQ(image->windowPlane->getBits(), 1);
    // The optional planes follow the field rule as well: 6 frame rows give 3. The temporary image
    // lives until the end of the full expression, so the plane pointer is still valid when its
    // height is read.
    EXPECT_EQ(make(field(info))->alphaPlane->getHeight(), 3);

    // frame() asks for none of the optional planes, and the pointers stay null. Code that uses
    // them has to check first.
    const auto plain = make(ImageInfo::frame(8, 6, P_COLOR_P420, 8, 8));
    EXPECT_EQ(plain->alphaPlane, nullptr);
    EXPECT_EQ(plain->skinProtPlane, nullptr);
    EXPECT_EQ(plain->windowPlane, nullptr);
    // window is still true here, but the don't care flag overrides it and no plane is created.
    info.windowDontCare = true;
    EXPECT_EQ(make(info)->windowPlane, nullptr);
}

TEST_F(ImageTest, CreateRefusesDontCareAndBadSizes) {
    const std::string createFatal = header("Image::create", "FATAL");
    // Width, height and the frame/field choice share one message, because each of them is needed
    // to work out the plane size.
    const std::string sizeText = "trying to create image with size (width, height, frame/field) set to \"don't care\"\n";
    ImageInfo noFormat = ImageInfo::frame(8, 8, P_COLOR_DONT_CARE, 8, 8);
    ImageInfo noWidth = ImageInfo::frame(-1, 8, P_COLOR_GRAY, 8, 8);
    ImageInfo noHeight = ImageInfo::frame(8, -1, P_COLOR_GRAY, 8, 8);
    ImageInfo noFrameField = ImageInfo::frame(8, 8, P_COLOR_GRAY, 8, 8);
    // Without this choice the number of rows is unknown: 8 for a frame, 4 for a field.
    noFrameField.interlacedDontCare = true;
    EXPECT_EQ(fatalLine([&] { make(noFormat); }),
              createFatal + "trying to create image with color format set to \"don't care\"\n");
    EXPECT_EQ(fatalLine([&] { make(noWidth); }), createFatal + sizeText);
    EXPECT_EQ(fatalLine([&] { make(noHeight); }), createFatal + sizeText);
    EXPECT_EQ(fatalLine([&] { make(noFrameField); }), createFatal + sizeText);

    // A format that is set but unknown is not fatal: create returns null and leaves the decision
    // to the caller. Don't care, by contrast, is refused with a message above.
    EXPECT_EQ(make(ImageInfo::frame(8, 8, P_COLOR_INVALID, 8, 8)), nullptr);
    EXPECT_EQ(make(ImageInfo::frame(8, 8, 42, 8, 8)), nullptr);

    const std::string planeFatal = header("ImageComponent", "FATAL");
    // Don't care is -1, so -5 gets past the check in create and is refused later by the plane
    // constructor, which explains the different message header.
    EXPECT_EQ(fatalLine([&] { make(ImageInfo::frame(-5, 8, P_COLOR_GRAY, 8, 8)); }),
              planeFatal + "invalid plane size -5 x 8\n");
    // Even without borders 100000 * 100000 is 10^10 samples, well over the limit of 2^31.
    EXPECT_EQ(fatalLine([&] { make(ImageInfo::frame(100000, 100000, P_COLOR_RGB, 8, 8)); }),
              planeFatal + "plane size 100000 x 100000 too large (at most 2147483648 samples)\n");
    // The visible size of 2147483632 samples is below the limit, so it is the border that makes
    // this plane too large. The width plus 64 is 2147483696, already more than a signed 32-bit
    // number holds, so the check must be done in a wider type.
    EXPECT_EQ(fatalLine([&] { ImageComponent(0x7FFFFFF0, 1, 8, 1, 1); }),
              planeFatal + "plane size 2147483632 x 1 too large (at most 2147483648 samples)\n");
}

TEST_F(ImageTest, GetPlaneChecksItsIndex) {
    const auto image = make(ImageInfo::frame(4, 4, P_COLOR_P420, 8, 8));
    // The valid indexes are 0 to 2; these are the nearest ones on either side.
    for (int bad : {-1, 3}) {
        EXPECT_EQ(fatalLine([&] { image->getPlane(bad); }),
                  header("Image", "FATAL") + "plane index " + std::to_string(bad) +
                      " out of range (the image has 3 planes)\n");
    }
}

// Fills every sample of every plane, border included, with a value that
// depends on plane, position and `seed`.
void fillPattern(Image& image, int seed) {
    for (int p = 0; p < image.getPlaneCount(); ++p) {
        ImageComponent* plane = image.getPlane(p);
        // Samples are stored as full 32-bit numbers and are not cut to the plane's depth. With
        // seed 5, sample (0, 0) of plane 2 becomes 2005, above the 10-bit maximum of 1023, and the
        // border holds negative values, so a copy must keep the raw numbers to pass.
        for (int y = -32; y < plane->getHeight() + 32; ++y)
            for (int x = -32; x < plane->getWidth() + 32; ++x) *plane->getPixel(x, y) = seed + 1000 * p + 37 * y + x;
    }
}

TEST_F(ImageTest, AssignCopiesEverySampleAndTheNumbers) {
    ImageInfo info = ImageInfo::frame(6, 4, P_COLOR_P422, 10, 10);
    info.alphaBits = 8;
    const auto source = make(info);
    const auto destination = make(info);
    fillPattern(*source, 5);
    *source->alphaPlane->getPixel(-32, -32) = 77;
    // fillPattern reaches the colour planes but not the alpha plane, which is why that one got its
    // own marker in a border corner. Both numbers differ from the defaults 0 and -1 of a new
    // image, so the checks below cannot pass without a copy.
    source->ImageNumber = 9;
    source->fieldNumber = 1;
    // assign returns a reference to the source, not to the destination as an ordinary assignment
    // operator would. Callers that chain on the result have to allow for that.
    EXPECT_EQ(&Image::assign(*destination, *source), source.get());
    EXPECT_EQ(destination->ImageNumber, 9);
    EXPECT_EQ(destination->fieldNumber, 1);
    for (int p = 0; p < 3; ++p) {
        const ImageComponent* s = source->getPlane(p);
        const ImageComponent* d = destination->getPlane(p);
        // The end pointer at column width + 32 of the last row, height + 31, is one past the final
        // sample. The range therefore runs through the whole storage with borders, 70 * 68 = 4760
        // samples for plane 0.
        EXPECT_TRUE(std::equal(s->getPixel(-32, -32), s->getPixel(s->getWidth() + 32, s->getHeight() + 31),
                               d->getPixel(-32, -32)))
            << "plane " << p;
        // Samples are copied but ownership is not: the destination's planes must keep pointing to
        // the destination.
        EXPECT_EQ(d->getOwner(), destination.get());
    }
    EXPECT_EQ(*destination->alphaPlane->getPixel(-32, -32), 77);
    EXPECT_EQ(destination->alphaPlane->getOwner(), destination.get());
}

TEST_F(ImageTest, AssignRefusesIncompatibleImages) {
    const std::string refused = header("Image", "FATAL") + "Trying to assign incompatible images\n";
    const auto small = make(ImageInfo::frame(4, 4, P_COLOR_GRAY, 8, 8));
    const auto large = make(ImageInfo::frame(8, 4, P_COLOR_GRAY, 8, 8));
    // assign does not resize an image; widths 4 and 8 are refused.
    EXPECT_EQ(fatalLine([&] { Image::assign(*small, *large); }), refused);

    // Alpha depth "don't care" is compatible with 8 bits, but such a source has
    // no alpha plane to copy from.
    ImageInfo withAlpha = ImageInfo::frame(4, 4, P_COLOR_GRAY, 8, 8);
    withAlpha.alphaBits = 8;
    ImageInfo alphaDontCare = withAlpha;
    alphaDontCare.alphaBits = -1;
    const auto destination = make(withAlpha);
    const auto source = make(alphaDontCare);
    EXPECT_EQ(fatalLine([&] { Image::assign(*destination, *source); }), refused);

    // The same situation with the window plane: the don't care flag makes the two descriptions
    // compatible, but the source was created without a plane, so the copy must be refused and not
    // read through a null pointer.
    ImageInfo withWindow = ImageInfo::frame(4, 4, P_COLOR_GRAY, 8, 8);
    withWindow.window = true;
    ImageInfo windowDontCare = withWindow;
    windowDontCare.windowDontCare = true;
    const auto windowed = make(withWindow);
    const auto unwindowed = make(windowDontCare);
    EXPECT_EQ(fatalLine([&] { Image::assign(*windowed, *unwindowed); }), refused);
}

TEST_F(ImageTest, ComponentAssignAndCopy) {
    // Every geometry value differs between the two planes, so each one that assign takes over can
    // be told apart from what was there before.
    ImageComponent big(10, 6, 12, 1, 1);
    ImageComponent small(3, 2, 8, 2, 2);
    for (int y = -32; y < 2 + 32; ++y)
        for (int x = -32; x < 3 + 32; ++x) *small.getPixel(x, y) = 100 * y + x;

    // Unlike Image::assign, a plane takes on the size, depth and factors of its source.
    big.assign(small);
    EXPECT_EQ(big.getWidth(), 3);
    EXPECT_EQ(big.getHeight(), 2);
    EXPECT_EQ(big.getBits(), 8);
    EXPECT_EQ(big.getXFactor(), 2);
    // The stride shrinks from 10 + 64 = 74 to 3 + 64 = 67, so rows start at new offsets and the
    // old layout can no longer be used to address samples.
    EXPECT_EQ(big.getStride(), 67);
    EXPECT_EQ(big.getOwner(), nullptr);
    const ImageComponent copy(small);
    // The cast gives both list entries the same type; without it the list would mix a const and a
    // non-const pointer and would not compile. Assignment and copy constructor must give the same
    // samples.
    for (const ImageComponent* plane : {static_cast<const ImageComponent*>(&big), &copy}) {
        for (int y = -32; y < 2 + 32; ++y)
            for (int x = -32; x < 3 + 32; ++x) ASSERT_EQ(*plane->getPixel(x, y), 100 * y + x) << x << "," << y;
    }
    // A 1x1 plane has 65 * 65 = 4225 samples of storage, while the 3x2 source needs 67 * 66 =
    // 4422.
    ImageComponent grown(1, 1, 8, 1, 1);
    grown.assign(big);  // storage grows to the larger plane
    // This is the very last sample of the larger storage, x = 34 and y = 33, so it is 3334 if the
    // growth covered the border too.
    EXPECT_EQ(*grown.getPixel(2 + 32, 1 + 32), 100 * 33 + 34);
}

TEST_F(ImageTest, CopyRowCopiesBordersAndChecksItsArguments) {
    ImageComponent source(4, 3, 8, 1, 1);
    // The heights differ on purpose: copyRow needs equal widths, but each row number is checked
    // against its own plane.
    ImageComponent destination(4, 5, 8, 1, 1);
    for (int x = -32; x < 4 + 32; ++x) *source.getPixel(x, 2) = x + 50;
    // Row -32 is the topmost border row, so border rows are valid targets, and columns -32 to 35
    // are copied along with the visible ones.
    destination.copyRow(source, 2, -32);
    for (int x = -32; x < 4 + 32; ++x) ASSERT_EQ(*destination.getPixel(x, -32), x + 50) << x;

    const std::string fatal = header("ImageComponent", "FATAL");
    ImageComponent wider(5, 3, 8, 1, 1);
    EXPECT_EQ(fatalLine([&] { destination.copyRow(wider, 0, 0); }),
              fatal + "trying to copy from image with width 5+32 to image with width 4+32\n");
    // Source rows run from -32 to 3 + 31 = 34, so 35 is the first one below the storage.
    EXPECT_EQ(fatalLine([&] { destination.copyRow(source, 3 + 32, 0); }),
              fatal + "trying to copy row 35 of a plane of 3 rows to row 0 of a plane of 5 rows\n");
    // Row -33 is the first one above the storage.
    EXPECT_EQ(fatalLine([&] { destination.copyRow(source, 0, -33); }),
              fatal + "trying to copy row 0 of a plane of 3 rows to row -33 of a plane of 5 rows\n");
}

TEST_F(ImageTest, CopyOptionalPlane) {
    ImageComponent source(2, 2, 8, 1, 1);
    *source.getPixel(1, 1) = 42;

    // copyOptionalPlane takes the destination pointer by reference, because it may have to set it
    // to a new plane or back to null.
    ImageComponent* empty = nullptr;
    copyOptionalPlane(&source, empty);  // only the source: a new copy
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*empty->getPixel(1, 1), 42);

    // The plane comes from plain new because copyOptionalPlane deletes it further down; a smart
    // pointer would delete it a second time.
    ImageComponent* present = new ImageComponent(5, 5, 1, 1, 1);
    ImageComponent* const before = present;
    copyOptionalPlane(&source, present);  // both: assigned in place
    // The object stays the same while its size changes from 5x5 to 2x2, so other pointers to this
    // plane remain valid.
    EXPECT_EQ(present, before);
    EXPECT_EQ(present->getWidth(), 2);
    EXPECT_EQ(*present->getPixel(1, 1), 42);

    copyOptionalPlane(nullptr, present);  // only the destination: deleted
    EXPECT_EQ(present, nullptr);
    // This also frees the copy made in the first step, so the test leaves no plane behind.
    copyOptionalPlane(nullptr, empty);
    EXPECT_EQ(empty, nullptr);
}

}  // namespace
