// Stage outputs and work planes whose storage is not cleared first (PlaneFill::Border) must be
// written whole before anything reads them. Whole runs in process, each after the plane pool
// was filled with storage holding a different pattern: every stage's output, border included,
// and every file the run writes must be the same whatever the storage held.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../driver_test_support.h"
#include "driver/pipeline_assembly.h"
#include "driver/run_simulator.h"
#include "vpp_core/image.h"
#include "vpp_core/processing_module.h"

namespace {

using driver_test::readFile;
using driver_test::ScratchDir;
using driver_test::writeFile;

// Per frame, per stage: a checksum of every plane it handed on, border included.
using FrameSums = std::map<std::string, uint64_t>;
std::vector<FrameSums> recorded;
std::set<std::pair<int, int>> planeSizes;  // width, height of every plane seen

uint64_t checksum(const ImageComponent& plane, uint64_t sum) {
    const int b = plane.getBorder();
    for (int y = -b; y < plane.getHeight() + b; ++y)
        for (int x = -b; x < plane.getWidth() + b; ++x)
            sum = sum * 1099511628211ull + static_cast<uint32_t>(*plane.getPixel(x, y));
    return sum;
}

void recordStages(const std::vector<ProcessingModule*>& stages) {
    FrameSums frame;
    for (const ProcessingModule* stage : stages) {
        const Image* image = stage->getLastOutput();
        if (image == nullptr) continue;
        uint64_t sum = 14695981039346656037ull;
        for (int p = 0; p < image->getPlaneCount(); ++p) {
            const ImageComponent& plane = *image->getPlane(p);
            sum = checksum(plane, sum);
            planeSizes.insert({plane.getWidth(), plane.getHeight()});
            planeSizes.insert({plane.getWidth(), plane.getHeight() + 2});  // the defect correction's line images
        }
        frame[stage->getName()] = sum;
    }
    recorded.push_back(frame);
}

// Leaves storage holding `pattern` in the plane pool for every plane size the runs use: the
// planes taken here first take whatever storage of the size the pool kept.
void poisonPool(int32_t pattern) {
    for (const auto& size : planeSizes) {
        std::vector<std::unique_ptr<ImageComponent>> planes;
        for (int k = 0; k < 16; ++k) {
            planes.push_back(std::make_unique<ImageComponent>(size.first, size.second, 16, 1, 1));
            planes.back()->fill(pattern + k);
        }
    }
}

// A 12-bit frame with detail everywhere, so every filter has work to do.
void writeTexturedRaw(const std::string& name, int width, int height, int seed) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = (x * 37 + y * 91 + ((x * y + seed) % 23) * 101 + (x / 8 + y / 8) % 2 * 1500) & 0xFFF;
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        }
    writeFile(name, bytes);
}

struct RunResult {
    std::vector<FrameSums> stages;
    std::string files;  // the pictures and the video, one after the other
};

RunResult runWith(const std::string& config) {
    recorded.clear();
    writeFile("run.ini", config);
    setChainObserver(recordStages);
    const char* const argv[] = {"pipeline_sim", "-pf", "run.ini"};
    ::testing::internal::CaptureStdout();
    const int status = runSimulator(3, argv);
    ::testing::internal::GetCapturedStdout();
    setChainObserver(nullptr);
    EXPECT_EQ(status, 0);
    return {recorded, readFile("out_frame0_out0001.bmp") + readFile("out_frame1_out0001.bmp") + readFile("out.yuv")};
}

const char* const kEveryStage =
    "[SENSOR]\nlsc_enable = 1\nawb_enable = 1\ncc_enable = 1\nadpf_enable = 1\ncac_enable = 1\n"
    "[DPCC]\ndpcc_enable = 1\n[DENOISE2D]\nDENOISE2D_enable = 1\n[DENOISE3D]\nDenoise3D_enable = 1\n"
    "[DEMOSAIC]\ncac_enable = 1\n[CNR2]\ncnr2_enable = 1\n[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\n"
    "[CPROC]\ncproc_enable = 1\n[GWDR]\nGWDR_enable = 1\n[DEFOG]\nDEFOG_enable = 1\n"
    "[Green_Balance]\ngreen_balance_enable = 1\n";

TEST(UnwrittenStorage, StageOutputsDoNotDependOnWhatTheStorageHeld) {
    const struct {
        const char* name;
        const char* sections;
    } configs[] = {{"default chain", ""}, {"every stage", kEveryStage}};
    for (const auto& c : configs) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeTexturedRaw("in0.raw", 98, 66, 0);
        writeTexturedRaw("in1.raw", 98, 66, 5);
        const std::string config =
            std::string("[read]\noutputname = out\nwidth = 98\nheight = 66\nframes = 2\ndump_yuv_video = 1\n"
                        "yuv_video_filename = out.yuv\n[HDR0]\nfilename = in.raw\nbit = 12\n") +
            c.sections;
        runWith(config);  // learns the plane sizes
        RunResult runs[2];
        const int32_t patterns[2] = {0x5A5A5A5A, -77};
        for (int r = 0; r < 2; ++r) {
            poisonPool(patterns[r]);
            runs[r] = runWith(config);
        }
        ASSERT_EQ(runs[0].stages.size(), 2u);
        ASSERT_EQ(runs[1].stages.size(), 2u);
        for (size_t f = 0; f < 2; ++f)
            for (const auto& stage : runs[0].stages[f])
                EXPECT_EQ(stage.second, runs[1].stages[f].at(stage.first)) << "frame " << f << ", " << stage.first;
        EXPECT_FALSE(runs[0].files.empty());
        EXPECT_TRUE(runs[0].files == runs[1].files) << "the pictures or the video differ";
    }
}

}  // namespace
