// Window crop shared by the input formatter and the chain formatter: copies a window of a
// frame of 32-bit words into a buffer of its own size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace algmod {

// A frame of 32-bit words stored row after row without padding.
struct WordFrame {
    const uint32_t* words;
    uint32_t width;
    uint32_t height;
};

// A window in frame coordinates (offsets and sizes are the hardware's unsigned fields).
struct CropWindow {
    uint32_t width;
    uint32_t height;
    uint32_t hOffset;
    uint32_t vOffset;
};

// Output word r * window.width + k := frame word (r + vOffset, hOffset + k). The window is
// clipped to the frame: every output word whose source lies outside the frame is 0, so a
// misprogrammed window never reads past the frame and never leaves stale words behind.
void cropWindow(const WordFrame& frame, const CropWindow& window, uint32_t* output);

// Whether a frame of width x height words fits a buffer of `capacityWords` words.
bool fitsWords(uint32_t width, uint32_t height, size_t capacityWords);

}  // namespace algmod
