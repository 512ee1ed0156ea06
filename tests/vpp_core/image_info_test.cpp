// ImageInfo: printed form, compatibility and chroma factors.
#include "vpp_core/image_info.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The info is taken by value, so the caller's base stays unchanged from row to row. The change is
// a plain function pointer, which accepts lambdas without captures and lets each table row name
// just the fields it alters.
ImageInfo with(ImageInfo info, void (*change)(ImageInfo&)) {
    change(info);
    return info;
}

TEST(ImageInfoTest, ToString) {
    const ImageInfo p420 = ImageInfo::frame(640, 480, P_COLOR_P420, 8, 8);
    ImageInfo full = ImageInfo::frame(1920, 1080, P_COLOR_I422, 8, 8);
    // frame() gives a progressive description, so the flag is set by hand to obtain "int" in place
    // of "prog".
    full.interlaced = true;
    full.alphaBits = 8;
    // Zero means "known to be absent" and prints as "no skinProt". The exact frame leaves this
    // field at don't care, which is why its text has no such piece.
    full.skinProtBits = 0;
    full.window = true;
    full.frameRate = 29.97;
    full.ratioNumerator = 16;
    full.ratioDenominator = 9;

    // Most rows start from a default ImageInfo, where everything is don't care, so the expected
    // text holds just the pieces the change brought in. Equal depths merge into "8 bits", while
    // 10/8 in P422 splits into "10 Y bits, 8 C bits". A pair such as width and height, or the two
    // ratio parts, prints nothing when one half is unset.
    const struct {
        const char* what;
        ImageInfo info;
        const char* expected;
    } rows[] = {
        {"all don't care", ImageInfo(), "don't care"},
        {"exact frame", p420, "640x480, 420p, prog, 8 bits, no alpha, no window"},
        {"every piece", full, "1920x1080, 422i, int, 8 bits, 8 alpha bits, no skinProt, window, 29.97 Hz, 16:9"},
        {"only width: no size piece", with(ImageInfo(), [](ImageInfo& i) { i.width = 640; }), "don't care"},
        {"P411 prints as unknown", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_P411; }),
         "unkown format"},
        {"invalid", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_INVALID; }), "unkown format"},
        {"P422 10/8", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_P422; i.lumaBits = 10; i.chromaBits = 8; }),
         "422p, 10 Y bits, 8 C bits"},
        {"RGB 10/8 prints luma only", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_RGB; i.lumaBits = 10; i.chromaBits = 8; }),
         "RGB, 10 bits"},
        {"gray 12/8 prints luma only", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_GRAY; i.lumaBits = 12; i.chromaBits = 8; }),
         "gray, 12 bits"},
        {"chroma depth alone", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_P444; i.chromaBits = 8; }),
         "444, 8 C bits"},
        {"whole rate", with(ImageInfo(), [](ImageInfo& i) { i.frameRate = 25.0; }), "25 Hz"},
        {"rate 0 prints", with(ImageInfo(), [](ImageInfo& i) { i.frameRate = 0.0; }), "0 Hz"},
        {"rate factor not printed", with(ImageInfo(), [](ImageInfo& i) { i.rateFactor = 2.0; }), "don't care"},
        {"half a ratio not printed", with(ImageInfo(), [](ImageInfo& i) { i.ratioNumerator = 4; }), "don't care"},
        {"other formats", with(ImageInfo(), [](ImageInfo& i) { i.colorFormat = P_COLOR_I420; i.interlacedDontCare = false; }),
         "420i, prog"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.info.toString(), row.expected) << row.what;
        // The stream operator has to give the same text as toString().
        std::ostringstream stream;
        stream << row.info;
        EXPECT_EQ(stream.str(), row.expected) << row.what;
    }
}

TEST(ImageInfoTest, Compatible) {
    // This base fixes size, format, depths, no alpha, no window and progressive, but leaves skin
    // protection and frame rate open. That is why adding 8 skin protection bits or a rate of 25
    // stays compatible, while adding 8 alpha bits does not.
    const ImageInfo image = ImageInfo::frame(640, 480, P_COLOR_GRAY, 12, 12);
    // Each row changes one property of the base. A fixed value must match a fixed value, and a
    // don't care on one side matches whatever the other side has. For window and interlace the
    // separate don't care flag wins over the value: window = true with windowDontCare set still
    // matches an image without a window.
    const struct {
        const char* what;
        ImageInfo other;
        bool expected;
    } rows[] = {
        {"identical", image, true},
        {"all don't care", ImageInfo(), true},
        {"other width", with(image, [](ImageInfo& i) { i.width = 320; }), false},
        {"width don't care", with(image, [](ImageInfo& i) { i.width = -1; }), true},
        {"other height", with(image, [](ImageInfo& i) { i.height = 481; }), false},
        {"other format", with(image, [](ImageInfo& i) { i.colorFormat = P_COLOR_RGB; }), false},
        {"format don't care", with(image, [](ImageInfo& i) { i.colorFormat = P_COLOR_DONT_CARE; }), true},
        {"other luma depth", with(image, [](ImageInfo& i) { i.lumaBits = 10; }), false},
        {"other chroma depth", with(image, [](ImageInfo& i) { i.chromaBits = 10; }), false},
        {"other alpha depth", with(image, [](ImageInfo& i) { i.alphaBits = 8; }), false},
        {"skin protection don't care", with(image, [](ImageInfo& i) { i.skinProtBits = 8; }), true},
        {"window plane against a no-window requirement", with(image, [](ImageInfo& i) { i.window = true; }), false},
        {"window don't care", with(image, [](ImageInfo& i) { i.window = true; i.windowDontCare = true; }), true},
        {"field against frame", with(image, [](ImageInfo& i) { i.interlaced = true; }), false},
        {"interlace don't care", with(image, [](ImageInfo& i) { i.interlaced = true; i.interlacedDontCare = true; }), true},
        {"rate against rate don't care", with(image, [](ImageInfo& i) { i.frameRate = 25.0; }), true},
        {"rate factor and ratio take no part", with(image, [](ImageInfo& i) { i.rateFactor = 3; i.ratioNumerator = 1; i.ratioDenominator = 2; }), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ImageInfo::compatible(image, row.other), row.expected) << row.what;
        // The relation is symmetric, so a don't care must work on either side.
        EXPECT_EQ(ImageInfo::compatible(row.other, image), row.expected) << row.what << " (swapped)";
    }
    // In the table one side's rate is open. Here both are fixed, 25 against 30, and then the
    // difference counts.
    ImageInfo rated = image;
    rated.frameRate = 25.0;
    ImageInfo otherRate = image;
    otherRate.frameRate = 30.0;
    EXPECT_FALSE(ImageInfo::compatible(rated, otherRate));
}

TEST(ImageInfoTest, ChromaFactors) {
    // format: 0 gray, 1 I422, 2 I420, 3 P444, 4 P422, 5 P420, 6 RGB, 7 invalid, 8 don't care, 9 P411
    const int expectedX[] = {0, 2, 2, 1, 2, 2, 1, 0, 0, 4};
    // The factor is the luma size divided by the chroma size: P420 has 2 and 2, P411 has 4 across
    // and 1 down. Zero marks formats without a chroma factor. I422 reports 2 across although its
    // single chroma plane is as wide as the luma plane.
    const int expectedY[] = {0, 1, 2, 1, 1, 2, 1, 0, 0, 1};
    // The loop number is used both as the format and as the table index, so the tables depend on
    // the numeric values and order of the format constants.
    for (int format = 0; format < 10; ++format) {
        EXPECT_EQ(chromaFactorX(format), expectedX[format]) << format;
        EXPECT_EQ(chromaFactorY(format), expectedY[format]) << format;
    }
    // Values just below, just above and far beyond the known formats must give 0.
    for (int outside : {-1, 10, 100}) {
        EXPECT_EQ(chromaFactorX(outside), 0);
        EXPECT_EQ(chromaFactorY(outside), 0);
    }
}

}  // namespace
