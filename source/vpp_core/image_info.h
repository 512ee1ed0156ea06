// ImageInfo: the format of an image as stages negotiate it (every field may be
// "don't care"), and the colour formats with their plane layouts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

enum ColorFormat : int32_t {
    P_COLOR_GRAY = 0,       // one plane: grey or Bayer raw
    P_COLOR_I422 = 1,       // Y + one interleaved U/V plane, chroma 2 x 1
    P_COLOR_I420 = 2,       // Y + one interleaved U/V plane, chroma 2 x 2
    P_COLOR_P444 = 3,       // Y, U, V
    P_COLOR_P422 = 4,       // Y, U, V, chroma 2 x 1
    P_COLOR_P420 = 5,       // Y, U, V, chroma 2 x 2
    P_COLOR_RGB = 6,        // R, G, B
    P_COLOR_INVALID = 7,    // no image
    P_COLOR_DONT_CARE = 8,  // matches every format
    P_COLOR_P411 = 9,       // Y, U, V, chroma 4 x 1
};

// Chroma subsampling of a format, horizontal and vertical; 0 for gray, invalid,
// don't care and unknown values.
int chromaFactorX(int format);
int chromaFactorY(int format);

// Names the pipeline builders hand to the data reader.
inline constexpr const char* formatNameY = "y";
inline constexpr const char* formatNameBayer = "bayer";
inline constexpr const char* formatNameGray = "gray";
inline constexpr const char* formatNameGrayscale = "grayscale";
inline constexpr const char* formatNameGrey = "grey";
inline constexpr const char* formatNameGreyscale = "greyscale";
inline constexpr const char* formatNameRgb = "rgb";
inline constexpr const char* formatNameRgba = "rgba";
inline constexpr const char* formatNameI422 = "i422";
inline constexpr const char* formatNameI420 = "i420";
inline constexpr const char* formatNameP444 = "p444";
inline constexpr const char* formatNameP422 = "p422";
inline constexpr const char* formatNameP420 = "p420";
inline constexpr const char* formatNameP411 = "p411";

// Default-constructed: every field don't care.
struct ImageInfo {
    int32_t width = -1;   // samples per luma (or R/G/B, or single) row; -1 don't care
    int32_t height = -1;  // rows of the full frame, also for a field; -1 don't care
    int32_t colorFormat = P_COLOR_DONT_CARE;
    int32_t lumaBits = -1;
    int32_t chromaBits = -1;
    int32_t alphaBits = -1;     // 0 = no alpha plane
    int32_t skinProtBits = -1;  // 0 = no skin-protection plane
    bool window = false;        // carries a 1-bit window plane
    bool windowDontCare = true;
    bool interlaced = false;  // one field of a frame: planes have half the rows
    bool interlacedDontCare = true;
    double frameRate = -1.0;  // Hz; -1.0 don't care
    double rateFactor = 1.0;  // not compared, not printed
    int32_t ratioNumerator = -1;
    int32_t ratioDenominator = -1;

    // An exact progressive format without window, alpha or skin-protection plane
    // (skin protection left don't care), as a raw frame source produces it.
    static ImageInfo frame(int32_t width, int32_t height, int32_t colorFormat, int32_t lumaBits,
                           int32_t chromaBits);

    // Every compared property equal or don't care on either side; rate factor and
    // ratio take no part. Symmetric.
    static bool compatible(const ImageInfo& a, const ImageInfo& b);

    // "640x480, 420p, prog, 8 bits, no alpha, ..." or "don't care".
    std::string toString() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    void setColorFormat(int format) { colorFormat = format; }
};

std::ostream& operator<<(std::ostream& stream, const ImageInfo& info);
