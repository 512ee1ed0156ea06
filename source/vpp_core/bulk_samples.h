// Zeroing and copying of whole sample buffers. A 1920x1080 plane is 8 MiB, and a frame
// makes and copies dozens of them: on one thread that is a visible share of the frame, so
// large buffers are split over the OpenMP team (the bytes are the same either way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bulk_samples {

void zero(int32_t* samples, std::size_t count);
void copy(const int32_t* from, std::size_t count, int32_t* to);

// One copy of many: every buffer's chunks in one pass of the team, which so wakes once for
// an image's planes instead of once per plane.
struct Copy {
    const int32_t* from;
    std::size_t count;
    int32_t* to;
};
void copyAll(const std::vector<Copy>& copies);

}  // namespace bulk_samples
