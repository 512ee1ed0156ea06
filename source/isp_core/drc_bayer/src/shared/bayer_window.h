// Bayer tone mapping (DrcBayer): the grey value of a pixel from its 2 x 2 Bayer window.
//
// Whatever the Bayer phase, a 2 x 2 window holds one red, one blue and two green samples;
// the four samples, sorted, weighted and shifted, give a grey value independent of colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vpp_core/image_component.h"

namespace algmod::drcbayer {

// Read-only view of the samples of one image plane.
struct SamplePlane {
    const int32_t* origin = nullptr;  // sample (0, 0)
    ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;

    const int32_t* row(int32_t y) const { return origin + y * stride; }
};

inline SamplePlane samplePlane(const ImageComponent& plane) {
    return {plane.getPixel(0, 0), plane.getStride(), plane.getWidth(), plane.getHeight()};
}

// A sample brought from `fromBits` to `toBits`: unsigned shift right when the image is
// deeper, left when it is shallower.
inline uint32_t alignSample(int32_t sample, int fromBits, int toBits) {
    const uint32_t s = static_cast<uint32_t>(sample);
    return fromBits >= toBits ? s >> (fromBits - toBits) : s << (toBits - fromBits);
}

// Top-left corner of the window of position p on an axis of `length` positions: the last
// position uses the window one position back, so the window stays inside.
constexpr int32_t windowStart(int32_t p, int32_t length) { return p == length - 1 ? p - 1 : p; }
constexpr int32_t clampPosition(int32_t p, int32_t length) {
    return p < 0 ? 0 : (p > length - 1 ? length - 1 : p);
}

// Sorts four samples in descending order (unsigned comparison).
inline void sortDescending(uint32_t (&s)[4]) {
    auto order = [](uint32_t& a, uint32_t& b) {
        if (a < b) { const uint32_t t = a; a = b; b = t; }
    };
    order(s[0], s[1]);
    order(s[2], s[3]);
    order(s[0], s[2]);
    order(s[1], s[3]);
    order(s[1], s[2]);
}

// The two rows of the windows of row y: windowStart and the row below, each limited.
struct WindowRows {
    const int32_t* top;
    const int32_t* bottom;
};

inline WindowRows windowRows(const SamplePlane& plane, int32_t y) {
    const int32_t y0 = windowStart(y, plane.height);
    return {plane.row(clampPosition(y0, plane.height)), plane.row(clampPosition(y0 + 1, plane.height))};
}

// The four window samples of pixel x of the row, aligned to `workBits` and sorted descending.
inline void sortedWindow(const WindowRows& rows, int32_t x, int32_t width, int inputBits, int workBits,
                         uint32_t (&s)[4]) {
    const int32_t x0 = windowStart(x, width);
    const int32_t c0 = clampPosition(x0, width), c1 = clampPosition(x0 + 1, width);
    s[0] = alignSample(rows.top[c0], inputBits, workBits);
    s[1] = alignSample(rows.top[c1], inputBits, workBits);
    s[2] = alignSample(rows.bottom[c0], inputBits, workBits);
    s[3] = alignSample(rows.bottom[c1], inputBits, workBits);
    sortDescending(s);
}

// (w0 s1 + w1 s2 + w2 s3 + w3 s4) >> shift with the samples in descending order, in
// unsigned 32-bit arithmetic.
inline uint32_t weightedWindow(const uint32_t (&s)[4], const int32_t (&weights)[4], int shift) {
    const uint32_t sum = static_cast<uint32_t>(weights[0]) * s[0] + static_cast<uint32_t>(weights[1]) * s[1] +
                         static_cast<uint32_t>(weights[2]) * s[2] + static_cast<uint32_t>(weights[3]) * s[3];
    return sum >> shift;
}

}  // namespace algmod::drcbayer
