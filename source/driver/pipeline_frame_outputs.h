// Pipeline assembly: the files of a frame's picture, the BMP file and the frame the YUV
// video gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vpp_core/image.h"

// The BMP writer's file-name pattern of frame `frameNumber`: the output name followed by
// "_frame<N>_out.bmp". The output name is taken as text ('%' in it is a character).
std::string framePicturePattern(const std::string& outputName, int frameNumber);

// The file frame `frameNumber`'s picture is written to: its pattern with the number the
// picture writer gives its one file.
std::string framePictureName(const std::string& outputName, int frameNumber);

// Writes the main path's picture as a 24-bit BMP through the framework's BMP writer
// "imagewrite" (file number 1, so "<pattern stem>0001.bmp").
void writeFramePicture(Image& picture, const std::string& pattern);

// Bytes one w x h frame adds to the YUV video: w*h + 2 * (w/2) * ceil(h/2).
size_t yuvFrameBytes(int width, int height);

// The picture as one planar 8-bit 4:2:0 frame: the luma plane, then each chroma plane with
// the rows of every row pair averaged, (a + b) >> 1 of the samples' low 8 bits. An odd last
// row pairs with itself; reads stay inside each plane (its last column or row stands in
// beyond it).
std::vector<uint8_t> yuvFrame(const Image& picture);
