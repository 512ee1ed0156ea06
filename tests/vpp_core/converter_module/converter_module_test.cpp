// ConverterModule: chain building per input format and target, the targets read
// from its configuration section, pushing through the chain (frames and
// fields), and the refused cases.
#include "vpp_core/converter_module/converter_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../chain_capture.h"
#include "../test_support.h"

namespace {

using vpp_test::ChainCapture;
using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;

// Checks which conversion steps a converter chains together for an input format and a set of
// targets, and what those steps do to images. Tests list their targets in this struct, and
// makeConverter passes the ones that are set to a converter connected to the capture. init then
// overwrites the description it receives with the output format, and process pushes images through
// the steps into the capture. init has to come before process, and an input image needs the
// description from before init. Configuration tests fill the section named after the converter
// before they build it.
struct Targets {
    int format = -1;  // -1: not set
    int lumaBits = -1;
    int chromaBits = -1;
    int interlaced = -1;  // -1 not set, 0 progressive, 1 fields
};

// Holds the capture that the converters push into. As a fixture member it outlives a converter
// held in a test body, so the connected pointer stays valid for the converter's whole life.
class ConverterTest : public LoggingTest {
protected:
    // A converter named "Conv" with the given targets, connected to `capture`.
    std::unique_ptr<ConverterModule> makeConverter(const Targets& targets) {
        // With false the converter reads the configuration section of its own name, which the
        // configuration tests rely on; SkipConfigReadsNothing passes true to turn that off.
        auto converter = std::make_unique<ConverterModule>("Conv", false);
        // The comparison is >= 0 rather than > 0 so that a depth of 0 reaches the converter and
        // can be refused by init, as the row "target depth 0" in RefusedChains needs. A negative
        // depth skips the setter, and the output keeps the depth of the input.
        if (targets.format >= 0) converter->setTargetFormat(targets.format);
        if (targets.lumaBits >= 0) converter->setTargetLumaBits(targets.lumaBits);
        if (targets.chromaBits >= 0) converter->setTargetChromaBits(targets.chromaBits);
        // Turns the three-state field into the setter's boolean: 1 gives true (fields), 0 gives
        // false (progressive), and -1 makes no call.
        if (targets.interlaced >= 0) converter->setTargetInterlaced(targets.interlaced == 1);
        converter->connectOutput(&capture);
        return converter;
    }

    ChainCapture capture;
};

// Calls init alone, without an image, and checks the length of the chain and the description it
// leaves. A change of depth need not cost a step: P422 10 bits to RGB 8 takes two steps, because
// YUV to RGB also brings 10 bits down to 8, while RGB 10 to RGB 8 takes one step for the depth
// alone.
TEST_F(ConverterTest, ChainsPerFormatAndTarget) {
    // The interlaced target 0 demands progressive output. It costs nothing for a progressive input
    // (RGB 8 to RGB 8 has 0 steps) but adds a step for the field input in the last row.
    const Targets rgb8{P_COLOR_RGB, 8, 8, 0};
    const struct {
        const char* what;
        ImageInfo input;
        Targets targets;
        int steps;
        const char* output;
    } rows[] = {
        {"P422 10 bits to RGB 8: format step, then YUV to RGB", ImageInfo::frame(8, 4, P_COLOR_P422, 10, 10), rgb8, 2,
         "8x4, RGB, prog, 8 bits, no alpha, no window"},
        {"P444 8 bits to RGB 8: YUV to RGB only", ImageInfo::frame(8, 4, P_COLOR_P444, 8, 8), rgb8, 1,
         "8x4, RGB, prog, 8 bits, no alpha, no window"},
        {"RGB 8 to RGB 8: no step", ImageInfo::frame(8, 4, P_COLOR_RGB, 8, 8), rgb8, 0,
         "8x4, RGB, prog, 8 bits, no alpha, no window"},
        {"grey to RGB", ImageInfo::frame(8, 4, P_COLOR_GRAY, 8, 8), rgb8, 2,
         "8x4, RGB, prog, 8 bits, no alpha, no window"},
        {"RGB 10 to RGB 8: down-conversion", ImageInfo::frame(8, 4, P_COLOR_RGB, 10, 10), rgb8, 1,
         "8x4, RGB, prog, 8 bits, no alpha, no window"},
        {"RGB to P420", ImageInfo::frame(8, 4, P_COLOR_RGB, 8, 8), Targets{P_COLOR_P420, 8, 8, -1}, 2,
         "8x4, 420p, prog, 8 bits, no alpha, no window"},
        {"I420 10 to P444 8: format step, then down-conversion", ImageInfo::frame(8, 4, P_COLOR_I420, 10, 10),
         Targets{P_COLOR_P444, 8, 8, -1}, 2, "8x4, 444, prog, 8 bits, no alpha, no window"},
        {"P420 8 to P422 12: up-conversion first", ImageInfo::frame(8, 4, P_COLOR_P420, 8, 8),
         Targets{P_COLOR_P422, 12, 12, -1}, 2, "8x4, 422p, prog, 12 bits, no alpha, no window"},
        {"only the format", ImageInfo::frame(8, 4, P_COLOR_P420, 8, 8), Targets{P_COLOR_I422, -1, -1, -1}, 1,
         "8x4, 422i, prog, 8 bits, no alpha, no window"},
        {"only the luma depth", ImageInfo::frame(8, 4, P_COLOR_P422, 10, 10), Targets{-1, 8, -1, -1}, 1,
         "8x4, 422p, prog, 8 Y bits, 10 C bits, no alpha, no window"},
        {"no target: pass-through", ImageInfo::frame(8, 4, P_COLOR_P422, 10, 10), Targets{}, 0,
         "8x4, 422p, prog, 10 bits, no alpha, no window"},
        {"frames to fields", ImageInfo::frame(8, 4, P_COLOR_P420, 8, 8), Targets{-1, -1, -1, 1}, 1,
         "8x4, 420p, int, 8 bits, no alpha, no window"},
        {"fields to frames and RGB", [] {
             // Two fields make one frame, so 50 fields per second come out as 25 Hz. The two steps
             // of this row are joining the fields and YUV to RGB.
             ImageInfo info = ImageInfo::frame(8, 4, P_COLOR_P444, 8, 8);
             info.interlaced = true;
             info.frameRate = 50;
             return info;
         }(),
         rgb8, 2, "8x4, RGB, prog, 8 bits, no alpha, no window, 25 Hz"},
    };
    for (const auto& row : rows) {
        const auto converter = makeConverter(row.targets);
        // init overwrites its argument with the output format, so it gets a copy and the table row
        // stays as it is.
        ImageInfo info = row.input;
        converter->init(info);
        EXPECT_EQ(converter->getStepCount(), row.steps) << row.what;
        EXPECT_EQ(info.toString(), row.output) << row.what;
        EXPECT_EQ(converter->getOutputInfo().toString(), row.output) << row.what;
        converter->shutdown();
    }
    // An accepted chain is built silently; a message from one of the rows above would show up
    // here.
    EXPECT_EQ(logText(), "");
}

// Splitting a frame into two fields doubles the rate without looking at its value: the don't-care
// rate -1 becomes -2. After a split, a don't-care rate can therefore not be recognised by
// comparing with -1.
TEST_F(ConverterTest, FrameRateScalesWithTheFieldSplit) {
    const auto converter = makeConverter(Targets{-1, -1, -1, 1});
    ImageInfo info = ImageInfo::frame(8, 4, P_COLOR_GRAY, 8, 8);
    converter->init(info);
    EXPECT_EQ(info.frameRate, -2.0) << "a don't-care rate is doubled too";
    EXPECT_EQ(info.rateFactor, 2.0);
}

TEST_F(ConverterTest, ConvertsTenBitP422ToEightBitRgb) {
    const auto converter = makeConverter(Targets{P_COLOR_RGB, 8, 8, 0});
    ImageInfo info = ImageInfo::frame(4, 1, P_COLOR_P422, 10, 10);
    converter->init(info);
    std::unique_ptr<Image> image(Image::create(ImageInfo::frame(4, 1, P_COLOR_P422, 10, 10)));
    // Going from ten bits to eight divides by 4: 512 gives 128, 1023 gives 255 and 0 stays 0, so
    // the full luma range maps to the full RGB range.
    const int luma[] = {512, 1023, 0, 512};
    for (int x = 0; x < 4; ++x) *image->getPixelY(x, 0) = luma[x];
    // 512 is the middle of the 10-bit range and means no colour, so red, green and blue all equal
    // the scaled luma. A 4:2:2 row of four pixels has two chroma samples, hence the shorter loop.
    for (int x = 0; x < 2; ++x) *image->getPixelU(x, 0) = *image->getPixelV(x, 0) = 512;
    image->ImageNumber = 7;
    converter->process(image.get());
    ASSERT_EQ(capture.images.size(), 1u);
    EXPECT_EQ(capture.images[0].plane0, (std::vector<int>{128, 255, 0, 128}));
    // Without a field step the image number passes through unchanged; the field tests below show
    // it being renumbered.
    EXPECT_EQ(capture.images[0].imageNumber, 7);
    // plane0 of the capture covers one component, so green and blue are read from the last output,
    // which can still be read after process has returned.
    const Image* rgb = converter->getLastOutput();
    EXPECT_EQ(*rgb->getPixelG(1, 0), 255);
    EXPECT_EQ(*rgb->getPixelB(2, 0), 0);
}

TEST_F(ConverterTest, PassThroughPushesTheIncomingImage) {
    const auto converter = makeConverter(Targets{P_COLOR_RGB, 8, 8, 0});
    ImageInfo info = ImageInfo::frame(2, 2, P_COLOR_RGB, 8, 8);
    converter->init(info);
    // info can describe the input image even after init, because an empty chain leaves the
    // description unchanged.
    std::unique_ptr<Image> image(Image::create(info));
    converter->process(image.get());
    // Equal pointers show that no copy is made: with an empty chain the last output is the
    // caller's own image, so it must not be used after the caller has deleted it.
    EXPECT_EQ(converter->getLastOutput(), image.get());
    EXPECT_EQ(capture.images.size(), 1u);
}

// The target names a format and says nothing about alpha; the output gets an alpha plane because
// the input has one.
TEST_F(ConverterTest, OptionalPlanesFollowTheInput) {
    const auto converter = makeConverter(Targets{P_COLOR_P444, -1, -1, -1});
    ImageInfo withAlpha = ImageInfo::frame(4, 2, P_COLOR_P420, 8, 8);
    withAlpha.alphaBits = 8;
    // init turns info into P444, so withAlpha is kept untouched for creating the input image.
    ImageInfo info = withAlpha;
    converter->init(info);
    std::unique_ptr<Image> image(Image::create(withAlpha));
    *image->alphaPlane->getPixel(3, 1) = 200;
    converter->process(image.get());
    Image* output = converter->getLastOutput();
    ASSERT_TRUE(output != nullptr && output != image.get());
    ASSERT_NE(output->alphaPlane, nullptr);
    EXPECT_EQ(*output->alphaPlane->getPixel(3, 1), 200);
    // The output has to own its alpha plane. If it borrowed the plane of the input, it would
    // dangle once the caller deletes that image.
    EXPECT_EQ(output->alphaPlane->getOwner(), output);
}

// Frame n becomes a top field numbered 2n - 1 followed by a bottom field numbered 2n, so two
// frames give four images.
TEST_F(ConverterTest, ProgressiveToFields) {
    const auto converter = makeConverter(Targets{-1, -1, -1, 1});
    ImageInfo info = ImageInfo::frame(2, 4, P_COLOR_GRAY, 8, 8);
    converter->init(info);
    // info describes fields after init, so the frame is created from a fresh progressive
    // description.
    std::unique_ptr<Image> frame(Image::create(ImageInfo::frame(2, 4, P_COLOR_GRAY, 8, 8)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) *frame->getPixelY(x, y) = 10 * y + x;
    for (int n = 1; n <= 2; ++n) {
        frame->ImageNumber = n;
        converter->process(frame.get());
    }
    ASSERT_EQ(capture.images.size(), 4u);
    // The sample value 10y + x tells which frame row it came from: field 0 holds rows 0 and 2 (0,
    // 1, 20, 21), field 1 holds rows 1 and 3. Both frames have the same samples, so the numbers
    // tell them apart: frame 2 gives 3 and 4.
    const struct {
        int number, field;
        std::vector<int> rows;
    } expected[] = {{1, 0, {0, 1, 20, 21}}, {2, 1, {10, 11, 30, 31}}, {3, 0, {0, 1, 20, 21}}, {4, 1, {10, 11, 30, 31}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(capture.images[i].imageNumber, expected[i].number) << i;
        EXPECT_EQ(capture.images[i].fieldNumber, expected[i].field) << i;
        EXPECT_EQ(capture.images[i].plane0, expected[i].rows) << i;
    }
}

// Builds one grey field for the tests that join fields. height is the height of the whole frame,
// and base keeps the samples of two fields apart in the joined result.
std::unique_ptr<Image> makeField(int width, int height, int number, int field, int base) {
    ImageInfo info = ImageInfo::frame(width, height, P_COLOR_GRAY, 8, 8);
    info.interlaced = true;
    std::unique_ptr<Image> image(Image::create(info));
    // The plane is asked for its height because a field has half the rows of its frame, rounded
    // down: 5 frame rows give 2 field rows.
    for (int y = 0; y < image->getPlane(0)->getHeight(); ++y)
        for (int x = 0; x < width; ++x) *image->getPixelY(x, y) = base + 10 * y + x;
    image->ImageNumber = number;
    image->fieldNumber = field;
    return image;
}

TEST_F(ConverterTest, FieldsToFrames) {
    const auto converter = makeConverter(Targets{-1, -1, -1, 0});
    ImageInfo info = ImageInfo::frame(2, 5, P_COLOR_GRAY, 8, 8);
    info.interlaced = true;
    converter->init(info);
    // This field is a temporary that is destroyed at the end of the statement, yet its samples
    // appear in the frame pushed by the next call. The converter therefore has to keep its own
    // copy of a first field.
    converter->process(makeField(2, 5, 3, 0, 100).get());
    EXPECT_TRUE(capture.images.empty()) << "the first field pushes nothing";
    converter->process(makeField(2, 5, 4, 1, 200).get());
    ASSERT_EQ(capture.images.size(), 1u);
    // Joining reverses the numbering of the split: fields 3 and 4 give frame 2.
    EXPECT_EQ(capture.images[0].imageNumber, 2);
    // Rows of a 5-row frame: top field 0, 1 (and its last row again), bottom field 0, 1.
    EXPECT_EQ(capture.images[0].plane0, (std::vector<int>{100, 101, 200, 201, 110, 111, 210, 211, 110, 111}));
    EXPECT_EQ(logText(), "");
}

// Fields out of order are errors, not fatal ones, and the converter carries on. Field 3 replaces
// the waiting field 1, then field 4 is taken as the bottom field and completes a frame with the
// number 4 / 2 = 2.
TEST_F(ConverterTest, FieldNumberErrors) {
    const auto converter = makeConverter(Targets{-1, -1, -1, 0});
    ImageInfo info = ImageInfo::frame(2, 4, P_COLOR_GRAY, 8, 8);
    info.interlaced = true;
    converter->init(info);
    converter->process(makeField(2, 4, 1, 0, 0).get());
    converter->process(makeField(2, 4, 3, 0, 0).get());  // a second top field
    converter->process(makeField(2, 4, 4, 7, 0).get());  // a field number that is neither 0 nor 1
    EXPECT_EQ(logText(), header("Conv", "ERROR") + "bottom field missing, overwriting old top field\n" +
                             header("Conv", "ERROR") + "unknown field number, assuming bottom field\n");
    ASSERT_EQ(capture.images.size(), 1u) << "the assumed bottom field completes the frame";
    EXPECT_EQ(capture.images[0].imageNumber, 2);
}

// A chain that cannot be built ends init with a fatal line. The wording depends on the step that
// refuses: grey input meets the plain depth step, while the 28-bit and 30-bit targets are turned
// down by the conversions between YUV and RGB.
TEST_F(ConverterTest, RefusedChains) {
    const std::string fatal = header("Conv", "FATAL");
    const struct {
        const char* what;
        ImageInfo input;
        Targets targets;
        const char* line;
    } rows[] = {
        {"no YUV step for P411", ImageInfo::frame(8, 4, P_COLOR_P411, 8, 8), Targets{P_COLOR_RGB, 8, 8, 0},
         "no suitable YUV pixel format converter found"},
        {"source depth beyond 16 bits", ImageInfo::frame(8, 4, P_COLOR_GRAY, 20, 20), Targets{-1, 8, 8, -1},
         "cannot convert samples of 20/20 bits to 8/8 bits"},
        {"target depth 0", ImageInfo::frame(8, 4, P_COLOR_P444, 8, 8), Targets{-1, 0, 0, -1},
         "cannot convert samples of 8/8 bits to 0/0 bits"},
        {"RGB output of 28 bits", ImageInfo::frame(8, 4, P_COLOR_P444, 8, 8), Targets{P_COLOR_RGB, 28, 28, -1},
         "cannot convert YUV of 8/8 bits to RGB of 28 bits"},
        {"YUV output of 30 bits", ImageInfo::frame(8, 4, P_COLOR_RGB, 8, 8), Targets{P_COLOR_P444, 30, 30, -1},
         "cannot convert RGB of 8 bits to YUV of 30/30 bits"},
    };
    for (const auto& row : rows) {
        const auto converter = makeConverter(row.targets);
        ImageInfo info = row.input;
        // fatalLine runs init and returns the fatal text, so one refusal does not keep the next
        // row from running.
        EXPECT_EQ(fatalLine([&] { converter->init(info); }), fatal + row.line + "\n") << row.what;
    }
}

// A mismatching image is logged as an error and dropped. It is compared with the input format
// given to init (4x2, 422p), not with the RGB description that init left in info, and a different
// width is enough to fail.
TEST_F(ConverterTest, ImageOfAnotherFormatIsRefused) {
    const auto converter = makeConverter(Targets{P_COLOR_RGB, 8, 8, 0});
    ImageInfo info = ImageInfo::frame(4, 2, P_COLOR_P422, 8, 8);
    converter->init(info);
    std::unique_ptr<Image> wider(Image::create(ImageInfo::frame(8, 2, P_COLOR_P422, 8, 8)));
    converter->process(wider.get());
    EXPECT_TRUE(capture.images.empty());
    EXPECT_EQ(logText(), header("Conv", "ERROR") +
                             "incoming image (8x2, 422p, prog, 8 bits, no alpha, no window) does not match the "
                             "initialized format (4x2, 422p, prog, 8 bits, no alpha, no window)\n");
}

TEST_F(ConverterTest, ConfigurationSection) {
    // The section has to carry the converter's name. setValue names no section, so the values go
    // to the one just added.
    Parameters::addSection("Conv");
    Parameters::setValue("format", "P_COLOR_P420");
    Parameters::setValue("bits", "20");
    Parameters::setValue("chroma_bits", "8");
    const auto converter = makeConverter(Targets{});
    ImageInfo info = ImageInfo::frame(8, 4, P_COLOR_P444, 10, 10);
    converter->init(info);
    // The range message is a report and does not discard the value: 20 still becomes the luma
    // depth. chroma_bits sets the chroma depth separately, to 8.
    EXPECT_EQ(info.toString(), "8x4, 420p, prog, 20 Y bits, 8 C bits, no alpha, no window");
    EXPECT_EQ(logText(), header("Parameters", "ERROR") + "value 20 for key `bits' out of range (1..16)\n");
    EXPECT_EQ(moduleRegistry.count("Conv"), 1u);
}

TEST_F(ConverterTest, ConfigurationOverridesOwnerTargetsAndReportsBadValues) {
    Parameters::addSection("Conv");
    Parameters::setValue("format", "yuv 4:1:1");
    Parameters::setValue("interlaced", "maybe");
    Parameters::setValue("lumaBits", "ten");
    // The owner leaves chroma depth and scan type unset. With all three bad values dropped, the
    // result is 422p with the owner's 8 luma bits, the input's 10 chroma bits and progressive
    // scan.
    const auto converter = makeConverter(Targets{P_COLOR_P422, 8, -1, -1});
    ImageInfo info = ImageInfo::frame(8, 4, P_COLOR_P444, 10, 10);
    converter->init(info);
    EXPECT_EQ(info.toString(), "8x4, 422p, prog, 8 Y bits, 10 C bits, no alpha, no window")
        << "bad values leave the owner's targets";
    EXPECT_EQ(logText(), header("Conv", "ERROR") + "invalid color format `yuv 4:1:1'\n" +
                             header("Parameters", "ERROR") +
                             "key `interlaced' has value `maybe' (boolean value expected)\n" +
                             header("Parameters", "ERROR") + "key `lumaBits' has value `ten' (integer value expected)\n");
}

TEST_F(ConverterTest, SkipConfigReadsNothing) {
    Parameters::addSection("Conv");
    // If this value were read, the P444 input would need a YUV to RGB step and the count below
    // would be 1 instead of 0.
    Parameters::setValue("format", "rgb");
    ConverterModule converter("Conv", true);
    converter.connectOutput(&capture);
    ImageInfo info = ImageInfo::frame(8, 4, P_COLOR_P444, 8, 8);
    converter.init(info);
    EXPECT_EQ(converter.getStepCount(), 0);
    EXPECT_EQ(moduleRegistry.count("Conv"), 0u);
}

// Each name with the format it places and whether it is one of that format's own names
// (its enumerator or short name, any case), which the picture check takes alone.
TEST(ParseColorFormatTest, Names) {
    const struct {
        const char* name;
        bool ok;
        int format;
        bool ownName;
    } rows[] = {
        {"P_COLOR_RGB", true, P_COLOR_RGB, true},   {"rGb", true, P_COLOR_RGB, true},
        {"rgb8", true, P_COLOR_RGB, false},         {"color_rgb", true, P_COLOR_RGB, false},
        {"p_rgb", true, P_COLOR_RGB, false},        {"P_COLOR_I422", true, P_COLOR_I422, true},
        {"p420", true, P_COLOR_P420, true},         {"P_COLOR_P422", true, P_COLOR_P422, true},
        {"i420", true, P_COLOR_I420, true},         {"gray", true, P_COLOR_GRAY, true},
        {"P_Color_Gray", true, P_COLOR_GRAY, true}, {"Grey", true, P_COLOR_GRAY, false},
        {"no_color", true, P_COLOR_GRAY, false},    {"P_COLOR_P444", true, P_COLOR_P444, true},
        {"yuv 4:4:4", true, P_COLOR_P444, false},   {"yuv 4:2:0 planar", true, P_COLOR_P420, false},
        {"color 422", true, P_COLOR_I422, false},  // no word starts with p or i: "color 4" means interleaved
        {"P_COLOR_P411", false, 0, false},         {"422", false, 0, false},  // neither planar nor interleaved
        {"p422 interleaved", false, 0, false},     // both
        {"", false, 0, false},
    };
    for (const auto& row : rows) {
        // No row expects -5, so a parse that reports success without setting the format fails the
        // comparison below.
        int format = -5;
        // Starts as the opposite of the expected value, so the parser has to write the flag even
        // for a name it refuses.
        bool ownName = !row.ownName;
        EXPECT_EQ(ConverterModule::parseColorFormat(row.name, format, &ownName), row.ok) << row.name;
        EXPECT_EQ(ownName, row.ownName) << row.name;
        if (row.ok) {
            EXPECT_EQ(format, row.format) << row.name;
        }
        // Leaving out ownName must not change the outcome. For a refused name the format is not
        // held to the table, but both ways of calling must leave the same value in it.
        int alone = -5;
        EXPECT_EQ(ConverterModule::parseColorFormat(row.name, alone), row.ok) << row.name << ": without ownName";
        EXPECT_EQ(alone, format) << row.name;
    }
}

}  // namespace
