// Image family: creation by colour format, plane layout per class, component
// lookup and whole-image assignment.
#include "vpp_core/image.h"

namespace {

// Builds images from a colour format, hands out their planes and copies one image into another.
// Image::create picks the subclass, the base constructor adds the optional planes, and the
// subclass constructor then appends its colour planes in the order its index table expects.
// Component lookups go through that table, while the storage calls and the destructor cover colour
// and optional planes alike. Assignment first reshapes the destination's planes and collects the
// copies, then runs them together.
constexpr const char* kComponentNames[] = {"R", "G", "B", "Y", "U", "V", "chroma"};

// Plane list index of R, G, B, Y, U, V, chroma for each class.
using ComponentPlanes = std::array<int8_t, 7>;
constexpr ComponentPlanes kGrayPlanes = {-1, -1, -1, 0, -1, -1, -1};
// U and V share plane 1 here, so only Chroma finds it; asking for U or V alone meets -1 and is
// fatal.
constexpr ComponentPlanes kInterleavedYuvPlanes = {-1, -1, -1, 0, -1, -1, 1};
constexpr ComponentPlanes kPlanarYuvPlanes = {-1, -1, -1, 0, 1, 2, -1};
constexpr ComponentPlanes kRgbPlanes = {0, 1, 2, -1, -1, -1, -1};

ImageComponent* newOptionalPlane(int32_t width, int32_t height, int32_t bits) {
    return new ImageComponent(width, height, bits, 1, 1);
}

// Gives one optional plane that the destination's format carries the source's shape, and
// adds the copy of its samples to `copies`; a source without it cannot be assigned from.
void assignOptionalPlane(Image& destination, ImageComponent* destinationPlane, const ImageComponent* sourcePlane,
                         std::vector<bulk_samples::Copy>& copies) {
    // A plane that only the source has is ignored, not added to the destination.
    if (destinationPlane == nullptr) return;
    if (sourcePlane == nullptr) destination.getLogger().fatal("Trying to assign incompatible images");
    copies.push_back(destinationPlane->takeShapeOf(*sourcePlane));
    // takeShapeOf clears the owner, so it has to be set again after each call.
    destinationPlane->setOwner(&destination);
}

}  // namespace

Image* Image::create(const ImageInfo& info, PlaneFill fill) {
    if (info.colorFormat == P_COLOR_DONT_CARE) {
        const Logger logger("Image::create");
        logger.fatal("trying to create image with color format set to \"don't care\"");
    }
    // A size of -1 means "don't care"; it must be settled before any plane can be allocated.
    if (info.width == -1 || info.height == -1 || info.interlacedDontCare) {
        const Logger logger("Image::create");
        logger.fatal("trying to create image with size (width, height, frame/field) set to \"don't care\"");
    }
    switch (info.colorFormat) {
        case P_COLOR_GRAY: return new GrayscaleImage(info, fill);
        case P_COLOR_I422:
        case P_COLOR_I420: return new InterleavedYUVImage(info, fill);
        case P_COLOR_P444:
        case P_COLOR_P422:
        case P_COLOR_P420:
        case P_COLOR_P411: return new PlanarYUVImage(info, fill);
        case P_COLOR_RGB: return new PlanarRGBImage(info, fill);
        default: return nullptr;
    }
}

Image::Image(const ImageInfo& info, const ComponentPlanes& componentPlanes)
    : logger_("Image"), info_(info), componentPlanes_(componentPlanes) {
    const int32_t height = planeHeight();
    try {
        if (info.alphaBits > 0) alphaPlane = newOptionalPlane(info.width, height, info.alphaBits);
        if (info.skinProtBits > 0) skinProtPlane = newOptionalPlane(info.width, height, info.skinProtBits);
        if (info.window && !info.windowDontCare) windowPlane = newOptionalPlane(info.width, height, 1);
    } catch (...) {  // a refused plane geometry: the destructor will not run
        // windowPlane is allocated last, so if anything throws it is still null and needs no
        // delete.
        delete alphaPlane;
        delete skinProtPlane;
        throw;
    }
    for (ImageComponent* plane : {alphaPlane, skinProtPlane, windowPlane})
        if (plane != nullptr) plane->setOwner(this);
}

Image::~Image() {
    for (ImageComponent* plane : planes_) delete plane;
    delete alphaPlane;
    delete skinProtPlane;
    delete windowPlane;
}

// The returned list is a copy, but its pointers still belong to the image, so callers must not
// delete them.
std::vector<ImageComponent*> Image::everyPlane() const {
    std::vector<ImageComponent*> planes = planes_;
    for (ImageComponent* plane : {alphaPlane, skinProtPlane, windowPlane})
        if (plane != nullptr) planes.push_back(plane);
    return planes;
}

void Image::releaseStorage() {
    for (ImageComponent* plane : everyPlane()) plane->releaseStorage();
}

void Image::restoreStorage() {
    for (ImageComponent* plane : everyPlane()) plane->restoreStorage();
}

void Image::restoreClearedStorage() {
    for (ImageComponent* plane : everyPlane()) plane->restoreClearedStorage();
}

// One released plane is enough to make this false.
bool Image::hasStorage() const {
    for (const ImageComponent* plane : everyPlane())
        if (!plane->hasStorage()) return false;
    return true;
}

int32_t Image::planeHeight() const {
    if (info_.interlacedDontCare || info_.height == -1) return -1;
    // A field holds half the frame's rows, rounded down: height 1080 gives 540 rows when
    // interlaced.
    return info_.interlaced ? info_.height / 2 : info_.height;
}

void Image::addPlane(ImageComponent* plane) {
    planes_.push_back(plane);
    plane->setOwner(this);
}

ImageComponent* Image::getPlane(int index) {
    // The const overload does the range check and lookup; casting const away is sound because this
    // object is not const here.
    return const_cast<ImageComponent*>(static_cast<const Image*>(this)->getPlane(index));
}

const ImageComponent* Image::getPlane(int index) const {
    if (index < 0 || index >= getPlaneCount())
        logger_.fatal("plane index %d out of range (the image has %d planes)", index, getPlaneCount());
    return planes_[static_cast<size_t>(index)];
}

ImageComponent* Image::getComponent(ColorComponent component) {
    return const_cast<ImageComponent*>(static_cast<const Image*>(this)->getComponent(component));
}

const ImageComponent* Image::getComponent(ColorComponent component) const {
    const int which = static_cast<int>(component);
    const int index = componentPlanes_[static_cast<size_t>(which)];
    // The second test also catches a table entry whose plane has not been added to the list.
    if (index < 0 || index >= getPlaneCount()) logger_.fatal("image has no %s component", kComponentNames[which]);
    return planes_[static_cast<size_t>(index)];
}

const Image& Image::assign(Image& destination, const Image& source) {
    if (!ImageInfo::compatible(source.info_, destination.info_))
        destination.logger_.fatal("Trying to assign incompatible images");
    destination.ImageNumber = source.ImageNumber;
    destination.fieldNumber = source.fieldNumber;
    // Extra source planes are tolerated, but each destination plane needs a partner at the same
    // index.
    if (source.getPlaneCount() < destination.getPlaneCount())
        destination.logger_.fatal("Trying to assign incompatible images");
    // Every plane's samples in one pass of the team.
    std::vector<bulk_samples::Copy> copies;
    for (int i = 0; i < destination.getPlaneCount(); ++i) {
        // Each entry holds raw pointers into both planes' buffers, so neither buffer may be
        // replaced or released before copyAll runs below. Assigning an image to itself yields
        // entries of length 0.
        copies.push_back(destination.planes_[static_cast<size_t>(i)]->takeShapeOf(*source.planes_[static_cast<size_t>(i)]));
        destination.planes_[static_cast<size_t>(i)]->setOwner(&destination);
    }
    assignOptionalPlane(destination, destination.alphaPlane, source.alphaPlane, copies);
    assignOptionalPlane(destination, destination.skinProtPlane, source.skinProtPlane, copies);
    assignOptionalPlane(destination, destination.windowPlane, source.windowPlane, copies);
    bulk_samples::copyAll(copies);
    return source;
}

GrayscaleImage::GrayscaleImage(const ImageInfo& info, PlaneFill fill) : Image(info, kGrayPlanes) {
    addPlane(new ImageComponent(info.width, planeHeight(), info.lumaBits, 1, 1, fill));
}

InterleavedYUVImage::InterleavedYUVImage(const ImageInfo& info, PlaneFill fill) : Image(info, kInterleavedYuvPlanes) {
    const int32_t height = planeHeight();
    const int32_t fy = chromaFactorY(info.colorFormat);
    addPlane(new ImageComponent(info.width, height, info.lumaBits, 1, 1, fill));
    // The row keeps the full width because U and V alternate along it, hence an x factor of 1;
    // only the row count is divided. With a vertical factor of 2, 540 luma rows give 270 chroma
    // rows.
    addPlane(new ImageComponent(info.width, height / fy, info.chromaBits, 1, fy, fill));
}

PlanarYUVImage::PlanarYUVImage(const ImageInfo& info, PlaneFill fill) : Image(info, kPlanarYuvPlanes) {
    const int32_t height = planeHeight();
    const int32_t fx = chromaFactorX(info.colorFormat);
    const int32_t fy = chromaFactorY(info.colorFormat);
    addPlane(new ImageComponent(info.width, height, info.lumaBits, 1, 1, fill));
    // Both divisions round down, so with a horizontal factor of 2 a width of 5 leaves 2 chroma
    // samples per row. The factors are stored with the plane next to its reduced size.
    addPlane(new ImageComponent(info.width / fx, height / fy, info.chromaBits, fx, fy, fill));
    addPlane(new ImageComponent(info.width / fx, height / fy, info.chromaBits, fx, fy, fill));
}

PlanarRGBImage::PlanarRGBImage(const ImageInfo& info, PlaneFill fill) : Image(info, kRgbPlanes) {
    const int32_t height = planeHeight();
    // All three planes use lumaBits as their depth; chromaBits plays no part for RGB.
    for (int i = 0; i < 3; ++i) addPlane(new ImageComponent(info.width, height, info.lumaBits, 1, 1, fill));
}

// The owner is not carried over: assigning from another plane clears it and the copy constructor
// does not take it from the source, so a caller that needs an owner must set it afterwards. With
// both slots empty nothing happens.
void copyOptionalPlane(const ImageComponent* source, ImageComponent*& destination) {
    if (source != nullptr && destination != nullptr) {
        destination->assign(*source);
    } else if (source != nullptr) {
        destination = new ImageComponent(*source);
    } else if (destination != nullptr) {
        delete destination;
        // The slot must be emptied, or the image's destructor would delete the plane a second
        // time.
        destination = nullptr;
    }
}
