// 2-D denoise stage ("2DNR"): whole frames against the naive filter (sizes, depths, Bayer
// phases, strengths, sigmas), the console lines, bypass and strength 0, flat frames of every
// width and height, register decoding and the format checks.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "denoise_2d_reference.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"

namespace algmod {
namespace {

// Test pictures that StageRun::fill derives from the largest code of the frame's depth.
enum class Picture { Flat, Ramp, HotPixel, MaxCode, Noise, GentleRamp };

// Holds one stage with its registers, input and receiver. A test calls program and fill, then run,
// and only then out, expectOutput or stage->config(), because run creates the stage. Members are
// destroyed in reverse order, so the record that the stage was given a pointer to outlives it.
struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDenoise2D> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
    int width, height, depth;

    // A negative chromaBits means the same depth as luma; only the format checks pass a different
    // one.
    StageRun(int w, int h, int bits, int chromaBits = -1, int format = P_COLOR_GRAY) : width(w), height(h), depth(bits) {
        input.reset(Image::create(ImageInfo::frame(w, h, format, bits, chromaBits < 0 ? bits : chromaBits)));
        input->ImageNumber = 1;
    }
    // The strength takes the low 7 bits of its word and pregamma starts at bit 7, so a strength
    // above 127 would spill into pregamma: 127 and 90 give 0x3FDA. The pattern starts at bit 3 of
    // its own word.
    void program(int pattern, int strength, int pregamma = 0, bool enable = true) {
        storeRegister(*record, reg::ISP_DENOISE2D_CTRL, enable ? 1 : 0);
        storeRegister(*record, reg::ISP_DENOISE2D_STRENGTH, (pregamma << 7) | strength);
        storeRegister(*record, reg::ISP_ACQ_PROP, pattern << 3);
    }
    // The same size, depth, picture and seed give the same samples, so a failing case can be
    // repeated exactly.
    void fill(Picture picture, uint32_t seed = 1) {
        const int32_t top = (1 << depth) - 1;
        uint32_t state = seed;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The generator advances at each pixel, whatever the picture. Its arithmetic wraps
                // modulo 2^32, which unsigned overflow guarantees.
                state = state * 1664525u + 1013904223u;
                int32_t v = 0;
                switch (picture) {
                    // At 12 bits this is 4095 / 3 = 1365, the value the flat-frame test expects.
                    case Picture::Flat: v = top / 3; break;
                    // The product is taken in 64 bits so that a deep sample times a large position
                    // cannot overflow. The position stays below the divisor, so v never passes
                    // top.
                    case Picture::Ramp: v = static_cast<int32_t>((static_cast<int64_t>(top) * (x + 2 * y)) / (width + 2 * height)); break;
                    // In a 1x1 frame the centre is (0,0), so the only sample is the hot one.
                    case Picture::HotPixel: v = (x == width / 2 && y == height / 2) ? top : top / 8; break;
                    case Picture::MaxCode: v = top; break;
                    // At 12 bits the values run from 2047 to 3070. The shift drops the low state
                    // bits, which repeat quickly in such a generator, since the remainder by 1024
                    // would otherwise use just those.
                    case Picture::Noise: v = static_cast<int32_t>((static_cast<int64_t>(top) / 2 + (state >> 8) % (top / 4 + 1)) & top); break;
                    case Picture::GentleRamp: v = top / 4 + 2 * x + y; break;
                }
                *input->getPlane(0)->getPixel(x, y) = v;
            }
    }
    // Copies the input in the row-major order the naive filter expects, so both filters start from
    // the same samples.
    dnr2d_reference::Frame frame() const {
        dnr2d_reference::Frame f;
        f.width = width, f.height = height, f.depth = depth;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) f.samples.push_back(*input->getPlane(0)->getPixel(x, y));
        return f;
    }
    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
    // Runs one frame on a fresh stage; returns what it printed.
    std::string run(double sigma = 3.0, int logLevel = LOG_MESSAGE) {
        // The sigma is a global and not a register, so it is saved here and put back after the
        // frame; otherwise one test's sigma would leak into the next.
        const double savedSigma = denoise2dSigma;
        denoise2dSigma = sigma;
        stage = std::make_unique<IspDenoise2D>("2DNR", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        // The capture spans both init and process, so the returned text holds what either of them
        // prints.
        testing::internal::CaptureStdout();
        stage->init(info);
        stage->process(input.get());
        denoise2dSigma = savedSigma;
        return testing::internal::GetCapturedStdout();
    }
    // Zero-tolerance comparison; the message names the first difference and the largest.
    void expectOutput(const std::vector<int32_t>& expected, const std::string& what) const {
        // Scans in row-major order, so the first difference is the topmost one, and the leftmost
        // in its row. The expected vector must hold width * height samples.
        int count = 0, firstX = 0, firstY = 0;
        int64_t largest = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Widened to 64 bits before the subtraction, so a wildly wrong sample cannot
                // overflow the difference.
                const int64_t d = std::llabs(int64_t{out(x, y)} - expected[y * width + x]);
                if (d == 0) continue;
                if (count++ == 0) firstX = x, firstY = y;
                if (d > largest) largest = d;
            }
        EXPECT_EQ(count, 0) << what << ": first difference at (" << firstX << "," << firstY << "), got "
                            << out(firstX, firstY) << " expected " << expected[firstY * width + firstX]
                            << ", largest difference " << largest;
    }
};

TEST(Denoise2dStage, FramesMatchTheNaiveFilter) {
    struct Case {
        const char* name;
        int width, height, depth, pattern, strength;
        double sigma;
        Picture picture;
    };
    // Together the cases use all four patterns, the depths 8, 10, 12, 16 and 20, and widths both
    // on and off a multiple of 4.
    const Case cases[] = {
        {"1x1 hot 12-bit", 1, 1, 12, 0, 100, 3.0, Picture::HotPixel},
        {"2x2 ramp 8-bit GRBG", 2, 2, 8, 1, 127, 1.0, Picture::Ramp},
        {"5x3 noise 10-bit GBRG", 5, 3, 10, 2, 64, 3.0, Picture::Noise},
        {"12x8 noise 16-bit BGGR", 12, 8, 16, 3, 90, 5.0, Picture::Noise},
        {"10x9 hot pixel 20-bit", 10, 9, 20, 0, 127, 2.0, Picture::HotPixel},
        {"17x13 ramp 12-bit GRBG", 17, 13, 12, 1, 80, 8.0, Picture::Ramp},
        {"9x6 maximum code 16-bit", 9, 6, 16, 2, 127, 3.0, Picture::MaxCode},
        {"20x11 noise 12-bit sigma 0.5", 20, 11, 12, 3, 127, 0.5, Picture::Noise},
        // Wider than one group of blocks filtered side by side, and the group's edge.
        {"63x5 noise 12-bit", 63, 5, 12, 0, 127, 3.0, Picture::Noise},
        {"71x6 noise 10-bit GRBG", 71, 6, 10, 1, 100, 6.0, Picture::Noise},
        {"131x7 ramp 16-bit GBRG", 131, 7, 16, 2, 127, 2.0, Picture::Ramp},
        {"129x4 noise 12-bit BGGR sigma 1", 129, 4, 12, 3, 127, 1.0, Picture::Noise},
    };
    // The thread count and the work limit outlast the test, so both are saved here and restored
    // after the loops.
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    // The expected frame does not depend on the thread count, so a result that changes with the
    // split into rows fails for at least one of the four counts.
    for (const Case& c : cases)
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            StageRun run(c.width, c.height, c.depth);
            run.program(c.pattern, c.strength);
            // The seed depends on the width and not on the thread count, so each count filters the
            // same picture.
            run.fill(c.picture, 17u + c.width);
            run.run(c.sigma);
            run.expectOutput(dnr2d_reference::denoise(run.frame(), c.pattern, c.strength, c.sigma),
                             std::string(c.name) + ", " + std::to_string(threads) + " threads");
            // The finished frame must reach the connected module exactly once.
            EXPECT_EQ(run.counter.getCount(), 1) << c.name;
        }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

TEST(Denoise2dStage, PatternIsReadWithoutTheOutputWindowCorrection) {
    // Odd output-window offsets would turn RGGB into BGGR for the other Bayer stages; this
    // stage takes ISP_ACQ_PROP as it is.
    StageRun run(12, 6, 12);
    run.program(0, 100);
    storeRegister(*run.record, reg::ISP_OUT_H_OFFS_SHD, 1);
    storeRegister(*run.record, reg::ISP_OUT_V_OFFS_SHD, 1);
    // A flat picture would pass with any pattern, so noise is needed to tell pattern 0 from a
    // shifted one.
    run.fill(Picture::Noise, 5);
    run.run(3.0);
    run.expectOutput(dnr2d_reference::denoise(run.frame(), 0, 100, 3.0), "pattern 0 with odd offsets");
}

TEST(Denoise2dStage, PrintsTheBannerCurveAndStatisticsLines) {
    StageRun run(4, 2, 12);
    run.program(0, 64, 5);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) *run.input->getPlane(0)->getPixel(x, y) = 1000;
    // The whole text is compared, so the order of the lines and each blank count. Any further
    // logger line in the capture would break the equality, which is why the level stays at the
    // default.
    const std::string printed = run.run(3.0);
    // A flat 1000: sums of 8000 per channel over 8 pixels; R + 2G + B sums to 32000.
    const std::string expected =
        "\n\n--------------------------------DENOISE2D V2.1 20191102 bi loss func--------------------------------\n\n"
        "\n m_DENOISE2D_pregamma_strength 5 m_DENOISE2D_pregamma_strength_shift_bit 0\n"
        "m_DENOISE2D_sigma_sqr 18 m_DENOISE2D_weight_curve_factor 1036 m_DENOISE2D_weight_curve_shift_bit 10 \n\n"
        "\n\nDENOISE2D demosaic done: r 250.000000, g 250.000000, b 250.000000, avg:250.000000\n"
        "\n\nDENOISE2D pregamma: r 62.500000, g 62.500000, b 62.500000, avg:0(187.500000)\n"
        "128    384    640    896    896    640    384    128    \n"
        "\n\nDENOISE2D m_DENOISE2D_image_denoised: r 62.500000, g 62.500000, b 62.500000, avg:0(187.500000)\n"
        "\n\nDENOISE2D invert gamma done: r 62.500000, g 62.500000, b 62.500000, avg:0(187.500000)\n"
        "\n\nDENOISE2D mean diff: 0.000000, 0.000000, 0.000000, 0.000000\n";
    EXPECT_EQ(printed, expected);
    // The filter leaves a flat frame alone, so at strength 64 the blend is (64 * 1000 + 64 * 1000)
    // >> 7 = 1000.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(run.out(x, 1), 1000) << x;
}

TEST(Denoise2dStage, DisabledStageCopiesTheInputAfterTheBanner) {
    StageRun run(6, 4, 16);
    run.program(0, 127, 0, /*enable=*/false);
    // Only the active copy enabled: the stage reads the programmed word.
    storeRegister(*run.record, reg::ISP_DENOISE2D_CTRL_SHD, 1);
    run.fill(Picture::Noise, 3);
    // LOG_INFO is needed here because the bypass message is an INFO line.
    const std::string printed = run.run(3.0, LOG_INFO);
    const size_t banner = printed.find("DENOISE2D V2.1 20191102 bi loss func");
    const size_t bypass = printed.find(vpp_test::header("2DNR", "INFO") + "DENOISE_2D disabled.\n");
    ASSERT_NE(banner, std::string::npos) << printed;
    ASSERT_NE(bypass, std::string::npos) << printed;
    EXPECT_LT(banner, bypass);
    EXPECT_NE(printed.find("===> IspDenoise2D::procMain finished"), std::string::npos);
    // The statistics belong to the filter path, so a bypassed frame must not print them.
    EXPECT_EQ(printed.find("demosaic done"), std::string::npos);
    // Bypass returns all 16 bits, unlike strength 0, which loses the low four on the way through
    // 12 bits.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(run.out(x, y), *run.input->getPlane(0)->getPixel(x, y)) << x << "," << y;
}

TEST(Denoise2dStage, StrengthZeroRequantisesThroughTwelveBits) {
    struct Case {
        int depth;
        int32_t mask;  // what survives of a sample
    };
    // The mask clears the bits above twelve that the conversion drops, four at depth 16 and eight
    // at 20. Depths up to 12 are only shifted up and back, so they lose nothing.
    const Case cases[] = {{16, ~0xF}, {20, ~0xFF}, {8, ~0}, {12, ~0}, {10, ~0}};
    for (const Case& c : cases) {
        StageRun run(7, 5, c.depth);
        run.program(2, 0);
        run.fill(Picture::Noise, 11);
        run.run(3.0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(run.out(x, y), *run.input->getPlane(0)->getPixel(x, y) & c.mask) << c.depth << " (" << x << "," << y << ")";
    }
}

TEST(Denoise2dStage, FlatFramesComeBackUnchangedAtEveryWidthAndHeight) {
    // Every column gets both its blocks and every site is written, so a flat frame passes
    // unchanged also where the width is no multiple of 4 and where width or height is odd.
    struct Size {
        int width, height;
    };
    // A column that got only one of its blocks would come back darker: with a tap of 896 in place
    // of 1024, 1365 would drop to 5460 * 896 >> 12 = 1194 before the blend.
    const Size sizes[] = {{1, 1}, {4, 4}, {10, 4}, {13, 5}, {7, 3}, {6, 9}};
    for (const Size& s : sizes) {
        StageRun run(s.width, s.height, 12);
        run.program(1, 127);
        run.fill(Picture::Flat);
        run.run(2.0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                EXPECT_EQ(run.out(x, y), 1365) << s.width << "x" << s.height << " (" << x << "," << y << ")";
    }
}

// At a sigma of 1 (the derived sigma of sensorGain 1 to 2.1875) only blocks whose 16 luma
// cell differences sum to 47 or less are averaged: a picture with noise comes back as it
// was at any strength, while a gentle ramp is filtered (the reference says so of the
// strength, which therefore gets no warning of its own).
TEST(Denoise2dStage, AtSigmaOneOnlyNearlyEqualBlocksAreAveraged) {
    // At sigma 1, sigmaSqr is 2 and the factor 83911. A sum of 47 gives v = 47 >> 4 = 2, index 0
    // and weight 4095; a sum of 48 gives v = 3, index 83911 >> 10 = 81 and weight 0. When only the
    // block itself has weight, each site gets its own sample back.
    const struct {
        Picture picture;
        bool unchanged;
    } rows[] = {{Picture::Noise, true}, {Picture::GentleRamp, false}};
    for (const auto& row : rows) {
        StageRun run(16, 16, 12);
        run.program(0, 127);
        run.fill(row.picture, 5);
        run.run(1.0);
        int changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) changed += run.out(x, y) != *run.input->getPlane(0)->getPixel(x, y);
        // Only zero or not zero is checked, so the number of samples the ramp changes may vary.
        EXPECT_EQ(changed == 0, row.unchanged) << static_cast<int>(row.picture) << ": " << changed << " samples changed";
    }
}

TEST(Denoise2dStage, DecodesStrengthsFromTheProgrammedWords) {
    StageRun run(2, 2, 12);
    // The words are written directly because program would set the enable word to plain 0 or 1.
    // With all the other bits set, the test shows that only bit 0 enables the stage.
    storeRegister(*run.record, reg::ISP_DENOISE2D_CTRL, static_cast<int32_t>(0xFFFFFFFEu));  // bit 0 clear
    storeRegister(*run.record, reg::ISP_DENOISE2D_STRENGTH, 0x3FDA);                        // 127 << 7 | 90
    run.run();
    EXPECT_EQ(run.stage->config().enable, 0);
    // The strengths are decoded even though the stage is disabled.
    EXPECT_EQ(run.stage->config().strength, 90);
    EXPECT_EQ(run.stage->config().DENOISE2D_pregamma_strength, 127);
}

TEST(Denoise2dStage, RefusesFormatsItCannotFilter) {
    struct Case {
        int luma, chroma, format;
        const char* message;
    };
    // The first row pairs two depths that are each accepted alone, so only their inequality can be
    // refused. The last has a supported depth, which leaves the colour format as the reason.
    const Case cases[] = {{12, 10, P_COLOR_GRAY, "bitrange luma and chroma not equal"},
                          {14, 14, P_COLOR_GRAY, "bitrange of 14 not supported"},
                          {24, 24, P_COLOR_GRAY, "bitrange of 24 not supported"},
                          {12, 12, P_COLOR_RGB, "color format not supported. Support only grayscale rsp. bayer."}};
    for (const Case& c : cases) {
        StageRun run(4, 4, c.luma, c.chroma, c.format);
        run.program(0, 64);
        std::string fatal;
        testing::internal::CaptureStdout();
        // The stage is built here and not through StageRun::run, which starts a stdout capture of
        // its own, and GoogleTest allows only one at a time. No frame is processed, so the refusal
        // has to come by the end of init.
        fatal = vpp_test::fatalLine([&] {
            IspDenoise2D stage("2DNR", run.record.get());
            stage.connectOutput(&run.counter);
            ImageInfo info = run.input->getInfo();
            stage.init(info);
        });
        testing::internal::GetCapturedStdout();
        EXPECT_NE(fatal.find(c.message), std::string::npos) << fatal;
    }
}

}  // namespace
}  // namespace algmod
