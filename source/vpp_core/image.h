// Image: an image of one to three ImageComponent planes plus optional alpha,
// skin-protection and window planes, created only through Image::create.
//
// Plane list by class: GrayscaleImage {Y}; InterleavedYUVImage {Y, chroma with U
// and V alternating along the row}; PlanarYUVImage {Y, U, V}; PlanarRGBImage
// {R, G, B}. Asking an image for a component it does not hold is FATAL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vpp_core/image_component.h"
#include "vpp_core/image_info.h"
#include "vpp_core/logger.h"

enum class ColorComponent : int { R, G, B, Y, U, V, Chroma };

class Image {
public:
    // A new image of the info's format and size, owned by the caller; nullptr
    // for P_COLOR_INVALID or an unknown format. Don't-care format or size is FATAL.
    // `fill` is what new storage of the colour planes holds (the optional planes are
    // always zero-filled).
    static Image* create(const ImageInfo& info, PlaneFill fill = PlaneFill::Zero);

    // Copies image number, field number and every plane (optional planes too)
    // from `source`; incompatible infos, or a source that lacks an optional plane
    // the destination carries, are FATAL. Returns `source`.
    static const Image& assign(Image& destination, const Image& source);

    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Appends a plane to the list; the image owns it from then on.
    void addPlane(ImageComponent* plane);

    const ImageInfo& getInfo() const { return info_; }
    int getPlaneCount() const { return static_cast<int>(planes_.size()); }
    // Plane `index` of the list (0 = Y or R; 1 = U, chroma or G; 2 = V or B);
    // an index outside the list is FATAL.
    ImageComponent* getPlane(int index);
    const ImageComponent* getPlane(int index) const;

    ImageComponent* getComponent(ColorComponent component);
    const ImageComponent* getComponent(ColorComponent component) const;

    const Logger& getLogger() const { return logger_; }

    // Every plane, optional planes included (see ImageComponent::releaseStorage).
    void releaseStorage();
    void restoreStorage();
    void restoreClearedStorage();
    // Whether every plane holds storage.
    bool hasStorage() const;

    // Per component: the plane, the address of sample (x, y), the first sample of
    // row y and one past its last sample.
#define VPP_IMAGE_COMPONENT_ACCESSORS(Name)                                                                     \
    ImageComponent* getComponent##Name() { return getComponent(ColorComponent::Name); }                         \
    const ImageComponent* getComponent##Name() const { return getComponent(ColorComponent::Name); }             \
    int32_t* getPixel##Name(int32_t x, int32_t y) { return getComponent##Name()->getPixel(x, y); }             \
    const int32_t* getPixel##Name(int32_t x, int32_t y) const { return getComponent##Name()->getPixel(x, y); } \
    int32_t* getRowStart##Name(int32_t y) { return getComponent##Name()->getPixel(0, y); }                     \
    const int32_t* getRowStart##Name(int32_t y) const { return getComponent##Name()->getPixel(0, y); }         \
    int32_t* getRowEnd##Name(int32_t y) {                                                                      \
        ImageComponent* plane = getComponent##Name();                                                          \
        return plane->getPixel(plane->getWidth(), y);                                                          \
    }                                                                                                          \
    const int32_t* getRowEnd##Name(int32_t y) const {                                                          \
        const ImageComponent* plane = getComponent##Name();                                                    \
        return plane->getPixel(plane->getWidth(), y);                                                          \
    }
    VPP_IMAGE_COMPONENT_ACCESSORS(R)
    VPP_IMAGE_COMPONENT_ACCESSORS(G)
    VPP_IMAGE_COMPONENT_ACCESSORS(B)
    VPP_IMAGE_COMPONENT_ACCESSORS(Y)
    VPP_IMAGE_COMPONENT_ACCESSORS(U)
    VPP_IMAGE_COMPONENT_ACCESSORS(V)
    VPP_IMAGE_COMPONENT_ACCESSORS(Chroma)
#undef VPP_IMAGE_COMPONENT_ACCESSORS

    int32_t ImageNumber = 0;   // frame number carried with the image
    int32_t fieldNumber = -1;  // -1 unknown, 0 top field, 1 bottom field

    // Optional planes, owned by the image or absent; full width, plane height.
    ImageComponent* alphaPlane = nullptr;
    ImageComponent* skinProtPlane = nullptr;
    ImageComponent* windowPlane = nullptr;

protected:
    // Plane list index per ColorComponent; -1 where the class has no such component.
    using ComponentPlanes = std::array<int8_t, 7>;

    Image(const ImageInfo& info, const ComponentPlanes& componentPlanes);
    // Rows of every plane: the height, halved for a field.
    int32_t planeHeight() const;

private:
    // The plane list, then the optional planes present.
    std::vector<ImageComponent*> everyPlane() const;

    Logger logger_;
    ImageInfo info_;
    ComponentPlanes componentPlanes_;
    std::vector<ImageComponent*> planes_;
};

class GrayscaleImage : public Image {
    friend class Image;  // built only by Image::create
    GrayscaleImage(const ImageInfo& info, PlaneFill fill);
};

class InterleavedYUVImage : public Image {
    friend class Image;  // built only by Image::create
    InterleavedYUVImage(const ImageInfo& info, PlaneFill fill);
};

class PlanarYUVImage : public Image {
    friend class Image;  // built only by Image::create
    PlanarYUVImage(const ImageInfo& info, PlaneFill fill);
};

class PlanarRGBImage : public Image {
    friend class Image;  // built only by Image::create
    PlanarRGBImage(const ImageInfo& info, PlaneFill fill);
};

// Brings an optional-plane slot in line with another: both present -> assign;
// only the source -> a new copy; only the destination -> deleted and emptied.
void copyOptionalPlane(const ImageComponent* source, ImageComponent*& destination);
