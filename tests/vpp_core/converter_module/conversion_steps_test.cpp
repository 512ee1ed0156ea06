// Conversion steps on small images with hand-computed results: chroma
// resampling between YUV layouts (odd sizes included), grey <-> YUV, bit depth
// rescaling and the YUV <-> RGB fixed-point formulas.
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <string>
#include <vector>

#include "../test_support.h"
#include "vpp_core/converter_module/bit_conversion.h"
#include "vpp_core/converter_module/chroma_format_steps.h"
#include "vpp_core/converter_module/color_space_steps.h"

namespace {

using vpp_test::LoggingTest;

// In these two layouts plane 1 carries both chroma components, U and V alternating along each row,
// so an image has two planes instead of three. The helpers below use this to hide the layout from
// the tests.
bool interleaved(int format) { return format == P_COLOR_I422 || format == P_COLOR_I420; }

// Chroma component k (0 = U, 1 = V) at chroma coordinates (x, y).
int32_t* chroma(Image& image, int k, int x, int y) {
    // U sits on the even columns and V on the odd ones: chroma x = 1 is column 2 for U (k = 0) and
    // column 3 for V (k = 1).
    if (interleaved(image.getInfo().colorFormat)) return image.getPlane(1)->getPixel(2 * x + k, y);
    return image.getPlane(1 + k)->getPixel(x, y);
}

// Chroma row y of component k as written out (interleaved: every second sample).
std::vector<int> chromaRow(Image& image, int k, int y) {
    std::vector<int> row;
    if (interleaved(image.getInfo().colorFormat)) {
        const ImageComponent* plane = image.getPlane(1);
        // Starting at k and stepping by two lets the plane's own width decide the count. A plane 5
        // wide gives three U samples (columns 0, 2, 4) but two V samples (columns 1, 3), which is
        // why the odd-size cases expect rows of different length.
        for (int x = k; x < plane->getWidth(); x += 2) row.push_back(*plane->getPixel(x, y));
    } else {
        const ImageComponent* plane = image.getPlane(1 + k);
        for (int x = 0; x < plane->getWidth(); ++x) row.push_back(*plane->getPixel(x, y));
    }
    return row;
}

// The caller owns the image. Luma and chroma get the same depth, so a test that needs different
// depths cannot use this helper.
std::unique_ptr<Image> make(int format, int width, int height, int bits = 8) {
    return std::unique_ptr<Image>(Image::create(ImageInfo::frame(width, height, format, bits, bits)));
}

// Luma y*10 + x; chroma U = 10*y + x + 1 and V = 100 + U at chroma coordinates.
void fillInput(Image& image) {
    ImageComponent* luma = image.getPlane(0);
    for (int y = 0; y < luma->getHeight(); ++y)
        for (int x = 0; x < luma->getWidth(); ++x) *luma->getPixel(x, y) = 10 * y + x;
    // Grey images have luma alone, so there is no chroma plane to fill.
    if (image.getPlaneCount() == 1) return;
    const ImageComponent* first = image.getPlane(1);
    // An odd interleaved row ends with a U that has no V beside it, so U's count rounds up and V's
    // rounds down: width 5 gives 3 and 2. Rounding V up as well would write its last sample one
    // column past the picture.
    const int countU = interleaved(image.getInfo().colorFormat) ? (first->getWidth() + 1) / 2 : first->getWidth();
    const int countV = interleaved(image.getInfo().colorFormat) ? first->getWidth() / 2 : first->getWidth();
    for (int y = 0; y < first->getHeight(); ++y) {
        // The tens digit is the row, the units digit is the column plus one, and the hundred marks
        // V, so a result that mixes up rows, columns or components shows at once. This holds for
        // pictures up to nine chroma columns wide.
        for (int x = 0; x < countU; ++x) *chroma(image, 0, x, y) = 10 * y + x + 1;
        for (int x = 0; x < countV; ++x) *chroma(image, 1, x, y) = 100 + 10 * y + x + 1;
    }
}

using Rows = std::vector<std::vector<int>>;

class ChromaStepTest : public LoggingTest {};

// Each case fills an input with fillInput, converts it and compares all chroma rows. Means round
// halves up: in P444->P420 the first U block is 1, 2, 11, 12, whose sum 26 / 4 = 6.5 becomes 7,
// and in P444->P422 the pair 1, 2 gives 1.5, so 2. Going from 422 to 420 averages only vertically:
// (1 + 11) / 2 = 6.
TEST_F(ChromaStepTest, ResamplingBetweenLayouts) {
    const struct {
        const char* what;
        int from, to, width, height;
        // Both lists need one entry per output chroma row, because the loop below takes its row
        // count from u and indexes v with it. The rows themselves may differ in length when the
        // width is odd and the output interleaved.
        Rows u, v;  // expected output chroma rows
    } rows[] = {
        {"P444->P420 mean of 2x2", P_COLOR_P444, P_COLOR_P420, 4, 2, {{7, 9}}, {{107, 109}}},
        {"P444->P422 mean of pairs", P_COLOR_P444, P_COLOR_P422, 4, 1, {{2, 4}}, {{102, 104}}},
        {"P444->I422 mean of pairs, interleaved", P_COLOR_P444, P_COLOR_I422, 4, 1, {{2, 4}}, {{102, 104}}},
        {"P444->I420", P_COLOR_P444, P_COLOR_I420, 4, 2, {{7, 9}}, {{107, 109}}},
        {"I422->P420 mean of rows", P_COLOR_I422, P_COLOR_P420, 4, 2, {{6, 7}}, {{106, 107}}},
        {"I422->I420 mean of rows", P_COLOR_I422, P_COLOR_I420, 4, 2, {{6, 7}}, {{106, 107}}},
        {"P422->I420", P_COLOR_P422, P_COLOR_I420, 4, 2, {{6, 7}}, {{106, 107}}},
        {"P422->P420", P_COLOR_P422, P_COLOR_P420, 4, 2, {{6, 7}}, {{106, 107}}},
        {"I422->P422 deinterleave", P_COLOR_I422, P_COLOR_P422, 4, 2, {{1, 2}, {11, 12}}, {{101, 102}, {111, 112}}},
        {"P420->I420 interleave", P_COLOR_P420, P_COLOR_I420, 4, 2, {{1, 2}}, {{101, 102}}},
        {"I420->I422 rows doubled", P_COLOR_I420, P_COLOR_I422, 4, 2, {{1, 2}, {1, 2}}, {{101, 102}, {101, 102}}},
        {"P420->P422 rows doubled", P_COLOR_P420, P_COLOR_P422, 4, 2, {{1, 2}, {1, 2}}, {{101, 102}, {101, 102}}},
        {"I420->P422", P_COLOR_I420, P_COLOR_P422, 4, 2, {{1, 2}, {1, 2}}, {{101, 102}, {101, 102}}},
        {"P420->I422", P_COLOR_P420, P_COLOR_I422, 4, 2, {{1, 2}, {1, 2}}, {{101, 102}, {101, 102}}},
        {"P422->P444 columns doubled", P_COLOR_P422, P_COLOR_P444, 4, 1, {{1, 1, 2, 2}}, {{101, 101, 102, 102}}},
        {"I422->P444", P_COLOR_I422, P_COLOR_P444, 4, 1, {{1, 1, 2, 2}}, {{101, 101, 102, 102}}},
        {"P420->P444 both doubled", P_COLOR_P420, P_COLOR_P444, 4, 2, {{1, 1, 2, 2}, {1, 1, 2, 2}},
         {{101, 101, 102, 102}, {101, 101, 102, 102}}},
        {"I420->P444", P_COLOR_I420, P_COLOR_P444, 4, 2, {{1, 1, 2, 2}, {1, 1, 2, 2}},
         {{101, 101, 102, 102}, {101, 101, 102, 102}}},
        // Odd sizes: the last column and row repeat the last source sample.
        {"odd P420->P444", P_COLOR_P420, P_COLOR_P444, 5, 3, {{1, 1, 2, 2, 2}, {1, 1, 2, 2, 2}, {1, 1, 2, 2, 2}},
         {{101, 101, 102, 102, 102}, {101, 101, 102, 102, 102}, {101, 101, 102, 102, 102}}},
        {"odd P444->I422: the lone U takes the last column", P_COLOR_P444, P_COLOR_I422, 5, 1, {{2, 4, 5}},
         {{102, 104}}},
        {"odd P422->I422: the lone U repeats the last U", P_COLOR_P422, P_COLOR_I422, 5, 1, {{1, 2, 2}},
         {{101, 102}}},
        {"odd I422->P444: the lone U is a real sample", P_COLOR_I422, P_COLOR_P444, 5, 1, {{1, 1, 2, 2, 3}},
         {{101, 101, 102, 102, 102}}},
        {"odd I420->I422 rows", P_COLOR_I420, P_COLOR_I422, 4, 3, {{1, 2}, {1, 2}, {1, 2}},
         {{101, 102}, {101, 102}, {101, 102}}},
    };
    for (const auto& row : rows) {
        const auto input = make(row.from, row.width, row.height);
        const auto output = make(row.to, row.width, row.height);
        fillInput(*input);
        const auto step = makeYuvFormatStep(row.from, row.to);
        // Fatal on purpose: the next statement dereferences the step, and the factory answers null
        // for a pair it does not support.
        ASSERT_NE(step, nullptr) << row.what;
        step->convert(*input, *output);
        const int chromaRows = static_cast<int>(row.u.size());
        // Checks the height before any row is read, so chromaRow never asks for a row the output
        // lacks. For 5x3 pictures in P420 the chroma is 2x1, since both halves round down.
        ASSERT_EQ(output->getPlane(1)->getHeight(), chromaRows) << row.what;
        for (int y = 0; y < chromaRows; ++y) {
            EXPECT_EQ(chromaRow(*output, 0, y), row.u[static_cast<size_t>(y)]) << row.what << " U row " << y;
            EXPECT_EQ(chromaRow(*output, 1, y), row.v[static_cast<size_t>(y)]) << row.what << " V row " << y;
        }
        // The bottom right luma sample stands for the whole plane; in a 4x2 picture it is 10 * 1 +
        // 3 = 13.
        EXPECT_EQ(*output->getPlane(0)->getPixel(row.width - 1, row.height - 1),
                  10 * (row.height - 1) + row.width - 1)
            << row.what << ": luma copied";
    }
}

TEST_F(ChromaStepTest, EveryYuvPairHasAStepAndOthersHaveNone) {
    const int yuv[] = {P_COLOR_GRAY, P_COLOR_I422, P_COLOR_I420, P_COLOR_P444, P_COLOR_P422, P_COLOR_P420};
    // All 36 ordered pairs are tried. The six with equal formats must give null, so a caller has
    // to treat "same format" as no step needed before using the result.
    for (int from : yuv)
        for (int to : yuv) EXPECT_EQ(makeYuvFormatStep(from, to) != nullptr, from != to) << from << "->" << to;
    // Each of these is tried on both sides, as source and as target, against a format that does
    // have steps.
    for (int other : {P_COLOR_RGB, P_COLOR_P411, P_COLOR_INVALID, P_COLOR_DONT_CARE}) {
        EXPECT_EQ(makeYuvFormatStep(other, P_COLOR_P444), nullptr) << other;
        EXPECT_EQ(makeYuvFormatStep(P_COLOR_P444, other), nullptr) << other;
    }
}

// The mid value follows the depth: 2^(10 - 1) = 512 for 10 bits. The way back to grey then has to
// keep the luma untouched.
TEST_F(ChromaStepTest, GreyToYuvFillsChromaWithTheMidValueBorderIncluded) {
    const auto input = make(P_COLOR_GRAY, 4, 2, 10);
    const auto output = make(P_COLOR_P420, 4, 2, 10);
    fillInput(*input);
    makeYuvFormatStep(P_COLOR_GRAY, P_COLOR_P420)->convert(*input, *output);
    for (int p = 1; p < 3; ++p) {
        // The 4x2 picture has 2x1 chroma planes with a border of 32 samples on every side. (-32,
        // -32) is therefore the first stored sample, and (33, 32) below is the last one.
        EXPECT_EQ(*output->getPlane(p)->getPixel(-32, -32), 512);
        EXPECT_EQ(*output->getPlane(p)->getPixel(1, 0), 512);
        EXPECT_EQ(*output->getPlane(p)->getPixel(2 + 31, 1 + 31), 512);
    }
    EXPECT_EQ(*output->getPlane(0)->getPixel(3, 1), 13);

    const auto grey = make(P_COLOR_GRAY, 4, 2, 10);
    makeYuvFormatStep(P_COLOR_P420, P_COLOR_GRAY)->convert(*output, *grey);
    EXPECT_EQ(*grey->getPlane(0)->getPixel(3, 1), 13);
}

// The luma table maps full scale to full scale, so 8 to 10 bits multiplies by 1023 / 255: 255
// becomes 1023 and 128 becomes 513.5, rounded to 514. The chroma table scales by a power of two,
// so 128 becomes exactly 512 and neutral chroma stays neutral, while 255 reaches only 1020.
TEST(BitConversionTest, WorkedValues) {
    const struct {
        const char* table;
        int from, to, in, out;
    } rows[] = {
        {"luma", 10, 8, 1023, 255}, {"luma", 10, 8, 512, 128},   {"luma", 10, 8, 1, 0},
        {"luma", 8, 10, 255, 1023}, {"luma", 8, 10, 128, 514},   {"luma", 8, 10, 0, 0},
        {"chroma", 8, 10, 255, 1020}, {"chroma", 8, 10, 128, 512}, {"chroma", 10, 8, 512, 128},
        {"luma", 1, 8, 1, 255},     {"luma", 16, 8, 65535, 255}, {"luma", 12, 20, 4095, 1048575},
    };
    for (const auto& row : rows) {
        ImageComponent in(3, 1, row.from, 1, 1);
        // A new output for each row of the table, so no result can be left over from the row
        // before. The sample lies in the last column, which a loop ending too early would miss.
        ImageComponent out(3, 1, row.to, 1, 1);
        *in.getPixel(2, 0) = row.in;
        convertPlaneBits(in, out, std::string(row.table) == "luma" ? lumaBitMultipliers : chromaBitMultipliers);
        EXPECT_EQ(*out.getPixel(2, 0), row.out) << row.table << " " << row.from << "->" << row.to << " " << row.in;
    }
}

TEST(BitConversionTest, EqualDepthsCopyAndUncomputableDepthsWriteNothing) {
    ImageComponent in(2, 2, 8, 1, 1);
    *in.getPixel(-32, -32) = 9;
    ImageComponent same(2, 2, 8, 1, 1);
    convertPlaneBits(in, same, lumaBitMultipliers);
    EXPECT_EQ(*same.getPixel(-32, -32), 9) << "a copy, border included";

    // 20 bits down to 8 is a pair canConvert refuses. convertPlaneBits then returns with the
    // output as it was, which the preset 77 makes visible.
    ImageComponent deep(2, 2, 20, 1, 1);
    *deep.getPixel(0, 0) = 5;
    ImageComponent out(2, 2, 8, 1, 1);
    *out.getPixel(0, 0) = 77;
    convertPlaneBits(deep, out, lumaBitMultipliers);
    EXPECT_EQ(*out.getPixel(0, 0), 77);
    EXPECT_FALSE(BitConversion::canConvert(20, 8));
    EXPECT_FALSE(BitConversion::canConvert(8, 0));
    EXPECT_FALSE(BitConversion::canConvert(0, 8));
    // Equal depths pass even at 20 bits, where 20 to 8 fails, because they need a copy and no
    // multiplier.
    EXPECT_TRUE(BitConversion::canConvert(20, 20));
    EXPECT_TRUE(BitConversion::canConvert(16, 32));
}

// Planes below the luma count use the luma table: all of RGB, plane 0 of YUV.
TEST(BitConversionTest, TableChoicePerFormat) {
    // Feeds 255 into every plane and reads the table choice off the result: 1023 means the luma
    // table, 1020 the chroma one. The expected list needs one entry per plane, so I422 has two.
    const auto check = [](int format, std::vector<int> expected) {
        const auto in = make(format, 2, 2, 8);
        const auto out = make(format, 2, 2, 10);
        for (int p = 0; p < in->getPlaneCount(); ++p) *in->getPlane(p)->getPixel(0, 0) = 255;
        BitConversion().convert(*in, *out);
        for (int p = 0; p < out->getPlaneCount(); ++p)
            EXPECT_EQ(*out->getPlane(p)->getPixel(0, 0), expected[static_cast<size_t>(p)]) << format << " plane " << p;
    };
    check(P_COLOR_RGB, {1023, 1023, 1023});
    check(P_COLOR_P444, {1023, 1020, 1020});
    check(P_COLOR_I422, {1023, 1020});
    check(P_COLOR_GRAY, {1023});
}

// Runs one pixel through a step in a 2x1 picture, at x = 1. Both formats must have three full-size
// planes, such as P444 and RGB, since planes 0 to 2 are addressed at the same coordinates.
std::vector<int> convertPixel(ConversionFunction& step, int inFormat, int inBits, int outFormat, int outBits,
                              std::vector<int> sample) {
    ImageInfo inInfo = ImageInfo::frame(2, 1, inFormat, inBits, inBits);
    ImageInfo outInfo = ImageInfo::frame(2, 1, outFormat, outBits, outBits);
    const std::unique_ptr<Image> in(Image::create(inInfo));
    const std::unique_ptr<Image> out(Image::create(outInfo));
    for (int p = 0; p < 3; ++p) *in->getPlane(p)->getPixel(1, 0) = sample[static_cast<size_t>(p)];
    step.convert(*in, *out);
    return {*out->getPlane(0)->getPixel(1, 0), *out->getPlane(1)->getPixel(1, 0), *out->getPlane(2)->getPixel(1, 0)};
}

// Chroma of 128 is neutral and gives R = G = B = Y. The extreme rows show that samples are not
// first clipped to 0..255: for the last one that would give a red of about 178, but the expected
// 255 comes from clipping the large sum.
TEST(ColorSpaceTest, YuvToRgbWorkedValues) {
    YUVtoRGB step(8, 8, 8);
    const struct {
        std::vector<int> yuv, rgb;
    } rows[] = {
        {{128, 128, 128}, {128, 128, 128}},
        {{255, 128, 128}, {255, 255, 255}},
        {{76, 85, 255}, {254, 0, 0}},
        {{128, 0, 0}, {0, 255, 0}},
        {{0, 128, 128}, {0, 0, 0}},
        // Out-of-range samples clip instead of overflowing.
        {{2000000000, 128, 128}, {255, 255, 255}},
        {{-2000000000, -2000000000, 2000000000}, {255, 0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(convertPixel(step, P_COLOR_P444, 8, P_COLOR_RGB, 8, row.yuv), row.rgb)
            << row.yuv[0] << "," << row.yuv[1] << "," << row.yuv[2];
}

TEST(ColorSpaceTest, TenBitYuvToEightBitRgb) {
    // The arguments are the luma, chroma and RGB depths. At 10 bits neutral chroma is 512, and
    // full-scale luma 1023 has to land on 255, not on 256.
    YUVtoRGB step(10, 10, 8);
    EXPECT_EQ(convertPixel(step, P_COLOR_P444, 10, P_COLOR_RGB, 8, {512, 512, 512}), (std::vector<int>{128, 128, 128}));
    EXPECT_EQ(convertPixel(step, P_COLOR_P444, 10, P_COLOR_RGB, 8, {1023, 512, 512}), (std::vector<int>{255, 255, 255}));
}

// Pure red gives V = 128 + 127.5, which would round to 256 and is clipped to 255; pure blue does
// the same to U. In the last row Y is 0 because green's negative share outweighs red's, so the
// inputs are not clipped to 0..255 beforehand, which would give the 76 of pure red.
TEST(ColorSpaceTest, RgbToYuvWorkedValues) {
    RGBtoYUV step(8, 8, 8);
    const struct {
        std::vector<int> rgb, yuv;
    } rows[] = {
        {{255, 255, 255}, {255, 128, 128}},
        {{0, 0, 0}, {0, 128, 128}},
        {{255, 0, 0}, {76, 85, 255}},  // V at the upper clip
        {{0, 255, 0}, {150, 44, 21}},
        {{0, 0, 255}, {29, 255, 107}},
        {{2000000000, -2000000000, 0}, {0, 255, 255}},  // clipped, not wrapped
    };
    for (const auto& row : rows)
        EXPECT_EQ(convertPixel(step, P_COLOR_RGB, 8, P_COLOR_P444, 8, row.rgb), row.yuv)
            << row.rgb[0] << "," << row.rgb[1] << "," << row.rgb[2];
}

// A picture large enough for the thread team: every pixel as the same step gives it alone.
TEST(ColorSpaceTest, PicturesOnTheThreadTeamMatchPixelByPixel) {
    // 301 * 230 = 69230 pixels. A smaller picture could fall under the limit and leave the threads
    // untested.
    constexpr int kWidth = 301, kHeight = 230;  // above the team's limit
    YUVtoRGB toRgb(10, 10, 8);
    RGBtoYUV toYuv(10, 8, 8);
    const struct {
        ConversionFunction* step;
        int inFormat, inBits, outFormat, outBits;
    } cases[] = {{&toRgb, P_COLOR_P444, 10, P_COLOR_RGB, 8}, {&toYuv, P_COLOR_RGB, 10, P_COLOR_P444, 8}};
    const int savedThreads = omp_get_max_threads();
    // Asks for four threads explicitly, so the test does not depend on the machine's default.
    omp_set_num_threads(4);
    for (const auto& c : cases) {
        const std::unique_ptr<Image> in(Image::create(ImageInfo::frame(kWidth, kHeight, c.inFormat, c.inBits, c.inBits)));
        const std::unique_ptr<Image> out(
            Image::create(ImageInfo::frame(kWidth, kHeight, c.outFormat, c.outBits, c.outBits)));
        uint32_t r = 99;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same
                    // picture on each run. The shift keeps the top 10 of 32 bits, matching the
                    // 10-bit input depth of both cases.
                    r = r * 1664525u + 1013904223u;
                    *in->getPlane(p)->getPixel(x, y) = static_cast<int32_t>(r >> 22);  // 0..1023
                }
        c.step->convert(*in, *out);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::vector<int> sample{*in->getPlane(0)->getPixel(x, y), *in->getPlane(1)->getPixel(x, y),
                                              *in->getPlane(2)->getPixel(x, y)};
                const std::vector<int> got{*out->getPlane(0)->getPixel(x, y), *out->getPlane(1)->getPixel(x, y),
                                           *out->getPlane(2)->getPixel(x, y)};
                // The reference is the same step object run on a two-pixel picture, so the test
                // compares large against small rather than against known values; the worked tables
                // above cover the arithmetic itself.
                ASSERT_EQ(got, convertPixel(*c.step, c.inFormat, c.inBits, c.outFormat, c.outBits, sample))
                    << "format " << c.inFormat << " at " << x << "," << y;
            }
    }
    omp_set_num_threads(savedThreads);
}

// Inputs are accepted up to 28 bits and outputs up to 27, and a depth of 0 is refused. The source
// depths come first in both classes: two for YUVtoRGB (luma, chroma), one for RGBtoYUV.
TEST(ColorSpaceTest, DepthLimits) {
    EXPECT_TRUE(YUVtoRGB::canConvert(28, 28, 27));
    EXPECT_FALSE(YUVtoRGB::canConvert(29, 8, 8));
    EXPECT_FALSE(YUVtoRGB::canConvert(8, 0, 8));
    EXPECT_FALSE(YUVtoRGB::canConvert(8, 8, 28));
    EXPECT_TRUE(RGBtoYUV::canConvert(28, 27, 27));
    EXPECT_FALSE(RGBtoYUV::canConvert(8, 28, 8));
    EXPECT_FALSE(RGBtoYUV::canConvert(8, 8, 0));
}

}  // namespace
