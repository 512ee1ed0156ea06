// Companding stage "Compand": control bits, black level per Bayer position and phase, curves
// loaded through the data ports, output depth, and a whole frame against a naive reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/compand/src/default/compand.h"

namespace algmod {
namespace {

void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

// Holds what one frame needs. The order is fill, then registers and curves, then run, and only
// then out or the stage's own accessors, since the stage does not exist before run.
struct CompandRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Compand> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    CompandRun(int width, int height, int bits = 20) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, bits)));
        input->ImageNumber = 1;
    }
    void fill(const std::function<int32_t(int, int)>& sample) {
        ImageComponent& p = *input->getPlane(0);
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x) *p.getPixel(x, y) = sample(x, y);
    }
    int32_t in(int x, int y) const { return *input->getPlane(0)->getPixel(x, y); }
    // Valid only after run, which creates the stage.
    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
    void run() {
        // Built here and not in the constructor, so a test can program the record first.
        stage = std::make_unique<Isp64Compand>("Compand", record.get());
        stage->getLogger().setLevel(LOG_MESSAGE);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    // Loads one curve as the driver does: step codes, then the address and data ports.
    void loadCurve(bool expand, const std::vector<int32_t>& codes, const std::vector<int32_t>& x,
                   const std::vector<int32_t>& y) {
        // Both curves have the same register layout and differ only in their addresses, so one
        // loop serves both.
        const uint32_t codeBase = expand ? reg::ISP_COMPAND_EXPAND_PX_0 : reg::ISP_COMPAND_COMPRESS_PX_0;
        for (int w = 0; w < compand::kCodeWords; ++w) {
            uint32_t word = 0;
            // Six five-bit codes per word. The second condition ends the last word after codes 60
            // to 63, so the vector is not read past its 64 entries.
            for (int j = 0; j < 6 && 6 * w + j < 64; ++j) word |= static_cast<uint32_t>(codes[6 * w + j]) << (5 * j);
            writeRegister(record.get(), codeBase + 4u * w, static_cast<int32_t>(word));
        }
        // The address port is set to 0 before each run of data writes. x[0] is never sent: the
        // first x value written is x[1], while y starts with y[0], matching the kernel, where the
        // left edge of segment 0 is 0.
        writeRegister(record.get(), expand ? reg::ISP_COMPAND_EXPAND_X_ADDR : reg::ISP_COMPAND_COMPRESS_X_ADDR, 0);
        for (int k = 1; k <= 64; ++k)
            writeRegister(record.get(), expand ? reg::ISP_COMPAND_EXPAND_X_DATA : reg::ISP_COMPAND_COMPRESS_X_DATA, x[k]);
        writeRegister(record.get(), expand ? reg::ISP_COMPAND_EXPAND_Y_ADDR : reg::ISP_COMPAND_COMPRESS_Y_ADDR, 0);
        for (int k = 0; k < 64; ++k)
            writeRegister(record.get(), expand ? reg::ISP_COMPAND_EXPAND_Y_DATA : reg::ISP_COMPAND_COMPRESS_Y_DATA, y[k]);
    }
};

// The sizes include a single sample and odd dimensions, where the 2x2 cell is incomplete. The mask
// keeps the pattern within 20 bits.
TEST(CompandStage, AllControlBitsClearPassesTwentyBitSamplesThrough) {
    for (const auto& size : {std::pair<int, int>{1, 1}, {5, 3}, {8, 2}}) {
        CompandRun run(size.first, size.second);
        run.fill([](int x, int y) { return (x * 104729 + y * 7919) & 0xFFFFF; });
        run.run();
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x) ASSERT_EQ(run.out(x, y), run.in(x, y)) << x << "," << y;
        // The successor must be served exactly once for each frame.
        EXPECT_EQ(run.counter.getCount(), 1);
        EXPECT_EQ(run.stage->getOutputImage()->ImageNumber, 1);
    }
}

TEST(CompandStage, BlackLevelOfEachPositionInEveryOffsetPhase) {
    // Levels A..D = 16..19; phase from the parities of the active output offsets only.
    const struct {
        uint32_t hOffs, vOffs;
        int32_t lost[2][2];  // [row][column] of the top-left 2x2 cell
    } cases[] = {
        {0, 0, {{16, 17}, {18, 19}}},
        {1, 0, {{17, 16}, {19, 18}}},
        {0, 1, {{18, 19}, {16, 17}}},
        {3, 5, {{19, 18}, {17, 16}}},
    };
    for (const auto& c : cases) {
        // An odd width and height end in half a cell, so the last column and row are checked as
        // well.
        CompandRun run(5, 3);
        run.fill([](int, int) { return 1000; });
        // Only bit 3 is set: black level without either curve.
        store(*run.record, reg::ISP_COMPAND_CTRL, 8);
        // The four level registers lie four bytes apart, A to D, and get 16 to 19. Every position
        // therefore loses a different amount, and a swapped one shows up.
        for (int k = 0; k < 4; ++k) store(*run.record, reg::ISP_COMPAND_BLS_A + 4u * k, 16u + k);
        store(*run.record, reg::ISP_OUT_H_OFFS_SHD, c.hOffs);
        store(*run.record, reg::ISP_OUT_V_OFFS_SHD, c.vOffs);
        store(*run.record, reg::ISP_ACQ_PROP, 3u << 3);  // the sensor pattern takes no part
        run.run();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(run.out(x, y), 1000 - c.lost[y & 1][x & 1]) << c.hOffs << "/" << c.vOffs << " (" << x << "," << y << ")";
    }
}

TEST(CompandStage, BlackLevelResultIsLimitedToTwentyBits) {
    CompandRun run(4, 1);
    // In a single row with even offsets, columns 0 and 2 take level A (16), columns 1 and 3 level
    // B (-16). Subtracting the negative level raises the sample.
    const int32_t samples[4] = {10, 0xFFFF8, 0xFFFF0, -40};
    run.fill([&](int x, int) { return samples[x]; });
    store(*run.record, reg::ISP_COMPAND_CTRL, 8);
    store(*run.record, reg::ISP_COMPAND_BLS_A, 16);
    store(*run.record, reg::ISP_COMPAND_BLS_A + 4, (1u << 21) - 16);  // -16
    run.run();
    EXPECT_EQ(run.out(0, 0), 0);        // 10 - 16 below zero
    EXPECT_EQ(run.out(1, 0), 0xFFFFF);  // 0xFFFF8 + 16 above 20 bits
    EXPECT_EQ(run.out(2, 0), 0xFFFE0);  // 0xFFFF0 - 16
    EXPECT_EQ(run.out(3, 0), 0);        // -40 + 16, an unexpanded negative input
}

// 0x18 is 16 + 8; without bit 4 it leaves 8, so only the black level is active and 500 - 100 gives
// 400.
TEST(CompandStage, ControlAboveFifteenKeepsItsLowFourBits) {
    CompandRun run(2, 1);
    run.fill([](int, int) { return 500; });
    store(*run.record, reg::ISP_COMPAND_CTRL, 0x18);  // bit 3 only
    store(*run.record, reg::ISP_COMPAND_BLS_A, 100);
    run.run();
    EXPECT_EQ(run.stage->config().control, 8);
    EXPECT_EQ(run.stage->config().expandEnable, 0);
    EXPECT_EQ(run.stage->config().compressEnable, 0);
    EXPECT_EQ(run.stage->config().blackLevelEnable, 1);
    EXPECT_EQ(run.out(0, 0), 400);
}

TEST(CompandStage, ExpandCurveLoadedThroughTheDataPorts) {
    // x has 65 entries and its entry 0 stays unused, while y[k - 1] belongs to x[k]. Every segment
    // is 2^12 = 4096 wide and rises by 1024.
    std::vector<int32_t> codes(64, 12), x(65), y(64);
    for (int k = 1; k <= 64; ++k) {
        x[k] = 4096 * k;
        y[k - 1] = 1024 * k;
    }
    CompandRun run(4, 1);
    // One sample each for the origin, the middle of segment 1, the range beyond the last
    // breakpoint and the rounding up of 1023.75.
    const int32_t samples[4] = {0, 6144, 0xFFFFF, 4095};
    run.fill([&](int q, int) { return samples[q]; });
    run.loadCurve(true, codes, x, y);
    store(*run.record, reg::ISP_COMPAND_CTRL, 1);
    run.run();
    const int32_t expected[4] = {0, 1536, 262144, 1024};
    for (int q = 0; q < 4; ++q) EXPECT_EQ(run.out(q, 0), expected[q]) << q;
}

// Going from 20 to 12 bits shifts by 8 and cuts off instead of rounding: the sample at (1, 0) is
// 1044476, or 4079.98 * 256, and becomes 4079.
TEST(CompandStage, WithoutCompressTheSamplesAreShiftedToTheStageDepth) {
    CompandRun run(3, 2);
    run.fill([](int x, int y) { return 0xFFFFF - 4099 * (x + 3 * y); });
    // The depth is a field of the record and not a register, and it must be set before run creates
    // the stage.
    run.record->compandBits = 12;
    run.run();
    EXPECT_EQ(run.stage->getOutputInfo().lumaBits, 12);
    EXPECT_EQ(run.stage->getOutputInfo().chromaBits, 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(run.out(x, y), run.in(x, y) >> 8) << x << "," << y;
}

// A depth of 0 has to end in a fatal message that names the value, not in an output picture.
TEST(CompandStage, UnusableStageDepthIsFatal) {
    CompandRun run(2, 2);
    run.record->compandBits = 0;
    EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bitrange of 0 not supported"), std::string::npos);
}

// ---------------------------------------------------------------- naive reference

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// y0 + (y1 - y0)(v - x[i]) / 2^c rounded half up, in exact integer arithmetic.
int64_t referenceCurve(const std::vector<int32_t>& codes, const std::vector<int32_t>& x, const std::vector<int32_t>& y,
                       int64_t v, int bits) {
    const int64_t top = (int64_t{1} << bits) - 1;
    // A plain linear search for the segment with x[i] <= v < x[i + 1], using the breakpoints as
    // limited to 20 bits. It stops at 63, so larger samples stay in the last segment.
    int i = 0;
    while (i < 63 && v >= std::min(x[i + 1], 0xFFFFF)) ++i;
    // A segment starts where the previous one ended, the first at 0. Both ends are limited to the
    // output depth before the interpolation, which changes the slope where a table value exceeds
    // it.
    const int64_t y0 = i == 0 ? 0 : std::min<int64_t>(y[i - 1], top);
    const int64_t y1 = std::min<int64_t>(y[i], top);
    if (codes[i] == 0) return y0;
    const int64_t scale = int64_t{1} << codes[i];
    const int64_t start = i == 0 ? 0 : std::min(x[i], 0xFFFFF);
    // Everything is multiplied by 2 * scale so that the added half is a whole number. For y0 =
    // 1024, y1 = 2048, v = 6144, start 4096 and scale 4096: (8388608 + 8388608 / 2 + 4096) / 8192
    // = 1536.5, floored to 1536.
    const int64_t value = floorDiv(2 * y0 * scale + 2 * (y1 - y0) * (v - start) + scale, 2 * scale);
    return std::clamp<int64_t>(value, 0, top);
}

TEST(CompandStage, ExpandBlackLevelAndCompressMatchTheReferenceOnAFrame) {
    // Expand: codes 10..14, rising y that passes 20 bits near the top (limited there).
    // Compress: codes 12..14 to 12 bits. Black levels of both signs, phase 3.
    std::vector<int32_t> eCodes(64), eX(65, 0), eY(64), cCodes(64), cX(65, 0), cY(64);
    // Each breakpoint lies 2^code beyond the previous one, so code and segment width agree. The
    // last expand value is 64 * 64 * 256 = 1048576, one above 20 bits. The bump at k = 40 gives
    // 3523 and is followed by 2687, so segment 41 falls.
    for (int k = 0; k < 64; ++k) {
        eCodes[k] = 10 + k % 5;
        eX[k + 1] = std::min(eX[k] + (1 << eCodes[k]), 0xFFFFF);
        eY[k] = (k + 1) * (k + 1) * 256;
        cCodes[k] = 12 + k % 3;
        cX[k + 1] = std::min(cX[k] + (1 << cCodes[k]), 0xFFFFF);
        cY[k] = 64 * (k + 1) - 1 + (k == 40 ? 900 : 0);  // one step down after segment 40
    }
    // Changed only after eX was computed, so the segment keeps its width from 34816 to 38912. The
    // sample 8 * 4481 = 35848 lies in it and must yield the segment's start value, 49 * 256 =
    // 12544.
    eCodes[7] = 0;  // a flat segment
    const int32_t levels[4] = {100, -50, 3000, 0};
    const int width = 17, height = 6;
    CompandRun run(width, height);
    // Samples rise evenly from 0 to 101 * 4481 = 452581. The last 13 lie beyond the final expand
    // breakpoint, 396288, and so test the continuation and the limit.
    run.fill([&](int q, int r) { return (q + r * width) * 4481; });
    run.loadCurve(true, eCodes, eX, eY);
    run.loadCurve(false, cCodes, cX, cY);
    // The mask turns a negative level into its 21-bit field: -50 is stored as 0x1FFFCE.
    for (int k = 0; k < 4; ++k) store(*run.record, reg::ISP_COMPAND_BLS_A + 4u * k, static_cast<uint32_t>(levels[k]) & 0x1FFFFF);
    // Bits 0, 1 and 3: expand, compress and black level together.
    store(*run.record, reg::ISP_COMPAND_CTRL, 0xB);
    // Both offsets odd, which is phase 3.
    store(*run.record, reg::ISP_OUT_H_OFFS_SHD, 1);
    store(*run.record, reg::ISP_OUT_V_OFFS_SHD, 1);
    run.record->compandBits = 12;
    run.run();
    int mismatches = 0;
    for (int r = 0; r < height; ++r)
        for (int q = 0; q < width; ++q) {
            int64_t v = referenceCurve(eCodes, eX, eY, run.in(q, r), 20);
            // Phase 3 flips both parities: (0, 0) takes level D, 0, and (1, 0) takes level C,
            // 3000.
            const int level = levels[((1 - (r & 1)) << 1) | (1 - (q & 1))];
            // The order matters: expand, subtract, limit to 20 bits, then compress. Without the
            // limit a negative difference would enter the compress curve.
            v = std::clamp<int64_t>(v - level, 0, 0xFFFFF);
            v = referenceCurve(cCodes, cX, cY, v, 12);
            // Every mismatch is counted but only the first five are printed, so a broken kernel
            // does not flood the log.
            if (run.out(q, r) != v && mismatches++ < 5)
                ADD_FAILURE() << "(" << q << "," << r << ") in " << run.in(q, r) << ": " << run.out(q, r) << " != " << v;
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace algmod
