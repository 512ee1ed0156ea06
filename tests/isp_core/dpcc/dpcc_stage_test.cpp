// Defect-pixel cluster correction stage (Dpcc): line images, corrections at the four Bayer
// phases, borders, clusters, the bad-pixel table, grayscale mode, the gain image, the log lines
// and the FATAL checks.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "dpcc_test_support.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "vpp_core/parameters.h"

namespace algmod {
namespace {

// 8-bit level 0x80 everywhere; the 12-bit low nibble varies per pixel so that a replacement's
// source shows; bits 0-3 are noise the line images drop.
int32_t flatSample(int x, int y) { return 0x8000 | (((x + 3 * y) % 16) << 4) | 9; }
int32_t hotSample(int x, int y) { return 0xF000 | (((x + 3 * y) % 16) << 4) | 9; }
int32_t twelveBits(int32_t sample) { return sample & 0xFFF0; }  // as a line image holds it

struct DpccRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDpcc> stage;
    std::unique_ptr<Image> input;
    std::unique_ptr<Image> gain;
    CountingModule counter{"counter"};

    DpccRun(int width, int height, uint32_t mode = 5, int pattern = 0) {
        dpcc_test::programDriverValues(*record, mode);
        storeRegister(*record, reg::ISP_ACQ_PROP, pattern << 3);
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, flatSample(x, y));
        input->ImageNumber = 1;
    }
    void set(int x, int y, int32_t v) { *input->getPlane(0)->getPixel(x, y) = v; }
    int32_t in(int x, int y) const { return *input->getPlane(0)->getPixel(x, y); }
    int32_t line(int i, int x, int y) const { return *stage->getLineImage(i)->getPlane(0)->getPixel(x, y); }
    void run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<IspDpcc>("Dpcc", record.get());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        if (gain != nullptr) stage->setGainInputImage(gain.get());
        stage->process(input.get());
    }
    // Line image 2 against the input with the low bits dropped, apart from `changed` pixels
    // that must hold the given 16-bit value; reports the first difference.
    void expectLineImage2(const std::vector<std::array<int32_t, 3>>& changed, const std::string& what) const {
        const int w = input->getInfo().width, h = input->getInfo().height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int32_t expected = twelveBits(in(x, y));
                for (const auto& c : changed)
                    if (c[0] == x && c[1] == y) expected = c[2];
                ASSERT_EQ(line(2, x, y), expected) << what << ": line image 2 at (" << x << "," << y << ")";
                ASSERT_EQ(line(4, x, y + 2), expected) << what << ": line image 4 at (" << x << "," << y + 2 << ")";
            }
    }
};

// ---------------------------------------------------------------- line images

TEST(DpccStage, LineImagesOfASixRowFrame) {
    // Processing off; every input row holds its row number in the high bits.
    DpccRun run(3, 6, /*mode=*/4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) run.set(x, y, ((y + 1) << 12) | (x << 4) | 0xF);
    run.run();
    // Input row held by rows 0 .. 7 of each line image, by hand from the delay rules.
    const int rows[5][8] = {
        {2, 3, 4, 5, 4, 5, 4, 5},
        {1, 2, 3, 4, 5, 4, 5, 4},
        {0, 1, 2, 3, 4, 5, 4, 5},
        {1, 0, 1, 2, 3, 4, 5, 4},
        {0, 1, 0, 1, 2, 3, 4, 5},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(run.stage->getLineImage(i)->getInfo().height, 8);
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(run.line(i, x, r), ((rows[i][r] + 1) << 12) | (x << 4)) << "line " << i << " row " << r;
    }
    EXPECT_EQ(run.counter.getCount(), 1);
    EXPECT_EQ(run.stage->getOutputImage()->getInfo().height, 8) << "the carrier is two rows taller";
}

// The line images are filled row by row on the thread team: any team gives the same five
// images, with the correction on and off.
TEST(DpccStage, LineImagesAreTheSameForAnyNumberOfThreads) {
    const size_t savedLimit = parallelWorkLimit();
    const int savedThreads = omp_get_max_threads();
    parallelWorkLimit() = 0;  // this small frame on the team too
    for (const uint32_t mode : {4u, 5u}) {
        std::vector<std::vector<int32_t>> first;
        for (const int threads : {1, 3, 8}) {
            omp_set_num_threads(threads);
            DpccRun run(37, 29, mode);
            uint32_t r = 12345;
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 37; ++x) {
                    r = r * 1103515245u + 12345u;
                    run.set(x, y, (r >> 8) % 11 == 0 ? hotSample(x, y) : flatSample(x, y));
                }
            run.run();
            std::vector<std::vector<int32_t>> images;
            for (int i = 0; i < 5; ++i) {
                std::vector<int32_t> samples;
                const ImageComponent& plane = *run.stage->getLineImage(i)->getPlane(0);
                for (int y = 0; y < plane.getHeight(); ++y)
                    for (int x = 0; x < plane.getWidth(); ++x) samples.push_back(*plane.getPixel(x, y));
                images.push_back(samples);
            }
            if (first.empty())
                first = images;
            else
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(images[static_cast<size_t>(i)], first[static_cast<size_t>(i)])
                        << "mode " << mode << ", " << threads << " threads, line image " << i;
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

TEST(DpccStage, RowTwoBelowAFrameRowHoldsTheFiveRowWindow) {
    DpccRun run(4, 9, /*mode=*/4);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 4; ++x) run.set(x, y, ((y + 1) << 12) | 0x807);
    run.run();
    for (int y = 0; y <= 9 - 5; ++y)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(run.line(i, 1, y + 2), ((y + 4 - i + 1) << 12) | 0x800) << i << " " << y;
    for (int y = 0; y < 9; ++y) EXPECT_EQ(run.line(4, 2, y + 2), ((y + 1) << 12) | 0x800) << y;
}

TEST(DpccStage, TinyFramesRepeatTheirRowsInsteadOfReadingPastThem) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{2, 2}, Case{5, 3}}) {
        DpccRun run(c.width, c.height);
        run.run();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(run.line(4, x, y + 2), twelveBits(run.in(x, y)))
                    << c.width << "x" << c.height << " at " << x << "," << y;
        // Line image 0 starts two rows ahead; a frame of fewer rows repeats a row of the same parity.
        const int firstRow = c.height > 2 ? 2 : 0;
        EXPECT_EQ(run.line(0, 0, 0), twelveBits(run.in(0, firstRow))) << c.width << "x" << c.height;
    }
}

// ---------------------------------------------------------------- corrections

TEST(DpccStage, HotPixelIsReplacedAtEveryPhase) {
    // With the driver's values a hot green pixel takes the 12-bit value at (+1, -1), a hot red or
    // blue one the value at (-2, 0) (the median of its axial neighbours and itself).
    for (int pattern = 0; pattern < 4; ++pattern)
        for (int site = 0; site < 4; ++site) {
            const int x = 4 + (site & 1), y = 4 + (site >> 1);
            const int position = pattern ^ ((y & 1) << 1 | (x & 1));
            const bool green = position == 1 || position == 2;
            DpccRun run(10, 10, 5, pattern);
            run.set(x, y, hotSample(x, y));
            run.run();
            const int32_t expected = green ? twelveBits(flatSample(x + 1, y - 1)) : twelveBits(flatSample(x - 2, y));
            run.expectLineImage2({{x, y, expected}}, "pattern " + std::to_string(pattern) + " site " +
                                                         std::to_string(site));
        }
}

TEST(DpccStage, AFlatFrameIsLeftAsItIs) {
    DpccRun run(7, 5);
    run.run();
    run.expectLineImage2({}, "flat");
}

TEST(DpccStage, HotPixelsAtTheBorderSeeThemselvesInTheMirroredWindow) {
    // Pattern 0. At (0, 0) the window's missing columns and rows repeat the pixel (three copies
    // among its neighbours: rank 5, no rank-order test holds); at (1, 0) two copies (rank 6).
    // At (1, 2) only (-2, 0) repeats it (rank 7 > 8 - 2): corrected; (2, 2) is inside.
    struct Case {
        int x, y;
        bool corrected;
        int sourceX, sourceY;
    };
    const Case cases[] = {{0, 0, false, 0, 0}, {1, 0, false, 1, 0}, {1, 2, true, 2, 1}, {2, 2, true, 0, 2}};
    for (const Case& c : cases) {
        DpccRun run(8, 8);
        run.set(c.x, c.y, hotSample(c.x, c.y));
        run.run();
        const int32_t expected = c.corrected ? twelveBits(flatSample(c.sourceX, c.sourceY)) : twelveBits(hotSample(c.x, c.y));
        run.expectLineImage2({{c.x, c.y, expected}}, "hot at " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
}

TEST(DpccStage, ClustersOfHotPixelsAreCorrected) {
    // Green sites of pattern 0 ((x + y) odd). Each hot pixel takes the 12-bit value of the
    // candidate of rank 2 among its diagonal neighbours and itself: equal 8-bit values rank by
    // index, a hot neighbour ranks above them. Rows: {x, y, source dx, source dy}.
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> hot;
    };
    const Case cases[] = {
        // The upper pixel has its hot partner at N0 (+1, +1): N2, N6, N8 rank 0, 1, 2.
        {"diagonal pair", {{5, 4, -1, -1}, {6, 5, 1, -1}}},
        // The lower pixel sees the upper one already corrected two rows up.
        {"vertical pair", {{5, 4, 1, -1}, {5, 6, 1, -1}}},
        {"three in a row", {{3, 4, 1, -1}, {5, 4, 1, -1}, {7, 4, 1, -1}}},
    };
    for (const Case& c : cases) {
        DpccRun run(12, 10);
        std::vector<std::array<int32_t, 3>> expected;
        for (const auto& p : c.hot) {
            run.set(p[0], p[1], hotSample(p[0], p[1]));
            expected.push_back({p[0], p[1], twelveBits(flatSample(p[0] + p[2], p[1] + p[3]))});
        }
        run.run();
        run.expectLineImage2(expected, c.name);
    }
}

// Only the rank-order test of set 1, limit 1: a pixel is a defect when it is the largest or
// the smallest of its neighbourhood (rank 8 or 0).
void rankOrderOnly(globalRegiVari& record) {
    for (uint32_t address = 0x2904; address <= 0x2958; address += 4) storeRegister(record, address, 0);
    storeRegister(record, 0x2904, 0x3);    // centre included
    storeRegister(record, 0x2908, 0x1);    // set 1
    storeRegister(record, 0x290C, 0x404);  // rank order for green and red/blue
    storeRegister(record, 0x2954, 0x5);    // limit 1 for both
}

TEST(DpccStage, CorrectionsTwoRowsUpReachTheWindowAtOnce) {
    // Hot greens at (5, 4) and (5, 6). The upper one is the largest of its neighbourhood and is
    // corrected; the lower one reads row -2 from the corrected values, so it is the largest too.
    // Had it seen the upper one's original value it would rank 7 and stay.
    DpccRun run(12, 10);
    rankOrderOnly(*run.record);
    run.set(5, 4, hotSample(5, 4));
    run.set(5, 6, hotSample(5, 6));
    run.run();
    run.expectLineImage2({{5, 4, twelveBits(flatSample(6, 3))}, {5, 6, twelveBits(flatSample(6, 5))}}, "pair");
}

TEST(DpccStage, PaddedRowsAreProcessedLikeTheOthers) {
    // Row h repeats row h - 2: its copy of the hot pixel sees the corrected original two rows up
    // and (+0, +2) mirrored onto itself, and is corrected too.
    DpccRun run(8, 6);
    run.set(3, 4, hotSample(3, 4));
    run.run();
    const int32_t replacement = twelveBits(flatSample(4, 3));
    EXPECT_EQ(run.line(2, 3, 4), replacement);
    EXPECT_EQ(run.line(2, 3, 6), twelveBits(flatSample(4, 5))) << "row h: its own (+1, -1) is row h - 1";
}

TEST(DpccStage, ProcessingOffDelaysTheInputAndSaysSo) {
    DpccRun run(6, 6, /*mode=*/4);
    run.set(2, 3, hotSample(2, 3));
    testing::internal::CaptureStdout();
    run.run(LOG_DEBUG);
    const std::string printed = testing::internal::GetCapturedStdout();
    run.expectLineImage2({}, "off");
    for (int y = 0; y < 6; ++y) EXPECT_EQ(run.line(3, 2, y + 1), twelveBits(run.in(2, y))) << y;
    EXPECT_NE(printed.find(vpp_test::header("Dpcc", "DEBUG") +
                           "DPCC disabled. Just copying input channel to all five output components.\n"),
              std::string::npos);
}

TEST(DpccStage, TableCorrectionAloneRunsStageOneToo) {
    // ISP_DPCC_MODE 4 (no enable) with stage 1 bit and table correction: processing runs and the
    // stage-1 correction applies.
    DpccRun run(8, 8, /*mode=*/4);
    storeRegister(*run.record, 0x295C, 0x2);  // isp_dpcc_bpt_cor_en
    run.set(4, 4, hotSample(4, 4));
    run.run();
    run.expectLineImage2({{4, 4, twelveBits(flatSample(2, 4))}}, "table correction on");
}

TEST(DpccStage, BadPixelTableMarksListedPixelsInRasterOrder) {
    // Stage 1 off (mode 0), table correction only: a listed pixel takes the mean of its middle
    // candidates (equal 8-bit values rank by index: N3 and N5 for blue, N2 and N6 for green).
    struct Case {
        const char* name;
        std::vector<int32_t> entries;
        int count;
        bool blueCorrected, greenCorrected;
    };
    const int32_t blue = (5 << 16) | 7, green = (2 << 16) | 3;
    const Case cases[] = {
        {"one entry", {blue}, 1, true, false},
        {"count 0 uses none", {blue}, 0, false, false},
        {"raster order", {green, blue}, 2, true, true},
        {"out of order stops at the passed entry", {blue, green}, 2, true, false},
    };
    for (const Case& c : cases) {
        DpccRun run(12, 8, /*mode=*/0);
        storeRegister(*run.record, 0x295C, 0x2);
        storeRegister(*run.record, 0x2960, c.count);
        for (size_t i = 0; i < c.entries.size(); ++i) run.record->dpccBadPixelTable[i] = c.entries[i];
        run.set(7, 5, 0x1234);
        run.set(3, 2, 0x4321);
        run.run();
        const int32_t blueValue = (((flatSample(9, 5) & 0xFFF0) >> 4) + ((flatSample(5, 5) & 0xFFF0) >> 4)) >> 1;
        const int32_t greenValue = (((flatSample(2, 3) & 0xFFF0) >> 4) + ((flatSample(4, 1) & 0xFFF0) >> 4)) >> 1;
        run.expectLineImage2({{7, 5, c.blueCorrected ? blueValue << 4 : 0x1230},
                              {3, 2, c.greenCorrected ? greenValue << 4 : 0x4320}},
                             c.name);
    }
}

TEST(DpccStage, GrayscaleModeUsesTheDirectNeighbours) {
    // ISP_DPCC_MODE 7: stage 1, grayscale, enable. The hot pixel takes the value at (-1, 0):
    // rank 2 among its four direct neighbours and itself.
    DpccRun run(9, 9, /*mode=*/7);
    run.set(4, 4, hotSample(4, 4));
    run.run();
    run.expectLineImage2({{4, 4, twelveBits(flatSample(3, 4))}}, "grayscale");
}

TEST(DpccStage, GrayscaleRowAboveIsPartlyTakenCorrected) {
    // Rank-order test alone (limit 1: only a centre of rank 0 or 8 is a defect). Hot pixels at
    // (4, 4) and (4, 5): the upper one (rank 8) is corrected to the value at (0, -1). For the
    // lower one, (x + y) is odd: with pattern 0 the columns -2, 0, +2 of row -1 come from the
    // corrected plane, so it sees its upper neighbour corrected (rank 8: corrected to (-1, 0));
    // with pattern 2 the columns -1, +1 do, it sees the hot original (rank 7) and stays.
    for (int pattern : {0, 2}) {
        DpccRun run(9, 9, /*mode=*/7, pattern);
        for (uint32_t address = 0x2904; address <= 0x2958; address += 4) storeRegister(*run.record, address, 0);
        storeRegister(*run.record, 0x2904, 0x1);  // centre included
        storeRegister(*run.record, 0x2908, 0x1);  // set 1
        storeRegister(*run.record, 0x290C, 0x4);  // rank order, green fields
        storeRegister(*run.record, 0x2954, 0x1);  // limit 1
        run.set(4, 4, hotSample(4, 4));
        run.set(4, 5, hotSample(4, 5));
        run.run();
        const int32_t lower = pattern == 0 ? twelveBits(flatSample(3, 5)) : twelveBits(hotSample(4, 5));
        run.expectLineImage2({{4, 4, twelveBits(flatSample(4, 3))}, {4, 5, lower}},
                             "pattern " + std::to_string(pattern));
    }
}

// ---------------------------------------------------------------- gain image

TEST(DpccStage, GainImageIsForwardedTwoRowsAhead) {
    DpccRun run(3, 6);
    run.gain.reset(Image::create(ImageInfo::frame(3, 6, P_COLOR_GRAY, 16, 16)));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) *run.gain->getPlane(0)->getPixel(x, y) = 1000 * (y + 1) + x;
    run.gain->ImageNumber = 7;
    run.run();
    const Image& out = *run.stage->getGainOutputImage();
    EXPECT_EQ(out.getInfo().height, 8);
    EXPECT_EQ(out.ImageNumber, 7);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x) {
            const int32_t expected = y <= 3 ? 1000 * (y + 3) + x : 16384;
            EXPECT_EQ(*out.getPlane(0)->getPixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(run.stage->getPrefilterInput(0), &out);
    EXPECT_EQ(run.stage->getPrefilterInput(5), run.stage->getLineImage(4));
    EXPECT_EQ(run.stage->getPrefilterInput(6), nullptr);
}

TEST(DpccStage, WithoutAGainInputTheGainOutputKeepsItsZerosAndTheLogSaysSo) {
    DpccRun run(4, 3);
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string info = vpp_test::header("Dpcc", "INFO");
    const std::string expected = info + "input          wxh = 4 x 3\n" + info + "dummy   output wxh = 4 x 5\n" + info +
                                 "Image 0 output wxh = 4 x 5\n" + info + "Image 1 output wxh = 4 x 5\n" + info +
                                 "Image 2 output wxh = 4 x 5\n" + info + "Image 3 output wxh = 4 x 5\n" + info +
                                 "Image 4 output wxh = 4 x 5\n" + info + "===> IspDpcc::procMain finished\n" + info +
                                 "no gain input image or gain output module -> not processing gain image\n";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_NE(printed.find(info + "===> IspDpcc::initMain finished\n"), std::string::npos);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(*run.stage->getGainOutputImage()->getPlane(0)->getPixel(1, y), 0);
}

// ---------------------------------------------------------------- registers, log lines, failures

TEST(DpccStage, PrintsRawWordsDecodedFieldsAndTableEntries) {
    DpccRun run(2, 2);
    storeRegister(*run.record, 0x295C, 0x302);
    storeRegister(*run.record, 0x2960, 2);
    run.record->dpccBadPixelTable[0] = (5 << 16) | 7;
    run.record->dpccBadPixelTable[1] = (6 << 16) | 1;
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string info = vpp_test::header("Dpcc", "INFO");
    const char* const inOrder[] = {
        "m_moduleName = DPCC_<n>",
        "isp_dpcc_in_soft_rst       = 0x00000000",
        "isp_dpcc_regs_bayer_pat    = 0x00000000",
        "isp_dpcc_mode              = 0x00000005",
        "isp_dpcc_methods_set_1     = 0x00001d1d",
        "isp_dpcc_line_thresh_1     = 0x00000808",
        "isp_dpcc_line_mad_fac_1    = 0x00000404",
        "isp_dpcc_rg_fac_1          = 0x00002020",
        "isp_dpcc_line_thresh_2     = 0x0000100c",
        "isp_dpcc_rnd_offs          = 0x00000fff",
        "isp_dpcc_bpt_ctrl          = 0x00000302",
        "isp_dpcc_stage1_enable         = 1",
        "isp_dpcc_grayscale_mode        = 0",
        "isp_dpcc_rg_red_blue1_enable   = 1",
        "isp_dpcc_ro_red_blue1_enable   = 1",
        "isp_dpcc_rnd_green1_enable     = 1",
        "isp_dpcc_rnd_red_blue2_enable  = 0",
        "isp_dpcc_line_thr1_rb          = 8",
        "isp_dpcc_rg_fac_1_g            = 32",
        "isp_dpcc_line_thr2_rb          = 16",
        "isp_dpcc_ro_3_rb               = 2",
        "isp_dpcc_rnd_offs_1_g          = 3",
        "isp_dpcc_bpt_incl_rb_center    = 1",
        "isp_dpcc_bpt_incl_green_center = 1",
        "isp_dpcc_bpt_cor_en            = 1",
        "isp_dpcc_bp_number             = 2",
        "isp_dpcc_bp_table[   0] = 0x00050007",
        "isp_dpcc_bp_table[   1] = 0x00060001",
    };
    size_t at = 0;
    for (const char* line : inOrder) {
        const size_t found = printed.find(info + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << printed;
        at = found;
    }
    EXPECT_EQ(printed.find("isp_dpcc_rnd_red_blue1_enable"), std::string::npos) << "has no line";
    EXPECT_EQ(printed.find("isp_dpcc_bp_table[   2]"), std::string::npos);
}

TEST(DpccStage, DebugLinesAnnounceEveryStepOfAPixel) {
    DpccRun run(1, 1);
    testing::internal::CaptureStdout();
    run.run(LOG_DEBUG);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string debug = vpp_test::header("Dpcc", "DEBUG");
    std::string expected;
    for (const char* line :
         {"1. Split input channel to all three output components putting 0 to not matching component positions.",
          "1a. pad by 2 lines.", "*** processing RED pixel at x=0, y=0 ***", "Line Convolution check for R/B Pixel",
          "Rank Order Check for R/B Pixel", "Rank Neighbor Difference Check (rnd) for R/B Pixel",
          "Rank Gradient Check (rg) for R/B Pixel", "Peak Gradient Check (pg) for R/B Pixel", "Check Bad Pixel Table",
          "calculate 12Bit (c_dw_si=12) output median for correction value for R/B Pixel",
          "final defect pixel classification for R/B Pixel", "*** processing GREEN pixel at x=0, y=1 ***",
          "Line Convolution check for Green Pixel"})
        expected += debug + line + "\n";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_NE(printed.find(debug + "*** processing RED pixel at x=0, y=2 ***\n"), std::string::npos)
        << "the padded rows are processed";
}

TEST(DpccStage, ReadsTheDataFileNameOfItsSection) {
    Parameters::clear();
    Parameters::addSection("DPCC");
    Parameters::setValue("dp_data_fileName", "defects.txt");
    DpccRun run(2, 2);
    run.run();
    EXPECT_EQ(run.stage->dpDataFileName(), "defects.txt");
    Parameters::clear();
}

TEST(DpccStage, FatalChecks) {
    {
        DpccRun run(2, 2);
        storeRegister(*run.record, 0x2960, 2049);
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("isp_dpcc_bp_number = 2049 exceeds maximum of 2048!"),
                  std::string::npos);
    }
    {
        DpccRun run(2, 2);
        storeRegister(*run.record, 0x2960, 2048);
        EXPECT_EQ(vpp_test::fatalLine([&] { run.run(); }), "") << "2048 entries are allowed";
    }
    {
        DpccRun run(2, 2);
        run.input.reset(Image::create(ImageInfo::frame(2, 2, P_COLOR_RGB, 16, 16)));
        EXPECT_NE(vpp_test::fatalLine([&] { run.run(); })
                      .find("color format not supported. Support only grayscale rsp. bayer."),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace algmod
