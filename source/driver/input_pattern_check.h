// The colour filter pattern an input brings (a DNG's) against the configured
// `bayer_pattern`: the configured one develops the frame, so a file of another pattern
// comes out in wrong colours, and is named.
#pragma once

#include <string>

struct RawImage;

// Warns when `image`, loaded from `name` as the input of exposure `slot` for `frame`, has
// a 2x2 Bayer pattern (types 0-3) other than the one of bayer_pattern's register field,
// naming both patterns, the key and the code that matches the file.
void warnOfOtherPattern(const RawImage& image, const std::string& name, int slot, int frame);
