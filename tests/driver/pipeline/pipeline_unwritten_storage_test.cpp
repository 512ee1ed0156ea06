// Stage outputs, work planes and work buffers taken without clearing (PlaneFill::
// PictureUncleared, plane_pool Any and Unwritten, UnwrittenGrowth vectors) must be written
// whole before anything reads them. Whole runs in process, each with another marker byte in
// storage taken unwritten: every stage's output, border included, and every file the run
// writes must be the same whatever the marker. Sizes even and odd, the default chain, every
// stage, and the main path's resizer to an odd size; with every stage's output watched after
// the chain, and without (outputs then go back to the pool as soon as their readers ran).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "driver/pipeline_assembly.h"
#include "driver/run_simulator.h"
#include "vpp_core/image.h"
#include "vpp_core/processing_module.h"
#include "vpp_core/unwritten_growth.h"

namespace {

using driver_test::readFile;
using driver_test::ScratchDir;
using driver_test::writeFile;

// Per frame, per stage: a checksum of every plane it handed on, border included.
using FrameSums = std::map<std::string, uint64_t>;
std::vector<FrameSums> recorded;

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
        for (int p = 0; p < image->getPlaneCount(); ++p) sum = checksum(*image->getPlane(p), sum);
        frame[stage->getName()] = sum;
    }
    recorded.push_back(frame);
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

// A run of `config` with `markerByte` in storage taken unwritten; with `watch`, every
// chain stage's output is recorded after the chain (and so kept to the end of the frame).
RunResult runWith(const std::string& config, int markerByte, bool watch) {
    recorded.clear();
    writeFile("run.ini", config);
    unwritten_growth::setMarkerByte(markerByte);
    if (watch) setChainObserver(recordStages);
    const char* const argv[] = {"pipeline_sim", "-pf", "run.ini"};
    ::testing::internal::CaptureStdout();
    const int status = runSimulator(3, argv);
    ::testing::internal::GetCapturedStdout();
    setChainObserver(nullptr);
    unwritten_growth::setMarkerByte(unwritten_growth::kMarkerByte);
    EXPECT_EQ(status, 0);
    return {recorded, readFile("out_frame0_out0001.bmp") + readFile("out_frame1_out0001.bmp") + readFile("out.yuv")};
}

const char* const kEveryStage =
    "[SENSOR]\nlsc_enable = 1\nawb_enable = 1\ncc_enable = 1\nadpf_enable = 1\ncac_enable = 1\n"
    "[DPCC]\ndpcc_enable = 1\n[DENOISE2D]\nDENOISE2D_enable = 1\n[DENOISE3D]\nDenoise3D_enable = 1\n"
    "[DEMOSAIC]\ncac_enable = 1\n[CNR2]\ncnr2_enable = 1\n[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\n"
    "[CPROC]\ncproc_enable = 1\n[GWDR]\nGWDR_enable = 1\n[DEFOG]\nDEFOG_enable = 1\n"
    "[Green_Balance]\ngreen_balance_enable = 1\n";
const char* const kResizedToOddSize = "[RESIZE]\nresize_enable = 1\nwidth_out = 61\nheight_out = 43\n";

struct StorageCase {
    const char* name;
    int width, height;
    std::string sections;
};

TEST(UnwrittenStorage, StageOutputsDoNotDependOnWhatTheStorageHeld) {
    const StorageCase cases[] = {
        {"default chain, 98x66", 98, 66, ""},
        {"every stage, 98x66", 98, 66, kEveryStage},
        {"default chain, 97x67", 97, 67, ""},
        {"every stage, 97x67", 97, 67, kEveryStage},
        {"every stage, 97x67, resized to 61x43", 97, 67, std::string(kEveryStage) + kResizedToOddSize},
    };
    const int markers[2] = {0x5A, 0xA5};
    for (const StorageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeTexturedRaw("in0.raw", c.width, c.height, 0);
        writeTexturedRaw("in1.raw", c.width, c.height, 5);
        const std::string config = "[read]\noutputname = out\nwidth = " + std::to_string(c.width) +
                                   "\nheight = " + std::to_string(c.height) +
                                   "\nframes = 2\ndump_yuv_video = 1\nyuv_video_filename = out.yuv\n"
                                   "[HDR0]\nfilename = in.raw\nbit = 12\n" +
                                   c.sections;
        RunResult watched[2], released[2];
        for (int r = 0; r < 2; ++r) {
            watched[r] = runWith(config, markers[r], true);
            released[r] = runWith(config, markers[r], false);
        }
        ASSERT_EQ(watched[0].stages.size(), 2u);
        ASSERT_EQ(watched[1].stages.size(), 2u);
        for (size_t f = 0; f < 2; ++f)
            for (const auto& stage : watched[0].stages[f])
                EXPECT_EQ(stage.second, watched[1].stages[f].at(stage.first)) << "frame " << f << ", " << stage.first;
        EXPECT_FALSE(watched[0].files.empty());
        EXPECT_TRUE(watched[0].files == watched[1].files) << "the pictures or the video differ";
        EXPECT_TRUE(released[0].files == released[1].files) << "the pictures or the video differ (outputs released)";
        EXPECT_TRUE(released[0].files == watched[0].files) << "watching the stages changed the pictures";
    }
}

}  // namespace
