// Demosaic filter stage "Filt": register decode, format checks, bypass, whole frames in
// every phase and size, the second pass's denoise and skin rules, the debug files, and the
// same frame and debug files for 1, 2, 3 and 8 threads.
#include "isp_core/filt/src/v2/filt.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../../planned_outputs.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/common/parallel_rows.h"
#include "vpp_core/logger.h"
#include "vpp_core/processing_module.h"

namespace {

using namespace algmod;
using namespace dmsc;

void store(globalRegiVari& r, uint32_t address, uint32_t value) {
    storeRegister(r, address, static_cast<int32_t>(value));
}

// The registers as the [DEMOSAIC] section writes them when every key is absent.
void programDemosaicDefaults(globalRegiVari& r) {
    store(r, ISP_DMSC_CTRL, (1u << 1) | (1u << 2) | (1u << 3) | (8u << 8) | (0u << 16) | (4u << 24));
    store(r, ISP_DMSC_DIR_THR, 0);
    store(r, ISP_DMSC_DEMOIRE, 255u | (0u << 8) | (0u << 12) | (256u << 21));
    store(r, ISP_DMSC_DEMOIRE_EDGE, 40u | (4u << 9) | (250u << 13) | (0u << 22));
    store(r, ISP_DMSC_DEMOIRE_AREA, (15u << 8) | 8u);
    store(r, ISP_DMSC_SHARPEN_FACTOR, (50u << 12) | 50u);
    store(r, ISP_DMSC_SHARPEN_CLIP, (1000u << 12) | 1000u);
    store(r, ISP_DMSC_SHARPEN_T, 18u | (3u << 12) | (26u << 16) | (3u << 28));
    store(r, ISP_DMSC_SHARPEN_R, (256u << 18) | (128u << 9) | 0u);
    store(r, ISP_DMSC_SHARPEN_LINE, (3u << 24) | (24u << 12) | 8u);
    store(r, ISP_DMSC_SHARPEN_LINE_R, (256u << 9) | 0u);
    store(r, ISP_DMSC_LINE_T, 0x0A102102u);
    store(r, ISP_DMSC_DEPURPLE_T, 0x00084084u);
    store(r, ISP_DMSC_DEPURPLE, (3u << 12) | (8u << 8) | 140u);
    store(r, ISP_DMSC_SKIN_CB_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_CR_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_Y_THR, (4095u << 12) | 0u);
}

// Chromatic-aberration correction with strong shifts around the frame's centre.
void programCac(globalRegiVari& r, int width, int height) {
    store(r, ISP_CAC_CTRL, 1u);
    const uint32_t active[7] = {
        2u << 1,  // vertical limit mode 2
        (static_cast<uint32_t>(height / 2) << 16) | static_cast<uint32_t>(width / 2),
        (200u << 16) | 180u,  // a
        (30u << 16) | 40u,    // b
        (500u << 16) | 20u,   // c (blue -12)
        (1u << 16) | 24u,     // x factor 24, shift 1
        (1u << 16) | 24u,
    };
    for (int k = 0; k < 7; ++k) r.cacActive[k] = static_cast<int32_t>(active[k]);
}

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/filt_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~ScratchDir() {
        if (path_ != "/tmp") (void)std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One Filt stage with its record, input mosaic and successor.
struct FiltRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Filt> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
    ScratchDir scratch;
    std::unique_ptr<FiltDebugFiles> debugFiles;

    FiltRun(int width, int height, int bits = 16) {
        programDemosaicDefaults(*record);
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, bits)));
        input->ImageNumber = 1;
        for (const char* name : kDebugFileNames) test_outputs::plan(output_kinds::kDebugFile, {scratch.path() + "/" + name});
        debugFiles = std::make_unique<FiltDebugFiles>(scratch.path());
    }
    void pattern(int code) { store(*record, reg::ISP_ACQ_PROP, static_cast<uint32_t>(code) << 3); }
    void fill(const std::function<int32_t(int, int)>& sample) {
        ImageComponent& p = *input->getPlane(0);
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x) *p.getPixel(x, y) = sample(x, y);
    }
    const Image& run() {
        stage = std::make_unique<Isp64Filt>("Filt", record.get());
        stage->setDebugFiles(debugFiles.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        testing::internal::CaptureStdout();  // the start and end banners
        stage->init(info);
        stage->process(input.get());
        banners = testing::internal::GetCapturedStdout();
        return *stage->getOutputImage();
    }
    std::string banners;
};

int32_t at(const Image& image, ColorComponent c, int x, int y) { return *image.getComponent(c)->getPixel(x, y); }

// Bayer position colour (0 R, 1 G, 2 B) of (x, y) in pattern `code`, from the cell table.
int colourOf(int code, int x, int y) {
    static const int cells[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{1, 2}, {0, 1}}, {{2, 1}, {1, 0}}};
    return cells[code][y & 1][x & 1];
}

// Largest difference between the output and expected 16-bit planes, with its place.
struct Worst {
    int diff = 0, x = -1, y = -1, plane = -1;
};
Worst compare(const Image& out, const std::function<int32_t(int plane, int x, int y)>& expected, int margin) {
    Worst w;
    const ColorComponent planes[3] = {ColorComponent::R, ColorComponent::G, ColorComponent::B};
    const ImageInfo& info = out.getInfo();
    for (int p = 0; p < 3; ++p)
        for (int y = margin; y < info.height - margin; ++y)
            for (int x = margin; x < info.width - margin; ++x) {
                const int d = std::abs(at(out, planes[p], x, y) - expected(p, x, y));
                if (d > w.diff) w = {d, x, y, p};
            }
    return w;
}

TEST(FiltStage, DecodesItsRegisters) {
    auto record = makeResetRegisterRecord();
    globalRegiVari& r = *record;
    store(r, ISP_DMSC_CTRL, 0xA5u << 24 | 0x3Fu << 16 | 0x1Fu << 8 | 0x3Fu);
    store(r, ISP_DMSC_DIR_THR, (0xABCu << 12) | 0x123u);
    store(r, ISP_DMSC_SHARPEN_T, 0x7FFu | (5u << 12) | (0x7FFu << 16) | (9u << 28));  // quirk: t1 keeps 9 bits
    store(r, ISP_DMSC_SKIN_CB_THR, (2147u << 12) | 1947u);                              // -100 .. 100
    store(r, ISP_DMSC_LINE_T, 0x0A102102u);
    store(r, ISP_DMSC_DEPURPLE_T, 0x00084084u);
    store(r, ISP_DMSC_DEPURPLE, 0xFFFFu);
    store(r, ISP_CAC_CTRL, 0xFFFFFFFEu);  // enable bit clear, the rest ignored
    store(r, reg::ISP_ACQ_PROP, 2u << 3);
    store(r, reg::ISP_OUT_H_OFFS_SHD, 1u);
    r.cacActive[0] = 1;  // the active copy's bit 0 does not enable
    Isp64Filt stage("Filt", &r);
    stage.configure();
    const FiltConfig& c = stage.config();
    EXPECT_TRUE(c.bypass && c.sharpenEnable && c.demoireEnable && c.depurpleEnable && c.skinEnable &&
                c.sharpenLineEnable);
    EXPECT_EQ(c.sharpenSize, 31);
    EXPECT_EQ(c.denoiseStrength, 63);
    EXPECT_EQ(c.demosaicThreshold, 0xA5);
    EXPECT_EQ(c.dirThrMin, 0x123);
    EXPECT_EQ(c.dirThrMax, 0xABC);
    EXPECT_EQ(c.textureT1, 0x1FF);
    EXPECT_EQ(c.textureS1, 5);
    EXPECT_EQ(c.textureT3, 0x7FF);
    EXPECT_EQ(c.textureS2, 9);
    EXPECT_EQ(c.skinCbMin, 1947);
    EXPECT_EQ(c.skinCbMax, 2147);
    const int32_t kernel[9] = {2, 4, 2, 4, 10, 4, 2, 4, 2};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(c.blurKernel[k], kernel[k]) << k;
    EXPECT_EQ(c.depurpleThr, 0xFF);
    EXPECT_EQ(c.depurpleSatShrink, 0xF);
    EXPECT_EQ(c.depurpleMode, 3);
    EXPECT_EQ(c.bayerPattern, 3);  // pattern 2 with an odd horizontal offset
    EXPECT_FALSE(stage.cacConfig().enable);
}

TEST(FiltStage, RejectsFormatsItCannotTake) {
    struct Case {
        int format, luma, chroma;
        const char* fatal;
    };
    const Case cases[] = {
        {P_COLOR_GRAY, 16, 12, "bitranges of luma and chroma do not match"},
        {P_COLOR_GRAY, 14, 14, "bitrange of 14 not supported"},
        {P_COLOR_RGB, 16, 16, "color format not supported. Support only grayscale rsp. bayer."},
    };
    for (const Case& c : cases) {
        auto record = makeResetRegisterRecord();
        Isp64Filt stage("Filt", record.get());
        stage.getLogger().setLevel(LOG_FATAL);
        ImageInfo info = ImageInfo::frame(8, 8, c.format, c.luma, c.chroma);
        std::string what;
        try {
            stage.initMain(info);
        } catch (const XFatalError& e) {
            what = e.what();
        }
        EXPECT_NE(what.find(c.fatal), std::string::npos) << what;
    }
}

TEST(FiltStage, InputLargerThanTheInitialisedFrameIsFatal) {
    auto record = makeResetRegisterRecord();
    programDemosaicDefaults(*record);
    Isp64Filt stage("Filt", record.get());
    stage.getLogger().setLevel(LOG_FATAL);
    CountingModule counter("counter");
    stage.connectOutput(&counter);
    ImageInfo info = ImageInfo::frame(8, 8, P_COLOR_GRAY, 16, 16);
    stage.init(info);
    std::unique_ptr<Image> larger(Image::create(ImageInfo::frame(9, 8, P_COLOR_GRAY, 16, 16)));
    std::string what;
    testing::internal::CaptureStdout();
    try {
        stage.process(larger.get());
    } catch (const XFatalError& e) {
        what = e.what();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_NE(what.find("input of 9 x 8 does not match the output image of 8 x 8"), std::string::npos) << what;
    EXPECT_EQ(counter.getCount(), 0);
}

TEST(FiltStage, BypassCopiesTheInputIntoAllThreePlanes) {
    FiltRun run(5, 3);
    store(*run.record, ISP_DMSC_CTRL, 1u);
    run.fill([](int x, int y) { return x * 1000 + y * 7 + 3; });
    const Image& out = run.run();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (ColorComponent c : {ColorComponent::R, ColorComponent::G, ColorComponent::B})
                EXPECT_EQ(at(out, c, x, y), x * 1000 + y * 7 + 3);
    EXPECT_EQ(run.counter.getCount(), 1);
    EXPECT_NE(run.banners.find("-------------------------Demosaic v2.2 start-------------------------"),
              std::string::npos);
    EXPECT_TRUE(run.debugFiles->pending()) << "the bypass writes no debug lines";
}

// Flat grey and uniform colours give exactly the input colour everywhere, borders
// included, in every phase and size from 2x2, with the correction off and on.
TEST(FiltStage, UniformColoursComeBackExactlyEverywhere) {
    struct Colour {
        int32_t r, g, b;  // 12 bits
    };
    const Colour colours[] = {{2000, 2000, 2000}, {3000, 1200, 600}, {100, 4000, 2500}, {0, 0, 0}, {4095, 4095, 4095}};
    const std::pair<int, int> sizes[] = {{2, 2}, {3, 3}, {5, 4}, {8, 6}, {7, 9}, {2, 7}};
    for (bool cac : {false, true})
        for (const auto& size : sizes)
            for (int code = 0; code < 4; ++code)
                for (const Colour& c : colours) {
                    FiltRun run(size.first, size.second);
                    run.pattern(code);
                    if (cac) programCac(*run.record, size.first, size.second);
                    const int32_t value[3] = {c.r, c.g, c.b};
                    run.fill([&](int x, int y) { return value[colourOf(code, x, y)] << 4; });
                    const Image& out = run.run();
                    const Worst w = compare(out, [&](int p, int, int) { return value[p] << 4; }, 0);
                    EXPECT_EQ(w.diff, 0) << "cac " << cac << ", " << size.first << "x" << size.second << ", pattern "
                                         << code << ", colour " << c.r << "/" << c.g << "/" << c.b
                                         << ": difference " << w.diff << " in plane " << w.plane << " at (" << w.x
                                         << "," << w.y << ")";
                }
}

TEST(FiltStage, TinyFramesRunInsideTheirPlanes) {
    // One sample, one row, one column: a colour missing from the frame cannot come back,
    // but green does and nothing is read outside the planes.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {6, 1}, {3, 1}, {1, 2}};
    for (const auto& size : sizes)
        for (int code = 0; code < 4; ++code) {
            FiltRun run(size.first, size.second);
            run.pattern(code);
            programCac(*run.record, size.first, size.second);
            run.fill([](int, int) { return 1500 << 4; });
            const Image& out = run.run();
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x) {
                    EXPECT_EQ(at(out, ColorComponent::G, x, y), 1500 << 4) << size.first << "x" << size.second;
                    for (ColorComponent c : {ColorComponent::R, ColorComponent::B}) {
                        EXPECT_GE(at(out, c, x, y), 0);
                        EXPECT_LE(at(out, c, x, y), 4095 << 4);
                    }
                }
        }
}

TEST(FiltStage, InputBelowTwelveBitsIsShiftedUp) {
    for (int bits : {8, 10, 12}) {
        FiltRun run(6, 4, bits);
        run.fill([](int, int) { return 100; });
        const Image& out = run.run();
        const int32_t expected = (100 << (12 - bits)) << 4;
        EXPECT_EQ(compare(out, [&](int, int, int) { return expected; }, 0).diff, 0) << bits << " bits";
    }
}

TEST(FiltStage, DenoiseStrengthMixesTheFiveByFiveMean) {
    // Flat 2000: the 5x5 mean is (25 * 2000 * 2621) >> 16 = 1999, so strength 32 takes
    // every sample one code down and strength 0 leaves it.
    for (uint32_t strength : {0u, 32u}) {
        FiltRun run(8, 8);
        store(*run.record, ISP_DMSC_CTRL, registerBits(*run.record, ISP_DMSC_CTRL) | strength << 16);
        run.fill([](int, int) { return 2000 << 4; });
        const Image& out = run.run();
        const int32_t expected = (strength == 0 ? 2000 : 1999) << 4;
        EXPECT_EQ(compare(out, [&](int, int, int) { return expected; }, 0).diff, 0) << "strength " << strength;
    }
}

TEST(FiltStage, FullDemoireWeightTakesTheAlternativeColours) {
    // Uniform R 1000, G 600, B 400 with the demoire weight at 256 everywhere and no
    // saturation shrink: green is the alternative green and R - G, B - G the alternative
    // differences (edge weight 250, horizontal interpolation). Hand values per site:
    //   red site:   G 600, R 600 + 400, B 600 + (-199 * 250 + 6 * 133) >> 8 = 408
    //   blue site:  G 600, B 600 - 200, R 600 + (401 * 250 + 6 * 66) >> 8 = 993
    //   green, red row:  G 599, R 599 + Q1 (-193), B 599 + Q2 (393)
    //   green, blue row: G 599, R 599 + Q2 (-192), B 599 + Q1 (392)
    // quirk kept: at green sites the differences go to the colours opposite to the
    // neighbours that produced them, so red and blue come out exchanged there.
    FiltRun run(8, 8);
    globalRegiVari& r = *run.record;
    store(r, ISP_DMSC_CTRL, (1u << 2) | (4u << 24));                // demoire only, no sharpening
    store(r, ISP_DMSC_DEMOIRE, 0u | (0u << 8) | (256u << 12) | (256u << 21));
    store(r, ISP_DMSC_DEMOIRE_AREA, 15u << 8);                        // saturation shrink 0
    const int32_t value[3] = {1000, 600, 400};
    run.fill([&](int x, int y) { return value[colourOf(0, x, y)] << 4; });
    const Image& out = run.run();
    const int32_t expected[4][3] = {
        {1000, 600, 408},  // red site
        {406, 599, 992},   // green, red row
        {993, 600, 400},   // blue site
        {407, 599, 991},   // green, blue row
    };
    const Worst w = compare(out, [&](int p, int x, int y) { return expected[colourType(0, x, y)][p] << 4; }, 0);
    EXPECT_EQ(w.diff, 0) << "difference " << w.diff << " in plane " << w.plane << " at (" << w.x << "," << w.y << ")";
}

TEST(FiltStage, DarkPixelWithNegativeSharpeningClipsToBlack) {
    // A green site darker than its field of 2000 gets a negative sharpening value (a
    // 1500 comes out darker still); at 0 the signed sum clips to 0, not to white.
    for (int32_t hole : {1500, 0}) {
        FiltRun run(9, 9);
        run.fill([&](int x, int y) { return ((x == 4 && y == 5) ? hole : 2000) << 4; });  // (4, 5) is green
        const int32_t g = at(run.run(), ColorComponent::G, 4, 5);
        if (hole > 0)
            EXPECT_LT(g, hole << 4);
        else
            EXPECT_EQ(g, 0);
    }
}

TEST(FiltStage, SkinTonesAreNotSharpened) {
    // Uniform R 2400, G 2000, B 1800 with a bright green site of 2600 at (5, 4).
    // At the dot B - G = -800, R - G = -200, G = 2600, inside the bounds below.
    auto fill = [](FiltRun& run) {
        const int32_t value[3] = {2400, 2000, 1800};
        run.fill([&](int x, int y) { return ((x == 5 && y == 4) ? 2600 : value[colourOf(0, x, y)]) << 4; });
    };
    FiltRun plain(10, 9);
    fill(plain);
    const int32_t sharpened = at(plain.run(), ColorComponent::G, 5, 4);
    EXPECT_GT(sharpened, 2600 << 4);

    FiltRun skin(10, 9);
    fill(skin);
    globalRegiVari& r = *skin.record;
    store(r, ISP_DMSC_CTRL, registerBits(r, ISP_DMSC_CTRL) | 1u << 4);
    store(r, ISP_DMSC_SKIN_CB_THR, (2047u << 12) | (2047u - 1000u));  // -1000 < B - G < 0
    store(r, ISP_DMSC_SKIN_CR_THR, (2647u << 12) | (2047u - 500u));   // -500 < R - G < 600
    store(r, ISP_DMSC_SKIN_Y_THR, (3000u << 12) | 1000u);             // 1000 < G < 3000
    EXPECT_EQ(at(skin.run(), ColorComponent::G, 5, 4), 2600 << 4);
}

// A smooth RGB picture sampled into a mosaic comes back within a few levels of the 8-bit
// picture away from the borders, in each of the four phases. (The green decision's
// rounded reciprocals alone move green at red and blue sites by up to about 1 %.)
TEST(FiltStage, SmoothPictureComesBackInEveryPhase) {
    const int width = 96, height = 64;
    auto picture = [](int p, int x, int y) -> int32_t {
        const double phase[3] = {0.0, 1.3, 2.6};
        const double v = 2048.0 + 600.0 * std::sin(x / 40.0 + phase[p]) * std::cos(y / 50.0 - phase[p]) +
                         200.0 * std::sin((x + y) / 64.0);
        return static_cast<int32_t>(v);
    };
    const int32_t level = 1 << 8;  // one level of the 8-bit picture, in 16-bit samples
    for (int code = 0; code < 4; ++code) {
        FiltRun run(width, height);
        run.pattern(code);
        run.fill([&](int x, int y) { return picture(colourOf(code, x, y), x, y) << 4; });
        const Image& out = run.run();
        const Worst w = compare(out, [&](int p, int x, int y) { return picture(p, x, y) << 4; }, 6);
        EXPECT_LE(w.diff, 3 * level) << "pattern " << code << ": " << (w.diff >> 4) << " codes in plane " << w.plane
                                     << " at (" << w.x << "," << w.y << ")";
        long long absSum = 0, count = 0;
        for (int p = 0; p < 3; ++p)
            for (int y = 6; y < height - 6; ++y)
                for (int x = 6; x < width - 6; ++x, ++count)
                    absSum += std::abs(*out.getPlane(p)->getPixel(x, y) - (picture(p, x, y) << 4));
        EXPECT_LE(absSum / count, level / 2) << "pattern " << code << ": mean difference " << absSum / count;
    }
}

TEST(FiltStage, FirstDemosaicWritesTheDebugFilesOnce) {
    // Columns from 4 on at 4095: the eastward gradient of column 3 is clipped to 4096,
    // written as 255; everything left of column 2 is flat.
    FiltRun run(7, 3);
    run.fill([](int x, int) { return x >= 4 ? 4095 << 4 : 0; });
    run.run();
    EXPECT_FALSE(run.debugFiles->pending());
    auto lines = [&](int k) { return readFile(run.scratch.path() + "/debugFile_" + std::to_string(k) + ".txt"); };
    const std::string first = lines(1), second = lines(2), third = lines(3);
    EXPECT_EQ(second, "7\n3\n" + [] {
        std::string zeros;
        for (int i = 0; i < 21; ++i) zeros += "0\n";
        return zeros;
    }());
    std::istringstream t(third);
    int value = 0, index = 0;
    std::vector<int> values;
    while (t >> value) values.push_back(value);
    ASSERT_EQ(values.size(), 2u + 21u);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 3);
    for (int y = 0; y < 3; ++y) {
        index = 2 + y * 7;
        EXPECT_EQ(values[index + 0], 0) << "row " << y;
        EXPECT_EQ(values[index + 3], 255) << "row " << y;
    }
    // A second frame leaves the files as the first wrote them.
    run.fill([](int, int) { return 1234; });
    run.run();
    EXPECT_EQ(lines(1), first);
    EXPECT_EQ(lines(2), second);
    EXPECT_EQ(lines(3), third);
}

TEST(FiltStage, BandsOfRowsGiveTheSameFrameAndDebugFilesForAnyNumberOfThreads) {
    // One thread takes a frame of up to 64 rows in one band (the rows in order); more threads
    // cut it into bands of 16 rows, each starting its first pass early.
    struct Case {
        int width, height, pattern;
        bool cac;
    };
    const Case cases[] = {{1, 1, 0, false}, {5, 3, 1, true},   {9, 17, 2, true},
                          {40, 33, 3, true}, {31, 64, 0, true}, {64, 50, 1, false}};
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& c : cases) {
        std::string frame1, debug1;
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            FiltRun run(c.width, c.height);
            run.pattern(c.pattern);
            if (c.cac) programCac(*run.record, c.width, c.height);
            uint32_t state = 77u + static_cast<uint32_t>(c.width);
            run.fill([&state](int x, int y) {
                state = state * 1664525u + 1013904223u;
                return static_cast<int32_t>(((1500 + 90 * ((x / 3 + y / 2) % 7) + (state >> 8) % 400) << 4) & 0xFFF0);
            });
            const Image& out = run.run();
            std::string frame;
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) frame += std::to_string(*out.getPlane(p)->getPixel(x, y)) + " ";
            std::string debug;
            for (int k = 1; k <= 3; ++k)
                debug += readFile(run.scratch.path() + "/debugFile_" + std::to_string(k) + ".txt") + "|";
            if (threads == 1) {
                frame1 = frame, debug1 = debug;
                continue;
            }
            EXPECT_EQ(frame, frame1) << c.width << "x" << c.height << ", " << threads << " threads";
            EXPECT_EQ(debug, debug1) << c.width << "x" << c.height << ", " << threads << " threads: debug files";
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
