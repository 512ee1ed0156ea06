// Single-stage benchmark: one of the heavy stages on a 1920x1080 frame (16-bit noisy ramp,
// a few hot pixels), console lines dropped. Prints the median time per frame for the
// OpenMP team of the environment (OMP_NUM_THREADS) and a checksum of the output planes,
// so two builds can be compared byte for byte. Built only on request (bench/stage_bench.sh),
// never run by CTest.
//
//   stage_bench STAGE [FRAMES] [WIDTH HEIGHT]   STAGE: 2DNR Cnr CNR2 Dpcc Dpf Filt Denoise3D EE
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "../dpcc/dpcc_test_support.h"
#include "../filt/filt_bench_registers.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/cnr/src/default/cnr.h"
#include "isp_core/cnr2/src/default/cnr2.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_registers.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"
#include "isp_core/filt/src/v2/filt.h"
#include "vpp_core/processing_module.h"

namespace {

// 64-bit FNV-1a over every sample of every plane of the picture.
uint64_t checksum(const Image& image) {
    uint64_t h = 1469598103934665603ull;
    const ImageInfo& info = image.getInfo();
    for (int p = 0; p < 3; ++p) {
        const ImageComponent* plane = image.getPlane(p);
        // A plane the picture lacks is skipped and leaves the sum untouched.
        if (plane == nullptr) continue;
        for (int y = 0; y < plane->getHeight(); ++y) {
            const int32_t* row = plane->getPixel(0, y);
            for (int x = 0; x < plane->getWidth(); ++x) {
                // Each sample goes in as one 32-bit word and the multiplication follows the xor,
                // so the result depends on the order of the samples as well as on their values.
                // Changing the scan order changes every checksum.
                h ^= static_cast<uint32_t>(row[x]);
                h *= 1099511628211ull;
            }
        }
        // A gray picture ends after plane 0, whatever the picture returns for the other planes.
        if (info.colorFormat == P_COLOR_GRAY) break;
    }
    return h;
}

// The picture depends only on the size, the format and the seed, so repeated runs feed a stage
// identical samples and their checksums can be compared.
std::unique_ptr<Image> makeInput(int width, int height, int format, unsigned seed) {
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, format, 16, 16)));
    input->ImageNumber = 1;
    const int planes = format == P_COLOR_GRAY ? 1 : 3;
    // One generator runs on through all planes, so planes get different noise although they share
    // the same wave.
    uint32_t noise = seed;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y) {
            int32_t* row = input->getPlane(p)->getPixel(0, y);
            for (int x = 0; x < width; ++x) {
                // A linear congruential step that relies on unsigned arithmetic wrapping at 2^32.
                noise = noise * 1664525u + 1013904223u;
                // The wave swings by 1200 around 2048 + 300 p and the noise adds 0 to 63. The
                // largest value, in plane 2, stays below 2648 + 1200 + 63 = 3911, and 3911 << 4 =
                // 62576 still fits 16 bits.
                const double v = 2048.0 + 300.0 * p + 1200.0 * std::sin(x / 37.0) * std::cos(y / 23.0) +
                                 ((noise >> 24) & 63);
                // About one sample in 5000 becomes a hot pixel, some 415 per plane at 1920x1080.
                // Its 0xFFF0 is 4095 << 4, above anything the ramp reaches. Normal samples are cut
                // to an integer before the shift, so their low four bits are zero.
                row[x] = (noise >> 8) % 5000 == 0 ? 0xFFF0 : static_cast<int32_t>(v) << 4;
            }
        }
    return input;
}

// The steady clock never steps back, so a change of the system time cannot distort a measurement.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stage_bench STAGE [FRAMES] [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string name = argv[1];
    // At least one frame is run, because the median below indexes into the list of times. Text
    // that is no number gives 0 from atoi and so also one frame.
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The size counts only when both numbers are given: "EE 3 640" still runs at 1920x1080.
    const int width = argc > 4 ? std::atoi(argv[3]) : 1920, height = argc > 4 ? std::atoi(argv[4]) : 1080;
    auto record = makeResetRegisterRecord();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char scratch[] = "/tmp/stage_bench_XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;

    // These stages get a picture with one plane of raw samples, the others three RGB planes.
    const bool bayer = name == "2DNR" || name == "Dpcc" || name == "Dpf" || name == "Filt" || name == "Denoise3D";
    std::unique_ptr<Image> input = makeInput(width, height, bayer ? P_COLOR_GRAY : P_COLOR_RGB, 12345);
    // The files the stages write in the scratch directory, planned as a run plans them.
    for (const char* file : dmsc::kDebugFileNames)
        test_outputs::plan(output_kinds::kDebugFile, {std::string(scratch) + "/" + file});
    const algmod::dnr3d::StateFiles stateFiles(scratch);
    for (const char* file : {algmod::dnr3d::kReferenceFile, algmod::dnr3d::kLastSensorFile,
                             algmod::dnr3d::kLastLastSensorFile})
        test_outputs::plan(output_kinds::kStateFile, {stateFiles.path(file)});
    // Created once and lent to the Filt stage of every frame by pointer, so it has to outlive the
    // loop.
    dmsc::FiltDebugFiles debugFiles(scratch);
    std::vector<double> times;
    // Overwritten in each pass: the printed checksum is that of the last frame.
    uint64_t sum = 0;
    // Each pass builds a new stage on the same record, so what must carry over from one frame to
    // the next has to live in the record, in the driver globals or in the scratch directory.
    for (int frame = 0; frame < frames; ++frame) {
        std::unique_ptr<algmod::IspStage> stage;
        std::unique_ptr<algmod::IspDpcc> dpcc;  // Dpf's side inputs
        if (name == "2DNR") {
            // In each branch the registers and driver globals are set before the stage is
            // constructed, so they are in place whenever the stage reads them.
            storeRegister(*record, reg::ISP_DENOISE2D_CTRL, 1);
            storeRegister(*record, reg::ISP_DENOISE2D_STRENGTH, 100);
            denoise2dSigma = 4.0;
            stage = std::make_unique<algmod::IspDenoise2D>("2DNR", record.get());
        } else if (name == "Cnr") {
            storeRegister(*record, reg::ISP_CTRL, 1 << 17);
            storeRegister(*record, algmod::CNR_THRESHOLD_C1, 6553);
            storeRegister(*record, algmod::CNR_THRESHOLD_C2, 6553);
            stage = std::make_unique<algmod::Isp64Cnr>("Cnr", record.get());
        } else if (name == "CNR2") {
            cnr2_enable = 1;
            auto cnr2 = std::make_unique<algmod::IspCNR2>("CNR2", record.get());
            cnr2->setSensorDirectory(scratch);
            stage = std::move(cnr2);
        } else if (name == "Dpcc" || name == "Dpf") {
            dpcc_test::programDriverValues(*record);
            storeRegister(*record, reg::ISP_DPF_MODE, 0x81);
            storeRegister(*record, reg::ISP_CTRL, 0x80);
            // The second value keeps bit 7 of 0x80 and adds bit 9 (0x200). It goes through
            // writeRegister instead of storeRegister, and it has to come last for 0x280 to remain.
            writeRegister(record.get(), reg::ISP_CTRL, 0x280);
            dpcc = std::make_unique<algmod::IspDpcc>("Dpcc", record.get());
            // For "Dpcc" itself the stage pointer stays empty, which later selects dpcc as the
            // timed stage.
            if (name == "Dpf") stage = std::make_unique<algmod::Isp64Dpf>("Dpf", record.get());
        } else if (name == "Filt") {
            filt_bench::program(*record, width, height);
            auto filt = std::make_unique<algmod::Isp64Filt>("Filt", record.get());
            filt->setDebugFiles(&debugFiles);
            stage = std::move(filt);
        } else if (name == "Denoise3D") {
            denoise3dDriverMode = 1;
            denoise3dSensorGain = 8.0f;
            denoise3dStrength = 100;
            storeRegister(*record, algmod::dnr3d::ISP_DENOISE3D_CTRL_SHD, 1);
            // The stage is new in every pass, so the frame number comes from the loop: 0 for the
            // first frame, then rising by one.
            record->sensorFrameCount[0] = frame;
            auto d3 = std::make_unique<algmod::IspDenoise3D>("Denoise3D", record.get());
            d3->setStateDirectory(scratch);
            stage = std::move(d3);
        } else if (name == "EE") {
            edge_enhan_enable = 1;
            edge_enhan_strength = 128;
            eeDriverMode = 1;
            eeSensorGain = 8.0f;
            stage = std::make_unique<algmod::IspEdgeEnhancement>("EDGE_ENHANCEMENT", record.get());
        } else {
            std::fprintf(stderr, "stage_bench: unknown stage %s\n", name.c_str());
            return 2;
        }
        CountingModule sink("sink");
        // init receives this local copy, so the input picture keeps its own description for the
        // next frame.
        ImageInfo info = input->getInfo();
        Image* in = input.get();
        // Three set-ups follow: Dpcc alone, Dpf fed by a finished Dpcc, and any other stage alone.
        if (dpcc) {
            dpcc->connectOutput(&sink);
            dpcc->init(info);
            if (stage) {
                // The defect-pixel stage runs outside the timing; the pre-filter reads its side images.
                dpcc->process(in);
                // Dpf is initialised with the format Dpcc puts out, not with that of the benchmark
                // picture.
                ImageInfo carrier = dpcc->getOutputInfo();
                auto* dpf = static_cast<algmod::Isp64Dpf*>(stage.get());
                dpf->connectOutput(&sink);
                dpf->init(carrier);
                // The side images are fetched after dpcc->process, once they belong to this frame.
                for (int slot = 0; slot < algmod::Isp64Dpf::kInputCount; ++slot)
                    dpf->setInputImage(slot, dpcc->getPrefilterInput(slot));
                in = dpcc->getOutputImage();
            }
        } else {
            stage->connectOutput(&sink);
            stage->init(info);
        }
        algmod::IspStage& timed = stage ? *stage : *dpcc;
        // Only process is timed. Construction, register programming and init lie before the start,
        // the checksum after the stop.
        const auto start = std::chrono::steady_clock::now();
        timed.process(in);
        times.push_back(secondsSince(start));
        sum = checksum(*timed.getOutputImage());
    }
    // With an even number of frames the upper of the two middle times is reported: for 4 frames
    // index 2, the third smallest. The median keeps one slow first frame from shifting the result.
    std::sort(times.begin(), times.end());
    std::fprintf(stderr, "%s %dx%d, %d threads: %.3f s per frame (median of %d), output %016llx\n", name.c_str(),
                 width, height, omp_get_max_threads(), times[times.size() / 2], frames,
                 static_cast<unsigned long long>(sum));
    // The directory name is the fixed prefix plus the characters mkdtemp chose, so it reaches the
    // shell as one word.
    std::string cleanup = std::string("rm -rf ") + scratch;
    // A failed removal gives exit status 1 although the result has already been printed.
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
