// ImageInfo: compatibility of formats and their printed form.
#include "vpp_core/image_info.h"

#include <ostream>
#include <sstream>

namespace {

// One row per format. Each non-empty text starts with ", " because toString joins its pieces that
// way and cuts the first two characters at the end.
struct FormatTraits {
    int xFactor;
    int yFactor;
    const char* text;  // piece in toString
};

// Indexed by ColorFormat.
constexpr FormatTraits kFormats[] = {
    {0, 0, ", gray"},            // P_COLOR_GRAY
    {2, 1, ", 422i"},            // P_COLOR_I422
    {2, 2, ", 420i"},            // P_COLOR_I420
    {1, 1, ", 444"},             // P_COLOR_P444
    {2, 1, ", 422p"},            // P_COLOR_P422
    {2, 2, ", 420p"},            // P_COLOR_P420
    {1, 1, ", RGB"},             // P_COLOR_RGB
    {0, 0, ", unkown format"},   // P_COLOR_INVALID
    {0, 0, ""},                  // P_COLOR_DONT_CARE
    {4, 1, ", unkown format"},   // P_COLOR_P411: quirk: printed as unknown, kept for log compatibility
};
// Taken from the table, so an added row widens the range traitsOf accepts; rows must stay in the
// order of the enum values, here 0 to 9.
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

// Null for a value outside the table, negative ones included; callers must test for it before
// reading a row.
const FormatTraits* traitsOf(int format) {
    return format >= 0 && format < kFormatCount ? &kFormats[format] : nullptr;
}

// Not transitive: 640 matches -1 and -1 matches 480, yet 640 does not match 480.
bool sameOrDontCare(int32_t a, int32_t b) { return a == b || a == -1 || b == -1; }

}  // namespace

int chromaFactorX(int format) {
    const FormatTraits* traits = traitsOf(format);
    return traits != nullptr ? traits->xFactor : 0;
}

int chromaFactorY(int format) {
    const FormatTraits* traits = traitsOf(format);
    return traits != nullptr ? traits->yFactor : 0;
}

ImageInfo ImageInfo::frame(int32_t width, int32_t height, int32_t colorFormat, int32_t lumaBits,
                           int32_t chromaBits) {
    // Starts with every field don't care, so frame rate and ratio stay open; the two DontCare
    // flags must be cleared below, or the false values beside them would match anything.
    ImageInfo info;
    info.width = width;
    info.height = height;
    info.colorFormat = colorFormat;
    info.lumaBits = lumaBits;
    info.chromaBits = chromaBits;
    info.alphaBits = 0;
    info.window = false;
    info.windowDontCare = false;
    info.interlaced = false;
    info.interlacedDontCare = false;
    return info;
}

// Colour format is tested apart from the sizes and depths because its wildcard is
// P_COLOR_DONT_CARE, not -1. Frame rates must be exactly equal: 29.97 and 30 do not match.
bool ImageInfo::compatible(const ImageInfo& a, const ImageInfo& b) {
    return sameOrDontCare(a.width, b.width) && sameOrDontCare(a.height, b.height) &&
           sameOrDontCare(a.lumaBits, b.lumaBits) && sameOrDontCare(a.chromaBits, b.chromaBits) &&
           sameOrDontCare(a.alphaBits, b.alphaBits) && sameOrDontCare(a.skinProtBits, b.skinProtBits) &&
           (a.colorFormat == b.colorFormat || a.colorFormat == P_COLOR_DONT_CARE ||
            b.colorFormat == P_COLOR_DONT_CARE) &&
           (a.window == b.window || a.windowDontCare || b.windowDontCare) &&
           (a.interlaced == b.interlaced || a.interlacedDontCare || b.interlacedDontCare) &&
           (a.frameRate == b.frameRate || a.frameRate == -1.0 || b.frameRate == -1.0);
}

std::string ImageInfo::toString() const {
    // Its own stream: the standard output stream may be in its failed state.
    std::ostringstream text;
    if (width != -1 && height != -1) text << ", " << width << 'x' << height;
    const FormatTraits* traits = traitsOf(colorFormat);
    text << (traits != nullptr ? traits->text : ", unkown format");
    if (!interlacedDontCare) text << (interlaced ? ", int" : ", prog");
    // Equal depths share one piece: 8 and 8 give "8 bits", while 8 and 10 in 420p give "8 Y bits,
    // 10 C bits". Gray and RGB print the luma depth alone, whatever chromaBits holds.
    if (lumaBits != chromaBits && colorFormat != P_COLOR_GRAY && colorFormat != P_COLOR_RGB) {
        if (lumaBits != -1) text << ", " << lumaBits << " Y bits";
        if (chromaBits != -1) text << ", " << chromaBits << " C bits";
    } else if (lumaBits != -1) {
        text << ", " << lumaBits << " bits";
    }
    if (alphaBits == 0)
        text << ", no alpha";
    else if (alphaBits != -1)
        text << ", " << alphaBits << " alpha bits";
    if (skinProtBits == 0)
        text << ", no skinProt";
    else if (skinProtBits != -1)
        text << ", " << skinProtBits << " skinProt bits";
    if (!windowDontCare) text << (window ? ", window" : ", no window");
    if (frameRate >= 0.0) text << ", " << frameRate << " Hz";
    if (ratioNumerator != -1 && ratioDenominator != -1) text << ", " << ratioNumerator << ':' << ratioDenominator;

    const std::string pieces = text.str();
    // Text is empty when every printed field is don't care; testing that first also keeps
    // substr(2) from throwing std::out_of_range.
    return pieces.empty() ? "don't care" : pieces.substr(2);
}

std::ostream& operator<<(std::ostream& stream, const ImageInfo& info) { return stream << info.toString(); }
