// Read-only view of the R, G and B planes (planes 0, 1, 2) of a picture, for the
// measurement passes that read all three at each pixel.
#pragma once

#include <cstdint>

#include "vpp_core/image.h"
#include "vpp_core/image_component.h"

namespace algmod {

struct RgbPlanes {
    const ImageComponent* plane[3];

    const int32_t* row(int c, int y) const { return plane[c]->getPixel(0, y); }
    // The width and height all three planes hold; 0 when a plane is missing.
    int width() const;
    int height() const;
};

// The first three planes of `image`; null planes when it has fewer.
RgbPlanes rgbPlanesOf(const Image& image);

inline int RgbPlanes::width() const {
    if (!plane[0] || !plane[1] || !plane[2]) return 0;
    const int a = plane[0]->getWidth(), b = plane[1]->getWidth(), c = plane[2]->getWidth();
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

inline int RgbPlanes::height() const {
    if (!plane[0] || !plane[1] || !plane[2]) return 0;
    const int a = plane[0]->getHeight(), b = plane[1]->getHeight(), c = plane[2]->getHeight();
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

inline RgbPlanes rgbPlanesOf(const Image& image) {
    RgbPlanes planes{};
    for (int c = 0; c < 3 && c < image.getPlaneCount(); ++c) planes.plane[c] = image.getPlane(c);
    return planes;
}

}  // namespace algmod
