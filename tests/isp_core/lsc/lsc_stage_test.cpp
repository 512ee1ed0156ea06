// Lens-shading stage "Lsc": unity grids, the disabled copy, colours in every phase, grids
// loaded through the data ports with the set selected by ISP_CTRL's copy, the gain limit,
// the log lines, the per-image section with its printed registers, and the FATAL texts.
#include "isp_core/lsc/src/default/lsc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "lsc_reference.h"
#include "vpp_core/parameters.h"

namespace algmod {
namespace {

using lsc::kGridPoints;

// Puts a value straight into the record. Tests that depend on what a write sets off, such as the
// table ports or the copy made by ISP_CTRL, go through writeRegister instead.
void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

// One stage run on one image. Registers, grids and samples have to be set before run(), which
// builds the stage from the record and processes the image at once; out() and gain() use the stage
// and are valid only afterwards.
struct LscRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspLsc4> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    // A negative chromaBits means the same depth as luma; the FATAL test passes a different one.
    LscRun(int width, int height, int bits = 20, int format = P_COLOR_GRAY, int chromaBits = -1) {
        input.reset(Image::create(ImageInfo::frame(width, height, format, bits, chromaBits < 0 ? bits : chromaBits)));
        input->ImageNumber = 1;
        input->fieldNumber = 0;
    }
    // Set 1 follows set 0 in the same array, 289 entries later: set 1, row 2, column 3 is entry
    // 289 + 34 + 3 = 326. The callback takes (row, column), the reverse of fill(), which takes (x,
    // y).
    void grid(int set, int colour, const std::function<int32_t(int, int)>& value) {
        for (int j = 0; j < kGridPoints; ++j)
            for (int i = 0; i < kGridPoints; ++i)
                record->lscTables[colour][set * kGridPoints * kGridPoints + j * kGridPoints + i] = value(j, i);
    }
    void allGrids(int32_t value) {
        for (int set = 0; set < 2; ++set)
            for (int c = 0; c < 4; ++c) grid(set, c, [&](int, int) { return value; });
    }
    // Eight sector sizes and gradients per direction (the stage mirrors them into 8-15).
    void sectors(const int32_t (&xSize)[8], const int32_t (&ySize)[8], const int32_t (&xGrad)[8], const int32_t (&yGrad)[8]) {
        // Each register holds two neighbouring sectors, the even one in the low half: sizes 8 and
        // 9 for sectors 0 and 1 become 0x00090008. The four registers of a kind lie 4 bytes apart.
        for (int k = 0; k < 4; ++k) {
            store(*record, reg::ISP_LSC_XSIZE_01 + 4u * k, static_cast<uint32_t>(xSize[2 * k + 1]) << 16 | static_cast<uint32_t>(xSize[2 * k]));
            store(*record, reg::ISP_LSC_YSIZE_01 + 4u * k, static_cast<uint32_t>(ySize[2 * k + 1]) << 16 | static_cast<uint32_t>(ySize[2 * k]));
            store(*record, reg::ISP_LSC_XGRAD_01 + 4u * k, static_cast<uint32_t>(xGrad[2 * k + 1]) << 16 | static_cast<uint32_t>(xGrad[2 * k]));
            store(*record, reg::ISP_LSC_YGRAD_01 + 4u * k, static_cast<uint32_t>(yGrad[2 * k + 1]) << 16 | static_cast<uint32_t>(yGrad[2 * k]));
        }
    }
    void uniformSectors(int32_t size, int32_t grad) {
        const int32_t s[8] = {size, size, size, size, size, size, size, size};
        const int32_t g[8] = {grad, grad, grad, grad, grad, grad, grad, grad};
        sectors(s, s, g, g);
    }
    void fill(const std::function<int32_t(int, int)>& sample) {
        ImageComponent& p = *input->getPlane(0);
        for (int y = 0; y < p.getHeight(); ++y)
            for (int x = 0; x < p.getWidth(); ++x) *p.getPixel(x, y) = sample(x, y);
    }
    int32_t in(int x, int y) const { return *input->getPlane(0)->getPixel(x, y); }
    int32_t out(int x, int y) const { return *stage->getOutputImage()->getPlane(0)->getPixel(x, y); }
    int32_t gain(int x, int y) const { return *stage->getGainImage()->getPlane(0)->getPixel(x, y); }
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<IspLsc4>("Lsc", record.get());
        // The level is set before init() so that it already governs the lines logged there, and
        // the counter is connected before process() so that it receives the image.
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        // init() works on a copy, which leaves the input's own description as it was.
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
};

TEST(LscStage, UnityGridsKeepTheSamplesAndGiveAUnityGainImage) {
    const struct {
        int width, height, bits;
    } cases[] = {{1, 1, 20}, {13, 9, 20}, {13, 9, 12}, {6, 4, 16}};
    for (const auto& c : cases) {
        LscRun run(c.width, c.height, c.bits);
        // Grid value 1024 is gain 1.0: times 4 it is 4096 with 12 fractional bits, and times 4
        // again 0x4000 in the gain image. Equal support points make every increment 0, so the
        // gradient of 4095 has no effect.
        run.allGrids(1024);
        run.uniformSectors(3, 4095);
        store(*run.record, reg::ISP_LSC_STATUS, 1);
        // Unsigned products wrap and are cut to the sample depth, which spreads the values over
        // the whole range; a loss in scaling to 20 bits and back would change some of them.
        run.fill([&](int x, int y) { return static_cast<int32_t>((x * 2654435761u + y * 40503u) & ((1u << c.bits) - 1)); });
        run.run();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(run.out(x, y), run.in(x, y)) << c.bits << " (" << x << "," << y << ")";
                ASSERT_EQ(run.gain(x, y), 0x4000) << c.bits << " (" << x << "," << y << ")";
            }
        const ImageInfo& gainInfo = run.stage->getGainImage()->getInfo();
        EXPECT_EQ(gainInfo.colorFormat, P_COLOR_GRAY);
        EXPECT_EQ(gainInfo.lumaBits, 16);
        EXPECT_EQ(gainInfo.width, c.width);
        EXPECT_EQ(gainInfo.height, c.height);
        // The output keeps the depth of the input, while the gain image has 16 bits for each depth
        // tried here.
        EXPECT_EQ(run.stage->getOutputInfo().lumaBits, c.bits);
        EXPECT_EQ(run.stage->getGainImage()->ImageNumber, 1);
        EXPECT_EQ(run.stage->getGainImage()->fieldNumber, 0);
        EXPECT_EQ(run.counter.getCount(), 1);
    }
}

TEST(LscStage, StatusBitZeroClearCopiesTheInput) {
    LscRun run(7, 5);
    // Grids of 3000 would multiply by about 2.9, so a correction applied by mistake cannot pass
    // for a copy.
    run.allGrids(3000);
    run.uniformSectors(2, 1000);
    // Value 2 selects table set 1 but leaves the enable bit clear. The gain image is still
    // written, as unity.
    store(*run.record, reg::ISP_LSC_STATUS, 2);
    store(*run.record, reg::ISP_LSC_CTRL, 1);  // the control word does not switch the stage
    run.fill([](int x, int y) { return 1000 * x + y; });
    run.run();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(run.out(x, y), run.in(x, y)) << x << "," << y;
            EXPECT_EQ(run.gain(x, y), 0x4000) << x << "," << y;
        }
}

TEST(LscStage, EachColourTakesItsOwnGridInEveryPhase) {
    // Flat grids: R 1.0, Gr 2.0, B 0.5, Gb 1.5 on samples of 1000.
    const int32_t grids[4] = {1024, 2048, 512, 1536};
    // Worked for Gr: 2048 x 4 = 8192, (1000 x 8192 + 2048) / 4096 = 2000, and the gain image holds
    // 8192 x 4 = 0x8000.
    const int32_t outputs[4] = {1000, 2000, 500, 1500};
    const int32_t gains[4] = {0x4000, 0x8000, 0x2000, 0x6000};
    const struct {
        uint32_t acq, hOffs, vOffs;
        int colourAtOrigin;  // table colour of sample (0, 0)
    } phases[] = {{0, 0, 0, lsc::kR}, {1, 0, 0, lsc::kGr}, {2, 0, 0, lsc::kGb}, {3, 0, 0, lsc::kB}, {0, 1, 0, lsc::kGr}, {0, 1, 1, lsc::kB}};
    for (const auto& phase : phases) {
        LscRun run(5, 4);
        // Filling set 0 is enough, since status 1 enables the stage with the selection bit clear.
        for (int c = 0; c < 4; ++c) run.grid(0, c, [&](int, int) { return grids[c]; });
        run.uniformSectors(2, 100);
        store(*run.record, reg::ISP_LSC_STATUS, 1);
        // The sensor's pattern sits from bit 3 up. An odd horizontal offset swaps the colours
        // within a row, an odd vertical one swaps the rows, so offsets 1, 1 turn R at the origin
        // into B.
        store(*run.record, reg::ISP_ACQ_PROP, phase.acq << 3);
        store(*run.record, reg::ISP_OUT_H_OFFS_SHD, phase.hOffs);
        store(*run.record, reg::ISP_OUT_V_OFFS_SHD, phase.vOffs);
        run.fill([](int, int) { return 1000; });
        run.run();
        // This check uses the colour from the table above. The loop below asks the stage for its
        // pattern, so a wrongly derived pattern would agree with itself there and is caught only
        // here.
        EXPECT_EQ(run.out(0, 0), outputs[phase.colourAtOrigin]) << phase.acq << "/" << phase.hOffs << "/" << phase.vOffs;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const int colour = lsc::bayerColour(run.stage->config().registers.isp_lsc_bayer_pattern, x, y);
                EXPECT_EQ(run.out(x, y), outputs[colour]) << x << "," << y;
                EXPECT_EQ(run.gain(x, y), gains[colour]) << x << "," << y;
            }
    }
}

// Loads one 17 x 17 grid set of a colour as the white-balance firmware does: two 12-bit
// entries per write, the 17th of each row alone.
void writeGridThroughPort(globalRegiVari& record, int colour, const std::function<int32_t(int, int)>& value) {
    // The ports of the four colours lie 4 bytes apart in table order: R, Gr, B, Gb.
    const uint32_t port = reg::ISP_LSC_R_TABLE_DATA + 4u * colour;
    for (int j = 0; j < kGridPoints; ++j) {
        // The first entry of a pair goes into the low 12 bits: 1024 and 1024 are written as
        // 0x400400. A row takes eight such writes and one single write.
        for (int i = 0; i < 16; i += 2)
            writeRegister(&record, port, (value(j, i) & 0xFFF) | (value(j, i + 1) & 0xFFF) << 12);
        writeRegister(&record, port, value(j, 16) & 0xFFF);
    }
}

TEST(LscStage, FrameWithGridsFromThePortsMatchesTheDirectForm) {
    const int width = 37, height = 29;
    LscRun run(width, height, 12);
    // Set 0 is unity for each colour, so reading the wrong set would show as missing correction.
    // Set 1 peaks at no more than 900 + 128 x 12 + 22 = 2458 and fits the 12-bit entries.
    auto set0 = [](int c) { return [c](int, int) { return 1024 + 0 * c; }; };
    auto set1 = [](int c) {
        return [c](int j, int i) { return 900 + ((i - 8) * (i - 8) + (j - 8) * (j - 8)) * (9 + c) + ((i * 7 + j) % 3) * 11; };
    };
    for (int c = 0; c < 4; ++c) {
        // The table address is set once per colour; the second grid relies on the position the
        // first one left behind.
        writeRegister(run.record.get(), reg::ISP_LSC_R_TABLE_ADDR + 4u * c, 0);
        writeGridThroughPort(*run.record, c, set0(c));
        writeGridThroughPort(*run.record, c, set1(c));  // continues at entry 289: set 1
    }
    // Mirrored, the widths add up to 38 and cover all 37 columns, but the heights add up to 26 for
    // 29 rows. Sector 15 is 1 row high, so rows 26 to 28 each start it again.
    const int32_t xSize[8] = {2, 3, 2, 2, 3, 2, 2, 3}, ySize[8] = {1, 2, 2, 1, 2, 2, 1, 2};
    const int32_t xGrad[8] = {4095, 2000, 4095, 4000, 3000, 4095, 100, 2500}, yGrad[8] = {4095, 3000, 2500, 4095, 100, 0, 4095, 4095};
    run.sectors(xSize, ySize, xGrad, yGrad);
    // Enable and selection come first, because the write to ISP_CTRL copies both into the status
    // word: 1 << 1 | 1 = 3.
    writeRegister(run.record.get(), reg::ISP_LSC_CTRL, 1);
    writeRegister(run.record.get(), reg::ISP_LSC_TABLE_SEL, 1);
    writeRegister(run.record.get(), reg::ISP_CTRL, 0x200);  // status := selection << 1 | enable
    ASSERT_EQ(registerValue(*run.record, reg::ISP_LSC_STATUS), 3);
    store(*run.record, reg::ISP_ACQ_PROP, 1u << 3);
    run.fill([](int x, int y) { return (x * 113 + y * 71) % 4096; });
    run.run();

    // The reference grids and sectors, written out from the values above.
    int32_t grids[4][kGridPoints][kGridPoints];
    // Filled from the formula and not from the record, so an error in packing or addressing at the
    // ports shows as a mismatch too.
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < kGridPoints; ++j)
            for (int i = 0; i < kGridPoints; ++i) grids[c][j][i] = set1(c)(j, i);
    lsc::Sectors sectors{};
    for (int s = 0; s < 8; ++s) {
        sectors.xSize[s] = sectors.xSize[15 - s] = xSize[s];
        sectors.ySize[s] = sectors.ySize[15 - s] = ySize[s];
        sectors.xGrad[s] = sectors.xGrad[15 - s] = xGrad[s];
        sectors.yGrad[s] = sectors.yGrad[15 - s] = yGrad[s];
    }
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int64_t g = lsc_test::referenceGain(grids, sectors, 1, x, y);
            // The reference has no limit of its own; the stage's test of bit 14 is repeated here
            // before the gain is used.
            if (g & 0x4000) g = 0x3FFF;
            // The 12-bit sample is raised to 20 bits, multiplied, limited and cut back. Sample
            // 1000 with gain 6000: (256000 x 6000 + 2048) / 4096 = 375000, and 375000 >> 8 = 1464.
            const int64_t corrected = std::min<int64_t>((int64_t{run.in(x, y)} * 256 * g + 2048) / 4096, 0xFFFFF);
            const int32_t expectedOut = static_cast<int32_t>(corrected >> 8);
            // The mask clears the low six bits, so the gain image moves in steps of 16 gain units:
            // gain 4111 gives 16444 = 0x403C, stored as 0x4000.
            const int32_t expectedGain = static_cast<int32_t>((g * 4) & 0xFFC0);
            if ((run.out(x, y) != expectedOut || run.gain(x, y) != expectedGain) && mismatches++ < 5)
                ADD_FAILURE() << "(" << x << "," << y << ") out " << run.out(x, y) << " != " << expectedOut << ", gain "
                              << run.gain(x, y) << " != " << expectedGain;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(LscStage, OnlyBitFourteenOfTheGainIsLimited) {
    // Row 0 of every grid: 1024 then 4095; sector 0 is 20 samples wide with gradient 4095, so
    // the gain grows by 1535.125 per sample past the next support point.
    LscRun run(20, 1);
    for (int c = 0; c < 4; ++c) run.grid(0, c, [](int, int i) { return i == 0 ? 1024 : 4095; });
    // A gradient that fits 20 samples would be 1638. With 4095 the gain has climbed to the next
    // support point after about 8 samples and runs on past it up to column 19.
    const int32_t wide[8] = {20, 20, 20, 20, 20, 20, 20, 20}, grad[8] = {4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095};
    run.sectors(wide, wide, grad, grad);
    store(*run.record, reg::ISP_LSC_STATUS, 1);
    run.fill([](int x, int) { return x == 0 ? 0xFFFFF : 100; });
    run.run();
    EXPECT_EQ(run.gain(0, 0), 0x4000);
    EXPECT_EQ(run.out(0, 0), 0xFFFFF);
    EXPECT_EQ(run.gain(8, 0), (16377 * 4) & 0xFFC0);  // 4096 + 8 x 1535.125: bit 14 still clear
    EXPECT_EQ(run.gain(9, 0), 0xFFC0);                 // 17912 has bit 14: limited to 0x3FFF
    EXPECT_EQ(run.out(9, 0), (100 * 0x3FFF + 2048) / 4096);
    // Four times 33263 is 0x207BC; the mask drops the bit above the 16-bit range together with the
    // low six, leaving 0x780 = 1920.
    EXPECT_EQ(run.gain(19, 0), 1920);  // 33263 = 0x81EF: bit 14 clear, taken as it is
    EXPECT_EQ(run.out(19, 0), 812);    // (100 x 33263 + 2048) / 4096
}

TEST(LscStage, ProductIsTruncatedTowardZeroAndLimitedAboveOnly) {
    LscRun run(4, 1);
    run.allGrids(2048);
    run.uniformSectors(8, 0);
    store(*run.record, reg::ISP_LSC_STATUS, 1);
    // The two middle samples lie on either side of the limit once doubled. Sample 3 shows the
    // rounding term: (3 x 8192 + 2048) / 4096 = 6.5, cut to 6.
    const int32_t samples[4] = {-100, 0x80000, 0x7FFFF, 3};
    run.fill([&](int x, int) { return samples[x]; });
    run.run();
    EXPECT_EQ(run.out(0, 0), -199);     // (-819200 + 2048) / 4096 = -199.5: no lower limit
    EXPECT_EQ(run.out(1, 0), 0xFFFFF);  // 2 x 0x80000 limited to 20 bits
    EXPECT_EQ(run.out(2, 0), 0xFFFFE);
    EXPECT_EQ(run.out(3, 0), 6);

    LscRun half(2, 1);
    half.allGrids(1023);  // just under 1.0: (v x 4092 + 2048) / 4096
    half.uniformSectors(8, 0);
    store(*half.record, reg::ISP_LSC_STATUS, 1);
    half.fill([](int x, int) { return x == 0 ? -100 : 100; });
    half.run();
    EXPECT_EQ(half.out(0, 0), -99);  // -407152 / 4096 = -99.4: toward zero
    EXPECT_EQ(half.out(1, 0), 100);  // 411248 / 4096 = 100.4
}

TEST(LscStage, LogLinesAtInfoLevel) {
    LscRun run(2, 3);
    run.allGrids(1024);
    // Heights 2 and 5 put the first boundary at row 2 and the next at 2 + 5 = 7, the two numbers
    // the sector lines print.
    const int32_t size[8] = {2, 5, 1, 1, 1, 1, 1, 1}, grad[8] = {};
    run.sectors(size, size, grad, grad);
    store(*run.record, reg::ISP_LSC_STATUS, 1);
    // Capturing starts after the set-up, so the text holds just what the run prints.
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string h = vpp_test::header("Lsc", "INFO");
    const std::string sect = "                                            sectYidx= ";
    // The whole text is compared, so order, padding and number of lines count. Each of the three
    // rows logs once, not per sample, and row 2 reports its new sector in place of a new line.
    const std::string expected =
        h + "===> IspLsc4::initMain finished\n" + h + "input wxh  = 2 x 3\n" + h + "output wxh = 2 x 3\n" + h +
        "gain image wxh = 2 x 3\n" + h + "===> IspLsc4::calculateLscCorrectionFactor(0, 0): new image.\n" + h + sect +
        "0, y_sect_nxt= 2\n" + h + "===> IspLsc4::calculateLscCorrectionFactor(0, 1): new line.\n" + h + sect +
        "0, y_sect_nxt= 2\n" + h + "===> IspLsc4::calculateLscCorrectionFactor(0, 2: new Y sector.\n" + h + sect +
        "1, y_sect_nxt= 7\n" + h + "===> IspLsc4::calculateLscCorrectedComponent finished.\n" + h +
        "===> IspLsc4::procMain finished\n";
    EXPECT_EQ(printed, expected);
}

TEST(LscStage, SilentAtMessageLevel) {
    LscRun run(3, 3);
    // With the enable bit set the correction itself runs, so its lines are covered by the silence
    // too.
    store(*run.record, reg::ISP_LSC_STATUS, 1);
    testing::internal::CaptureStdout();
    run.run(LOG_MESSAGE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LscStage, PerImageSectionReplacesRegistersAndGridsAndPrintsThem) {
    // The parameters are shared by the whole process: they are emptied first, and again after the
    // run so that no later test finds this section.
    Parameters::clear();
    Parameters::addSection("LSC_2");
    Parameters::setValue("isp_lsc_status", "1");
    Parameters::setValue("isp_lsc_xsize_01", std::to_string(0x00090008));
    // 289 entries fill one grid, set 0 of R; set 1 keeps the record's 1024, as the printed table
    // below confirms.
    for (int k = 0; k < 289; ++k) Parameters::setValue("TD_R_lscparam_" + std::to_string(k), "2048");
    LscRun run(2, 1);
    run.allGrids(1024);
    // The section has no entry for this register, so the printed 0x5 shows that values it leaves
    // out still come from the record.
    store(*run.record, reg::ISP_LSC_CTRL, 0x5);
    store(*run.record, reg::ISP_ACQ_PROP, 2u << 3);  // G B / R G: sample (0, 0) is Gb
    run.fill([](int, int) { return 1000; });
    // Image number 2 picks section LSC_2; LscRun starts with number 1.
    run.input->ImageNumber = 2;
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    Parameters::clear();
    // The single row holds Gb and B, so the samples show that these grids were left alone; the
    // change to R is visible only in the printed table.
    EXPECT_EQ(run.out(0, 0), 1000);  // Gb keeps 1.0
    EXPECT_EQ(run.out(1, 0), 1000);  // B as well; only R took 2.0
    const std::string h = vpp_test::header("Lsc", "INFO");
    // Each text is searched for on its own, so their order is not checked. In lscXSize the 8 and 9
    // of the section return mirrored as 9 and 8 at the end.
    for (const std::string& line :
         {h + "m_moduleName = LSC_<n>\n", h + "m_isp_lsc_ctrl          = 0x5\n", h + "m_isp_lsc_gb_table_data = 0x0\n",
          h + "m_isp_lsc_xsize_01  = 0x90008\n", h + "m_isp_lsc_ysize_67  = 0x0\n", h + "m_isp_lsc_table_sel = 0x0\n",
          h + "m_isp_lsc_status    = 0x1\n", h + "m_isp_lsc_bayer_pattern = 0x2\n", h + "m_lscParamInitGb     = 0\n",
          h + "lscXSize[] =\n[\t8\t9\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t9\t8]\n",
          h + "m_moduleName = SysCtrl_<n>\n" + h + "m_bayerPattern      = 0x2\n"}) {
        EXPECT_NE(printed.find(line), std::string::npos) << line;
    }
    // The R grids on standard output: set 0 rows of 2048, then set 1 rows of 1024, a blank line.
    std::string rows;
    for (int j = 0; j < 17; ++j) {
        for (int i = 0; i < 17; ++i) rows += "\t2048";
        rows += "\n";
    }
    for (int j = 0; j < 17; ++j) {
        for (int i = 0; i < 17; ++i) rows += "\t1024";
        rows += "\n";
    }
    // Joining both headings with the rows in one string also proves that nothing else is printed
    // between the R table and the Gr heading.
    EXPECT_NE(printed.find(h + "[LscTableData<n>R]\n" + rows + "\n" + h + "[LscTableData<n>Gr]\n"), std::string::npos);
}

TEST(LscStage, FatalTexts) {
    {
        // Grey is an accepted format, so the differing depths of 12 and 10 are the one thing to
        // object to.
        LscRun run(2, 2, 12, P_COLOR_GRAY, 10);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bitrange luma and chroma not equal"), std::string::npos);
    }
    {
        // Here the depths agree and the format alone is unsupported.
        LscRun run(2, 2, 12, P_COLOR_RGB);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("color format not supported. Support only grayscale rsp. bayer."),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace algmod
