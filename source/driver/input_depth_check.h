// Samples past the depth an input is taken at. The feed keeps a sample's low `bits` bits
// (a larger one is clipped to the depth's largest value, above 16 bits its high bits are
// dropped), so an input whose samples are wider than its depth comes out clipped or
// wrapped: 12-bit samples stored in the top bits of 16-bit words with `bit = 12` give a
// white picture. Such an input is named once, with what sets its depth.
#pragma once

#include <string>

#include "driver/input_series.h"

struct RawImage;

// Warns when a sample of `image`, loaded from `name` (of `type`) as the input of exposure
// `slot` for `frame`, lies past the largest value of image.bits: the warning names the
// largest sample, the depth and where it comes from (the exposure's `bit` key with its
// line, a PGM's maximum value, a VAW header, a DNG's fixed 12 bits with its white level)
// and what takes the samples whole.
void warnOfSamplesPastDepth(const RawImage& image, InputFileType type, const std::string& name, int slot, int frame);
