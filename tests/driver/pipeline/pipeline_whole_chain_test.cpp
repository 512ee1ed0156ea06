// Whole runs through every wired stage, in process: a configuration and its input files in
// a scratch directory, the program's run function, and what each stage of the chain handed
// on in every frame, compared with values worked out by hand. Two frames each, so the
// state carried from frame to frame (the tone-mapping curves, the 3-D denoise files) is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "driver/pipeline_assembly.h"
#include "driver/pipeline_side_inputs.h"
#include "driver/run_simulator.h"
#include "isp_core/aem/src/default/aem.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"
#include "isp_core/lsc/src/default/lsc.h"
#include "pipeline_test_support.h"
#include "vpp_core/logger.h"
#include "vpp_core/processing_module.h"

namespace {

using driver_test::readFile;
using driver_test::ScratchDir;
using driver_test::writeFile;
using pipeline_test::Bmp;

// Smallest and largest sample of one plane of a stage's output.
struct PlaneRange {
    int32_t min = 0, max = 0;
    bool operator==(const PlaneRange& o) const { return min == o.min && max == o.max; }
};

// Per frame, per stage instance name, the ranges of the planes it handed on.
using FrameRecord = std::map<std::string, std::vector<PlaneRange>>;
std::vector<FrameRecord> recordedFrames;

// Per frame, per stage, plane 0's samples in the 9 x 9 window around the watched site.
constexpr int kSiteX = 33, kSiteY = 30, kWindowRadius = 4;
using Window = std::vector<int32_t>;  // row-major, (2 r + 1)^2 samples
std::vector<std::map<std::string, Window>> recordedWindows;

int32_t at(const Window& w, int dx, int dy) {
    return w[static_cast<size_t>((dy + kWindowRadius) * (2 * kWindowRadius + 1) + dx + kWindowRadius)];
}

// The second inputs the assembly wired, as the stages hold them after the frame ran.
struct Wiring {
    bool dpccHasLensShadingGains = false;
    bool dpfHasDpccImages = false;
    bool aemHasToneMappingGrey = false;
};
std::vector<Wiring> recordedWiring;

PlaneRange rangeOf(const ImageComponent& plane) {
    PlaneRange r{INT32_MAX, INT32_MIN};
    for (int y = 0; y < plane.getHeight(); ++y)
        for (int x = 0; x < plane.getWidth(); ++x) {
            r.min = std::min(r.min, *plane.getPixel(x, y));
            r.max = std::max(r.max, *plane.getPixel(x, y));
        }
    return r;
}

template <typename Stage>
Stage* find(const std::vector<ProcessingModule*>& stages, const std::string& name) {
    for (ProcessingModule* stage : stages)
        if (stage->getName() == name) return dynamic_cast<Stage*>(stage);
    return nullptr;
}

Wiring wiringOf(const std::vector<ProcessingModule*>& stages) {
    Wiring w;
    const auto* lsc = find<algmod::IspLsc4>(stages, "Lsc");
    const auto* dpcc = find<algmod::IspDpcc>(stages, "Dpcc");
    const auto* dpf = find<algmod::Isp64Dpf>(stages, "Dpf");
    const auto* drcBayer = find<algmod::IspDrcBayer>(stages, "DrcBayer");
    const auto* aem = find<algmod::Isp64Aem>(stages, "AEM");
    if (lsc == nullptr || dpcc == nullptr || dpf == nullptr || drcBayer == nullptr || aem == nullptr) return w;
    w.dpccHasLensShadingGains = lsc->getGainImage() != nullptr && dpcc->getGainInputImage() == lsc->getGainImage();
    w.dpfHasDpccImages = true;
    for (int slot = 0; slot < algmod::Isp64Dpf::kInputCount; ++slot)
        w.dpfHasDpccImages = w.dpfHasDpccImages && dpcc->getPrefilterInput(slot) != nullptr &&
                             dpf->getInputImage(slot) == dpcc->getPrefilterInput(slot);
    w.aemHasToneMappingGrey = drcBayer->getGreyImage() != nullptr && aem->sideInput() == drcBayer->getGreyImage();
    return w;
}

Window windowOf(const ImageComponent& plane) {
    Window w;
    for (int dy = -kWindowRadius; dy <= kWindowRadius; ++dy)
        for (int dx = -kWindowRadius; dx <= kWindowRadius; ++dx) {
            const int x = std::clamp(kSiteX + dx, 0, plane.getWidth() - 1);
            const int y = std::clamp(kSiteY + dy, 0, plane.getHeight() - 1);
            w.push_back(*plane.getPixel(x, y));
        }
    return w;
}

void recordStages(const std::vector<ProcessingModule*>& stages) {
    FrameRecord frame;
    std::map<std::string, Window> windows;
    for (const ProcessingModule* stage : stages) {
        const Image* image = stage->getLastOutput();
        if (image == nullptr) continue;
        std::vector<PlaneRange>& planes = frame[stage->getName()];
        for (int p = 0; p < image->getPlaneCount(); ++p) planes.push_back(rangeOf(*image->getPlane(p)));
        windows[stage->getName()] = windowOf(*image->getPlane(0));
    }
    recordedFrames.push_back(frame);
    recordedWindows.push_back(windows);
    recordedWiring.push_back(wiringOf(stages));
}

// A headerless 12-bit frame, all `value` but for the samples in `spots` (x, y, value).
void writeRaw(const std::string& name, int width, int height, uint16_t value,
              const std::vector<std::array<int, 3>>& spots = {}) {
    std::vector<uint16_t> samples(static_cast<size_t>(width) * height, value);
    for (const auto& s : spots) samples[static_cast<size_t>(s[1]) * width + s[0]] = static_cast<uint16_t>(s[2]);
    std::string bytes;
    for (uint16_t v : samples) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    writeFile(name, bytes);
}

// Runs the program's run function on `config` (as "run.ini") with `observer` called after
// every frame's chain.
int runObserved(const std::string& config, ChainObserver observer) {
    writeFile("run.ini", config);
    setChainObserver(observer);
    const char* const argv[] = {"pipeline_sim", "-pf", "run.ini"};
    ::testing::internal::CaptureStdout();
    const int status = runSimulator(3, argv);
    ::testing::internal::GetCapturedStdout();
    setChainObserver(nullptr);
    return status;
}

// The same, recording every frame's stages.
int runRecorded(const std::string& config) {
    recordedFrames.clear();
    recordedWindows.clear();
    recordedWiring.clear();
    return runObserved(config, recordStages);
}

// Number of picture bytes of the frame's BMP that are not `value`; every byte when the
// file is missing.
size_t bmpBytesNotEqual(const std::string& file, int width, int height, int value) {
    const Bmp bmp = Bmp::parse(readFile(file));
    if (!bmp.valid || bmp.width != width || bmp.height != height) return 3u * width * height;
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) wrong += bmp.pixel(x, y, c) != value;
    return wrong;
}

// One stage's expected output: every plane flat at its value (one value for a Bayer
// plane, three for RGB, Y Cb Cr).
struct StageValue {
    const char* stage;
    std::vector<int32_t> planes;
};

void expectFlatStages(const FrameRecord& frame, const std::vector<StageValue>& expected) {
    for (const StageValue& e : expected) {
        ASSERT_EQ(frame.count(e.stage), 1u) << e.stage << " handed nothing on";
        const std::vector<PlaneRange>& planes = frame.at(e.stage);
        ASSERT_GE(planes.size(), e.planes.size()) << e.stage;
        for (size_t p = 0; p < e.planes.size(); ++p)
            EXPECT_EQ(planes[p], (PlaneRange{e.planes[p], e.planes[p]}))
                << e.stage << " plane " << p << ": " << planes[p].min << ".." << planes[p].max << ", expected "
                << e.planes[p];
    }
}

constexpr int kSide = 64;  // two by two whole 32 x 32 tone-mapping blocks

std::string flatConfig(const std::string& extra) {
    return "[read]\noutputname = out\nwidth = 64\nheight = 64\nframes = 2\n[HDR0]\nfilename = in.raw\nbit = 12\n" +
           extra;
}

// A flat grey v = 1000 through the default chain. The default configuration turns on only
// the Bayer tone mapping ("DrcBayer", WDR4_enable 1) and the defect correction ("Dpcc",
// dpcc_enable 1); every other block is off or flat-preserving.
//   Frame 0: the chain reads v << 8 = 256000 (20 bits); Drc (off) limits it to 20 bits,
//   Compand (no black level, no curves), Lsc (off) and Awb_gain (gains off) hand it on.
//   DrcBayer's first enabled frame only reduces the depth: 12-bit 1000 in the 16-bit image,
//   16000. Dpcc finds no defect in a flat field; Dpf (mode 0) passes its line image on; 2DNR
//   (off) copies; Denoise3D (off, strength 0 on frame 0) copies. The demosaic, chroma noise
//   reduction, identity colour correction and Wdr (off) keep 16000 in R, G and B. The linear
//   output gamma maps 12-bit 1000 to 10-bit 250 (segment 768..1024, y 192..256:
//   ((64 * 232) >> 4 >> 2 >> 1) + 1 + 384 = 501, >> 1 = 250), held as 250 << 6 = 16000; CNR2
//   (off) and the edge enhancement (off) keep it; the colour-space matrix gives Y 16000 and
//   neutral chroma 32768; OUT_IF takes 10 bits: 250, 512, 512; Cproc (off) keeps the top 8
//   bits: 62, 128, 128, and the BMP holds R = G = B = 62.
//   Frame 1: DrcBayer maps through frame 0's curves, the same for all 32 x 32 blocks of 2 x 2
//   pixels. Frame 0 measured: grey 256000, gamma-pre value 324569 (bin 16, 10-bit 316, the
//   block average); one bin, so entropy 0, the flat smoothing gives H[15] = 454, H[16] = 568,
//   the neighbourhood mean 446, 559, strength = gamma-down(0) + contrast 128 = 128, and the
//   curve 823216, 870890 at bins 15, 16 (gamma-up 875575, 913530). Frame 1: f2 = 487, mapped
//   826, the same from all nine blocks, so gain 826; local gain 2798, global 1773, final
//   gain ((749 * 64 + 0x20000) >> 10) * (2798 >> 3) >> 7 = 474; t = ((474 * 256000 >> 7) *
//   68 + 60 * 256000) >> 7 = 623625; o = 623625 >> 8 = 2436 (38976), flat. Downstream as in
//   frame 0: 2436 ->
//   segment 2048..2560 (y 512..639, shift 3): ((127 * 388) >> 4 >> 3 >> 1) + 1 + 1024 = 1217,
//   >> 1 = 608, held as 38912; OUT_IF 608; Cproc 152; the BMP 152.
TEST(WholeChain, FlatFrameThroughTheDefaultChainStaysFlatAtEveryStage) {
    ScratchDir scratch;
    writeRaw("in0.raw", kSide, kSide, 1000);
    writeRaw("in1.raw", kSide, kSide, 1000);
    ASSERT_EQ(runRecorded(flatConfig("")), 0);
    ASSERT_EQ(recordedFrames.size(), 2u);

    const int32_t frontEnd = 256000;
    const int32_t tone[2] = {16000, 38976}, gamma[2] = {16000, 38912}, out10[2] = {250, 608}, out8[2] = {62, 152};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const int32_t t = tone[f], g = gamma[f];
        expectFlatStages(recordedFrames[static_cast<size_t>(f)],
                         {{"Drc", {frontEnd}},
                          {"Compand", {frontEnd}},
                          {"Lsc", {frontEnd}},
                          {"Awb_gain", {frontEnd}},
                          {"DrcBayer", {t}},
                          {"Dpf", {t}},
                          {"2DNR", {t}},
                          {"Denoise3D", {t}},
                          {"Filt", {t, t, t}},
                          {"Cnr", {t, t, t}},
                          {"ColCorr", {t, t, t}},
                          {"Wdr", {t, t, t}},
                          {"Gamma_Out", {g, g, g}},
                          {"CNR2", {g, g, g}},
                          {"EDGE_ENHANCEMENT", {g, g, g}},
                          {"Csm", {g, 32768, 32768}},
                          {"Conv422", {g, 32768, 32768}},
                          {"OUT_IF", {out10[f], 512, 512}},
                          {"Cproc", {out8[f], 128, 128}}});
        EXPECT_EQ(bmpBytesNotEqual("out_frame" + std::to_string(f) + "_out0001.bmp", kSide, kSide, out8[f]), 0u);
        const Wiring& w = recordedWiring[static_cast<size_t>(f)];
        EXPECT_TRUE(w.dpccHasLensShadingGains);
        EXPECT_TRUE(w.dpfHasDpccImages);
        EXPECT_TRUE(w.aemHasToneMappingGrey);
    }
}

// Wired again after the frame with every receiver's input taken one row taller than the
// side images: each row is refused with an ERROR line and its slot left empty, so the
// receiver would run as without it; the line images the pre-filter reads are refused too.
struct Rewired {
    int errorLines = -1;
    std::vector<std::string> unwired;
    bool dpccGainsEmpty = false, dpfSlotsEmpty = false, aemEmpty = false;
};
Rewired rewired;

void rewireWithTallerInputs(const std::vector<ProcessingModule*>& stages) {
    const auto named = [&](const std::string& name) -> ProcessingModule* {
        for (ProcessingModule* stage : stages)
            if (stage->getName() == name) return stage;
        return nullptr;
    };
    std::map<std::string, ImageInfo> taller;
    const auto inputOf = [&](const std::string& name) -> const ImageInfo* {
        ProcessingModule* stage = named(name);
        if (stage == nullptr) return nullptr;
        ImageInfo info = stage->getOutputInfo();
        info.height += 3;  // above even the defect correction's h + 2 rows
        return &(taller[name] = info);
    };
    const int before = logLineCounts[LOG_ERROR];
    const std::vector<std::string> unwired = wireSideInputs(named, inputOf);
    rewired.errorLines = logLineCounts[LOG_ERROR] - before;
    rewired.unwired = unwired;
    const auto* dpcc = find<algmod::IspDpcc>(stages, "Dpcc");
    const auto* dpf = find<algmod::Isp64Dpf>(stages, "Dpf");
    const auto* aem = find<algmod::Isp64Aem>(stages, "AEM");
    rewired.dpccGainsEmpty = dpcc != nullptr && dpcc->getGainInputImage() == nullptr;
    rewired.dpfSlotsEmpty = dpf != nullptr;
    for (int slot = 0; slot < algmod::Isp64Dpf::kInputCount; ++slot)
        rewired.dpfSlotsEmpty = rewired.dpfSlotsEmpty && dpf->getInputImage(slot) == nullptr;
    rewired.aemEmpty = aem != nullptr && aem->sideInput() == nullptr;
}

TEST(WholeChain, SideInputSmallerThanTheReceiversInputIsRefused) {
    ScratchDir scratch;
    writeRaw("in0.raw", kSide, kSide, 1000);
    rewired = Rewired{};
    ASSERT_EQ(runObserved("[read]\noutputname = out\nwidth = 64\nheight = 64\nframes = 1\n"
                          "[HDR0]\nfilename = in.raw\nbit = 12\n",
                          rewireWithTallerInputs),
              0);
    // Every row of the chain's stages: Dpcc, Dpf 0-5, Hist, Hist64, AEM, 3AM and OUT_IF's
    // second input; the data reader is not among the chain's stages here.
    EXPECT_EQ(rewired.errorLines, 12);
    EXPECT_EQ(rewired.unwired, std::vector<std::string>{"OUT_IF <- dataReader"});
    EXPECT_TRUE(rewired.dpccGainsEmpty);
    EXPECT_TRUE(rewired.dpfSlotsEmpty);
    EXPECT_TRUE(rewired.aemEmpty);
}

// Frame 0 of a second run starts afresh: the tone-mapping counter and the 3-D denoise files
// of the first run do not reach it, so it repeats the first run's frames byte for byte.
TEST(WholeChain, SecondRunStartsAfreshAtFrameZero) {
    ScratchDir scratch;
    writeRaw("in0.raw", kSide, kSide, 1000);
    writeRaw("in1.raw", kSide, kSide, 3000);
    ASSERT_EQ(runRecorded(flatConfig("")), 0);
    const std::vector<FrameRecord> first = recordedFrames;
    const std::string pictures[2] = {readFile("out_frame0_out0001.bmp"), readFile("out_frame1_out0001.bmp")};
    ASSERT_EQ(runRecorded(flatConfig("")), 0);
    ASSERT_EQ(recordedFrames.size(), 2u);
    EXPECT_TRUE(recordedFrames == first);
    EXPECT_EQ(readFile("out_frame0_out0001.bmp"), pictures[0]);
    EXPECT_EQ(readFile("out_frame1_out0001.bmp"), pictures[1]);
}

// Smallest and largest of the samples at Chebyshev distance `from` .. `to` of the site.
PlaneRange ringRange(const Window& w, int from, int to, int step) {
    PlaneRange r{INT32_MAX, INT32_MIN};
    for (int dy = -to; dy <= to; dy += step)
        for (int dx = -to; dx <= to; dx += step) {
            if (std::max(std::abs(dx), std::abs(dy)) < from) continue;
            r.min = std::min(r.min, at(w, dx, dy));
            r.max = std::max(r.max, at(w, dx, dy));
        }
    return r;
}

// One hot pixel (4095 at (33, 30) in a flat 1000) through the default chain. Frame 0: the
// defect correction replaces it, so from the pre-filter on the frame is the flat grey of the
// default chain and the BMP is 62 everywhere. Frame 1: the tone curves of frame 0 differ in
// the hot pixel's block, so the frame is a smooth ramp, not flat; the corrected site is no
// brighter than its same-colour neighbours (two samples away) after the pre-filter, nor than
// the ring four pixels away in the picture. With the correction off, it stands out above both.
TEST(WholeChain, DefectCorrectionRemovesOneHotPixel) {
    for (bool correction : {true, false}) {
        SCOPED_TRACE(correction ? "dpcc on" : "dpcc off");
        ScratchDir scratch;
        const std::vector<std::array<int, 3>> hot = {{{kSiteX, kSiteY, 4095}}};
        writeRaw("in0.raw", kSide, kSide, 1000, hot);
        writeRaw("in1.raw", kSide, kSide, 1000, hot);
        ASSERT_EQ(runRecorded(flatConfig(correction ? "" : "[DPCC]\ndpcc_enable = 0\n")), 0);
        ASSERT_EQ(recordedFrames.size(), 2u);
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const std::map<std::string, Window>& w = recordedWindows[static_cast<size_t>(f)];
            const Window& toneMapped = w.at("DrcBayer");
            const Window& filtered = w.at("Dpf");
            const Window& picture = w.at("Cproc");
            const PlaneRange sameColour = ringRange(toneMapped, 2, 2, 2);
            EXPECT_GT(at(toneMapped, 0, 0), sameColour.max) << "the hot pixel reaches the defect correction";
            // A bright spike is what is left of an uncorrected hot pixel.
            EXPECT_EQ(at(filtered, 0, 0) > sameColour.max, !correction) << at(filtered, 0, 0);
            EXPECT_EQ(at(picture, 0, 0) > ringRange(picture, 4, 4, 1).max, !correction) << at(picture, 0, 0);
        }
        if (correction) {
            EXPECT_EQ(recordedFrames[0].at("Dpf")[0], (PlaneRange{16000, 16000}));
            EXPECT_EQ(recordedFrames[0].at("Cproc")[0], (PlaneRange{62, 62}));
            EXPECT_EQ(bmpBytesNotEqual("out_frame0_out0001.bmp", kSide, kSide, 62), 0u);
        }
    }
}

// Runs two frames of a three-exposure series (flat 12-bit exposures 1024, 512, 256),
// `extraSections` after the stitching section.
int runThreeExposureSeries(const std::string& extraSections = "") {
    for (int f = 0; f < 2; ++f) {
        writeRaw("l" + std::to_string(f) + ".raw", kSide, kSide, 1024);
        writeRaw("s" + std::to_string(f) + ".raw", kSide, kSide, 512);
        writeRaw("v" + std::to_string(f) + ".raw", kSide, kSide, 256);
    }
    return runRecorded("[read]\noutputname = hdr\nwidth = 64\nheight = 64\nframes = 2\n"
                       "[HDR0]\nfilename = l.raw\nbit = 12\n[HDR1]\nfilename = s.raw\nbit = 12\n"
                       "[HDR2]\nfilename = v.raw\nbit = 12\n[STITCHING]\nstitching_enable = 1\n" +
                       extraSections);
}

// Three exposures, L = 4 x VS and S = 2 x VS (12-bit 1024, 512, 256; ratioLS 0.5 and
// ratioLSVS 2 are the defaults), stitch to the very short exposure's scale: 256 << 8 = 65536
// on 20 bits, in both frames. Frame 0 then runs as a flat 256: 12-bit 256 (4096 in 16 bits)
// from the tone mapping; gamma segment 256..384 (y 64..96): (0 + 1 + 128) >> 1 = 64, held as
// 4096; OUT_IF 64; Cproc 16; the BMP 16. Frame 1 takes frame 0's tone curves: flat again.
TEST(WholeChain, ThreeExposureHdrSeriesStitchesToTheVeryShortScale) {
    ScratchDir scratch;
    ASSERT_EQ(runThreeExposureSeries(), 0);
    ASSERT_EQ(recordedFrames.size(), 2u);
    expectFlatStages(recordedFrames[0], {{"Drc", {65536}},
                                         {"DrcBayer", {4096}},
                                         {"Dpf", {4096}},
                                         {"Gamma_Out", {4096, 4096, 4096}},
                                         {"OUT_IF", {64, 512, 512}},
                                         {"Cproc", {16, 128, 128}}});
    EXPECT_EQ(bmpBytesNotEqual("hdr_frame0_out0001.bmp", kSide, kSide, 16), 0u);

    const FrameRecord& second = recordedFrames[1];
    EXPECT_EQ(second.at("Drc")[0], (PlaneRange{65536, 65536}));
    const PlaneRange picture = second.at("Cproc")[0];
    EXPECT_EQ(picture.min, picture.max);
    EXPECT_GT(picture.min, 16) << "the curves of the dark frame 0 brighten frame 1";
    EXPECT_EQ(bmpBytesNotEqual("hdr_frame1_out0001.bmp", kSide, kSide, picture.min), 0u);
}

// The same series with WDR4_strength 129: frame 1 blends the tone-mapped sample t with a
// negative share of the linear path (p = 65536, pow2ratio 2: lin << 8 = 131072),
// u = (129 t - 131072) >> 7, a little above strength 128's u = t, and far from white
// (the frame is not flat: the border blocks' curves differ).
TEST(WholeChain, ToneMappingStrengthAbove128BlendsWithoutSaturating) {
    int32_t toneMapped[2] = {0, 0};
    const int strengths[2] = {128, 129};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(strengths[i]);
        ScratchDir scratch;
        ASSERT_EQ(runThreeExposureSeries("[WDR4]\nWDR4_strength = " + std::to_string(strengths[i]) + "\n"), 0);
        ASSERT_EQ(recordedFrames.size(), 2u);
        EXPECT_LT(recordedFrames[1].at("DrcBayer")[0].max, 4095 << 4) << "frame 1 saturates";
        toneMapped[i] = at(recordedWindows[1].at("DrcBayer"), 0, 0) >> 4;  // 12-bit o in the 16-bit image
    }
    // At the watched site strength 128 gives o = t >> 8, so t lies in [256 o, 256 o + 255].
    const int64_t lowest = int64_t{toneMapped[0]} * 256, highest = lowest + 255;
    EXPECT_GE(toneMapped[1], ((129 * lowest - 131072) >> 7) >> 8);
    EXPECT_LE(toneMapped[1], ((129 * highest - 131072) >> 7) >> 8);
}

}  // namespace
