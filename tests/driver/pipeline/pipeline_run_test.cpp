// Whole frames through the pipeline assembly on a small simulator context: the picture
// values the stages predict for flat frames, the BMP layout, the YUV video, the
// memory-interface dump of a resized picture and the frames the assembly refuses.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "driver/frame_outputs.h"
#include "driver/frame_processing.h"
#include "driver/output_kinds.h"
#include "driver/pipeline_assembly.h"
#include "driver/yuv_video.h"
#include "pipeline_test_support.h"

namespace {

using driver_test::fileExists;
using driver_test::readFile;
using driver_test::ScratchDir;
using namespace pipeline_test;

// A flat grey 12-bit sample v through the chain: 20-bit v << 8 from the data reader,
// 16-bit v << 4 after the Bayer tone mapping's stand-in, 12-bit v through the demosaic
// (flat: every colour v), the chroma noise reduction and the identity colour correction;
// the linear output gamma then maps v to the 10-bit value below (segment k from x_k with
// width 64 * 2^g: v10 = (((((y[k+1] - y[k]) * (v - x_k)) >> 4 >> g >> 1) + 1 + 2 * y[k]) >> 1):
//   0 -> 0; 1000 -> (116 + 1 + 384) >> 1 = 250 (k 8: 768..1024, y 192..256);
//   2048 -> (0 + 1 + 1024) >> 1 = 512; 3000 -> (220 + 1 + 1278) >> 1 = 749 (k 13: 2560..3072,
//   y 639..767); 4095 -> (257 + 1 + 1790) >> 1 = 1024, clamped to 1023 (y16 1023 taken as 1024).
int gammaOf(int v12) {
    switch (v12) {
        case 0: return 0;
        case 1000: return 250;
        case 2048: return 512;
        case 3000: return 749;
        case 4095: return 1023;
    }
    ADD_FAILURE() << "no hand-computed gamma value for " << v12;
    return -1;
}

// Luma of the picture: the colour-space matrix keeps a grey's 10-bit value (Y' = (128 * v10
// + 64) >> 7 for the rows 38 + 75 + 15 = 128; Cb and Cr rows sum to 0, so chroma stays 512),
// then colour processing with contrast 128 gives (v10 * 128 + 256) >> 9, clipped to 255, or,
// disabled, v10 >> 2. Chroma leaves as 128, and the BMP converter gives R = G = B = Y.
int greyLuma(int v12, bool colourProcessing) {
    const int v10 = gammaOf(v12);
    const int y8 = colourProcessing ? (v10 * 128 + 256) >> 9 : v10 >> 2;
    return y8 > 255 ? 255 : y8;
}

struct FlatCase {
    const char* label;
    int width;
    int height;
    uint16_t sample;
    bool colourProcessing;
    bool demosaicBypass;
};

// The label names the case in listings, instead of a dump of its bytes (pointers among them).
void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.label; }

class FlatFrame : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatFrame, GivesAFlatPictureOfThePredictedGrey) {
    const FlatCase& c = GetParam();
    ScratchDir dir;
    OutputSettings keep("flat");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, c.colourProcessing);
    programDemosaic(*sim, c.demosaicBypass);
    loadFrame(*sim, c.width, c.height, 12, flatFrame(c.width, c.height, c.sample));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);

    const Bmp bmp = Bmp::parse(readFile("flat_frame0_out0001.bmp"));
    ASSERT_TRUE(bmp.valid);
    const int chainWidth = c.width & ~1;  // Bayer input: the chain width is even
    ASSERT_EQ(bmp.width, chainWidth);
    ASSERT_EQ(bmp.height, c.height);
    const int expected = greyLuma(c.sample, c.colourProcessing);
    int mismatches = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                if (bmp.pixel(x, y, ch) != expected && mismatches++ == 0)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << " = "
                                  << int(bmp.pixel(x, y, ch)) << ", expected " << expected;
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, FlatFrame,
    ::testing::Values(FlatCase{"grey_processed", 16, 8, 1000, true, false},    // (250*128+256)>>9 = 63
                      FlatCase{"grey_truncated", 16, 8, 1000, false, false},   // 250 >> 2 = 62
                      FlatCase{"grey_demosaic_off", 16, 8, 1000, true, true},  // 63
                      FlatCase{"light_grey", 12, 6, 3000, true, false},        // 187
                      FlatCase{"white", 8, 4, 4095, true, false},              // 256, clipped to 255
                      FlatCase{"black", 8, 4, 0, true, false},
                      FlatCase{"odd_width_cropped_even", 9, 3, 2048, true, false}),  // 128
    [](const ::testing::TestParamInfo<FlatCase>& info) { return std::string(info.param.label); });

TEST(PipelineBmp, HeaderAndBottomUpRows) {
    ScratchDir dir;
    OutputSettings keep("rows");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    programDemosaic(*sim, true);  // rows stay apart: no interpolation across the edge
    // 6 x 4: rows 0-1 dark (1000 -> 63), rows 2-3 bright (3000 -> 187).
    const int w = 6, h = 4;
    std::vector<uint16_t> samples(w * h, 1000);
    for (int i = 2 * w; i < w * h; ++i) samples[i] = 3000;
    loadFrame(*sim, w, h, 12, samples);
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);

    const Bmp bmp = Bmp::parse(readFile("rows_frame0_out0001.bmp"));
    ASSERT_TRUE(bmp.valid);
    EXPECT_EQ(bmp.rowBytes(), 20u);  // 18 pixel bytes, 2 padding bytes
    EXPECT_EQ(bmp.fileSize, 54u + 20u * 4u);
    EXPECT_EQ(bmp.bytes.size(), bmp.fileSize);
    EXPECT_EQ(bmp.dataOffset, 54u);
    EXPECT_EQ(bmp.infoSize, 40u);
    EXPECT_EQ(bmp.planes, 1);
    EXPECT_EQ(bmp.bitsPerPixel, 24);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.imageSize, 80u);
    EXPECT_EQ(bmp.xPixelsPerMetre, 3780u);
    EXPECT_EQ(bmp.yPixelsPerMetre, 3780u);
    // The file starts with the picture's bottom row.
    EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[54]), 187);
    EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[54 + 3 * 20]), 63);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(bmp.bytes[54 + r * 20 + 18], 0) << "padding of file row " << r;
        EXPECT_EQ(bmp.bytes[54 + r * 20 + 19], 0) << "padding of file row " << r;
    }
}

TEST(PipelineBmp, OutputNameIsTextNotAFormat) {
    ScratchDir dir;
    OutputSettings keep("a%d%s%n");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    loadFrame(*sim, 4, 2, 12, flatFrame(4, 2, 100));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);
    EXPECT_TRUE(fileExists("a%d%s%n_frame0_out0001.bmp"));
}

TEST(PipelineFrames, FrameNumbersNameThePicturesAndTheYuvVideoGrowsByOneFrameEach) {
    ScratchDir dir;
    OutputSettings keep("seq", 3);
    dump_yuv_video = 1;
    test_outputs::plan(output_kinds::kVideo, {"seq.yuv"});
    openYuvVideo("seq.yuv");
    ASSERT_NE(yuvVideoFile, nullptr);
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    const int w = 10, h = 5;  // odd height: the last chroma row pairs with itself
    for (int frame = 0; frame < 3; ++frame) {
        loadFrame(*sim, w, h, 12, flatFrame(w, h, 3000));
        processFrame(sim.get());
        ASSERT_EQ(completeFrameOutputs("frame " + std::to_string(frame)), 0);  // the run loop's end of frame
    }
    ASSERT_TRUE(closeYuvVideo());

    for (const char* name : {"seq_frame0_out0001.bmp", "seq_frame1_out0001.bmp", "seq_frame2_out0001.bmp"})
        EXPECT_TRUE(fileExists(name)) << name;
    const std::string video = readFile("seq.yuv");
    const size_t frameBytes = w * h + 2 * (w / 2) * ((h + 1) / 2);  // 50 + 2 * 5 * 3
    ASSERT_EQ(video.size(), 3 * frameBytes);
    for (size_t i = 0; i < video.size(); ++i) {
        const size_t inFrame = i % frameBytes;
        const int expected = inFrame < static_cast<size_t>(w * h) ? 187 : 128;
        ASSERT_EQ(static_cast<uint8_t>(video[i]), expected) << "byte " << i;
    }
}

// Resizing: the picture takes the output size, scaling up repeats samples (the coefficient
// table is all zero), so a flat frame stays flat to the last column and row.
struct ResizeCase {
    const char* label;
    int width, height, widthOut, heightOut;
};

// The label names the case in listings, instead of a dump of its bytes (pointers among them).
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.label; }

class PipelineResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(PipelineResize, FlatFrameStaysFlatAtTheOutputSize) {
    const ResizeCase& c = GetParam();
    ScratchDir dir;
    OutputSettings keep("rs");
    dump_yuv_video = 1;
    test_outputs::plan(output_kinds::kVideo, {"rs.yuv"});
    openYuvVideo("rs.yuv");
    ASSERT_NE(yuvVideoFile, nullptr);
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    programResizeAxis(*sim, true, c.width, c.widthOut);
    programResizeAxis(*sim, false, c.height, c.heightOut);
    loadFrame(*sim, c.width, c.height, 12, flatFrame(c.width, c.height, 3000));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);
    ASSERT_EQ(completeFrameOutputs("frame 0"), 0);
    ASSERT_TRUE(closeYuvVideo());

    const Bmp bmp = Bmp::parse(readFile("rs_frame0_out0001.bmp"));
    ASSERT_TRUE(bmp.valid);
    ASSERT_EQ(bmp.width, c.widthOut);
    ASSERT_EQ(bmp.height, c.heightOut);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(bmp.pixel(x, y, ch), 187) << "pixel (" << x << ", " << y << ") channel " << ch;
    const std::string video = readFile("rs.yuv");
    const int w = c.widthOut, h = c.heightOut;
    ASSERT_EQ(video.size(), static_cast<size_t>(w * h + 2 * (w / 2) * ((h + 1) / 2)));
    for (size_t i = w * h; i < video.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(video[i]), 128) << "chroma byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Pipeline, PipelineResize,
                         ::testing::Values(ResizeCase{"down", 32, 16, 16, 8}, ResizeCase{"up", 16, 8, 32, 16},
                                           ResizeCase{"up_odd", 20, 6, 37, 11}, ResizeCase{"down_odd", 40, 12, 23, 7}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.label); });

// Lines "%08x %08x\n" of a dump file, as (address, value).
std::vector<std::pair<uint32_t, uint32_t>> dumpLines(const std::string& text, bool& wellFormed) {
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    wellFormed = text.size() % 18 == 0;
    for (size_t at = 0; at + 18 <= text.size(); at += 18) {
        const std::string line = text.substr(at, 18);
        unsigned address = 0, value = 0;
        char tail = 0;
        if (line[8] != ' ' || line[17] != '\n' || std::sscanf(line.c_str(), "%8x %8x%c", &address, &value, &tail) != 3)
            wellFormed = false;
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16})
            if (!std::isxdigit(static_cast<unsigned char>(line[i])) || std::isupper(static_cast<unsigned char>(line[i])))
                wellFormed = false;
        lines.emplace_back(address, value);
    }
    return lines;
}

TEST(PipelineDump, DownScaledPictureIsDumpedAtItsOwnSize) {
    ScratchDir dir;
    OutputSettings keep("mi");
    dump_yuv_video = 0;
    planMemoryDumps();
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    const int w = 64, h = 48, wo = 32, ho = 24;
    programResizeAxis(*sim, true, w, wo);
    programResizeAxis(*sim, false, h, ho);
    loadFrame(*sim, w, h, 12, flatFrame(w, h, 3000));
    programMemoryInterface(*sim, w, h);  // picture registers: the frame size
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);

    bool wellFormed = false;
    const auto luma = dumpLines(readFile("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"), wellFormed);
    EXPECT_TRUE(wellFormed);
    // 24 rows of 32 bytes (a multiple of 16: no padding); each row starts one line length
    // (64) after the previous one.
    ASSERT_EQ(luma.size(), static_cast<size_t>(wo * ho));
    for (int y = 0; y < ho; ++y)
        for (int x = 0; x < wo; ++x) {
            const auto& line = luma[y * wo + x];
            ASSERT_EQ(line.first, static_cast<uint32_t>(y * 64 + x)) << "row " << y << " column " << x;
            ASSERT_EQ(line.second, 187u);
        }
    const auto chroma = dumpLines(readFile("dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt"), wellFormed);
    EXPECT_TRUE(wellFormed);
    // 32 bytes per row (16 Cb, Cr pairs), rows one line length apart, from the Cb base
    // 4 * 64 * 48.
    ASSERT_EQ(chroma.size(), static_cast<size_t>(32 * ho));
    for (int y = 0; y < ho; ++y)
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(chroma[y * 32 + i].first, static_cast<uint32_t>(4 * 64 * 48 + y * 64 + i)) << "row " << y;
    for (const auto& line : chroma) ASSERT_EQ(line.second, 128u);
    EXPECT_EQ(readFile("dump_isp0_sensorid0_mi_mp_out_data_cr_frame0.txt"), "");
}

TEST(PipelineFrames, OneColumnFrameIsEmptyAndRefused) {
    // Bayer input: the chain width is the even part of 1, so there is nothing to process.
    ScratchDir dir;
    OutputSettings keep("empty");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    loadFrame(*sim, 1, 8, 12, flatFrame(1, 8, 3000));
    EXPECT_EQ(runPipeline(*sim, runIspPipeline), 10);
    EXPECT_FALSE(fileExists("empty_frame0_out0001.bmp"));
}

TEST(PipelineDump, NoDumpFilesWithoutTheDumpCase) {
    ScratchDir dir;
    OutputSettings keep("nodump");
    dump_yuv_video = 0;
    // Nothing is dumped, though it could be.
    planMemoryDumps();
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    loadFrame(*sim, 8, 4, 12, flatFrame(8, 4, 3000));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);
    EXPECT_FALSE(fileExists("dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"));
    EXPECT_TRUE(fileExists("nodump_frame0_out0001.bmp"));
}

// Frames the resizer or the chain cannot run are refused before anything is built.
struct RefusedCase {
    const char* label;
    int width, height, widthOut, heightOut;
};

// The label names the case in listings, instead of a dump of its bytes (pointers among them).
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class PipelineRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PipelineRefuses, WithStatus10AndNoPicture) {
    const RefusedCase& c = GetParam();
    ScratchDir dir;
    OutputSettings keep("bad");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    if (c.widthOut != c.width) programResizeAxis(*sim, true, c.width, c.widthOut);
    if (c.heightOut != c.height) programResizeAxis(*sim, false, c.height, c.heightOut);
    loadFrame(*sim, c.width, c.height, 12, flatFrame(c.width, c.height, 3000));
    EXPECT_EQ(runPipeline(*sim, runIspPipeline), 10);
    EXPECT_FALSE(fileExists("bad_frame0_out0001.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, PipelineRefuses,
    ::testing::Values(RefusedCase{"one_row_up_to_500", 8, 1, 8, 500},   // up-scale factor 0
                      RefusedCase{"down_to_zero_rows", 8, 8, 8, 0}),   // scale outside 1..0xFFFF
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// HDR mode 3 with a stitch that writes nothing (bypass of no exposure, 0x3300 bits 13-14 =
// 3): the frame ends with an "error:" line and status 10 before the chain runs, and no
// picture is written from the unstitched buffer.
TEST(PipelineFrames, FailedStitchEndsTheFrameWithoutAPicture) {
    ScratchDir dir;
    OutputSettings keep("nostitch");
    dump_yuv_video = 0;
    SimPtr sim = makeSim();
    programColourProcessing(*sim, true);
    writeRegister(sim->regiVari, reg::ISP_SENSOR_CTRL, 3 << 8);
    writeRegister(sim->regiVari, 0x3300, 3 << 13);
    loadFrame(*sim, 8, 4, 12, flatFrame(8, 4, 1000));
    ::testing::internal::CaptureStderr();
    const int status = runPipeline(*sim, runIspPipeline);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 10);
    EXPECT_NE(diagnostics.find("error: frame 0 not processed"), std::string::npos) << diagnostics;
    EXPECT_FALSE(fileExists("nostitch_frame0_out0001.bmp"));
}

// Pages of a buffer that are resident: the pages some code has written (or read).
size_t residentPages(const IspSimBuffer& buffer) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(buffer.data) + buffer.size;
    std::vector<unsigned char> flags((end - start + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, flags.data()) != 0) return SIZE_MAX;
    size_t resident = 0;
    for (unsigned char f : flags) resident += f & 1;
    return resident;
}

// A small frame touches only the pages its samples need in the context's 256 MiB buffers,
// with or without HDR stitching selected (which reads the second and third exposures too).
class PipelineMemory : public ::testing::TestWithParam<bool> {};

TEST_P(PipelineMemory, SmallFrameTouchesOnlyThePagesOfItsSamples) {
    ScratchDir dir;
    OutputSettings keep("mem");
    dump_yuv_video = 0;
    SimPtr sim(createIspSim(0), destroyIspSim);  // the full 256 MiB buffers
    ASSERT_NE(sim, nullptr);
    programColourProcessing(*sim, true);
    if (GetParam()) writeRegister(sim->regiVari, reg::ISP_SENSOR_CTRL, 3 << 8);  // HDR mode 3
    loadFrame(*sim, 64, 48, 12, flatFrame(64, 48, 3000));
    ASSERT_EQ(runPipeline(*sim, runIspPipeline), 0);
    EXPECT_TRUE(fileExists("mem_frame0_out0001.bmp"));

    // 64 x 48 samples: 6 KiB as 16-bit input, 12 KiB as 32-bit words; a few pages each.
    EXPECT_LE(residentPages(sim->hdrInput[0]), 8u);
    EXPECT_LE(residentPages(sim->acqBuffer), 8u);
    EXPECT_LE(residentPages(sim->mpOutBuffer), 8u);
    // The other exposures: their samples when stitched, otherwise at most the page of the
    // allocator's header.
    const size_t otherExposurePages = GetParam() ? 8u : 1u;
    EXPECT_LE(residentPages(sim->hdrInput[1]), otherExposurePages);
    EXPECT_LE(residentPages(sim->hdrInput[2]), otherExposurePages);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, PipelineMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "hdr_stitching" : "single_exposure");
                         });

}  // namespace
