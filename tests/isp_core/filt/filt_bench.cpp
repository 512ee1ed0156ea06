// Demosaic filter benchmark: Isp64Filt on a 1920x1080 16-bit mosaic, single-threaded.
// Prints the time of the first frame (which also writes the debug files) and the mean of
// the following frames. Built only on request (target filt_bench), never run by CTest.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../../planned_outputs.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "filt_bench_registers.h"
#include "isp_core/filt/src/v2/filt.h"
#include "vpp_core/processing_module.h"


int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    // At least two frames run whatever the argument says, because the mean below divides by frames
    // - 1. Text that atoi cannot read gives 0 and so also ends up as 2.
    const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    auto record = makeResetRegisterRecord();
    filt_bench::program(*record, width, height);

    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 1;
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps modulo 2^32, and the fixed seed gives every run the same
            // mosaic.
            noise = noise * 1664525u + 1013904223u;
            // The wave spans 848 to 3248 and the noise adds 0 to 63, so v stays within 12 bits (at
            // most 3311) before the shift by 4 places it in a 16-bit sample.
            const double v = 2048.0 + 1200.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + ((noise >> 24) & 63);
            *input->getPlane(0)->getPixel(x, y) = static_cast<int32_t>(v) << 4;
        }

    for (const char* file : dmsc::kDebugFileNames) test_outputs::plan(output_kinds::kDebugFile, {std::string("./") + file});
    // One object serves every frame: the first frame uses it up, so the later timings hold no file
    // writing.
    dmsc::FiltDebugFiles debugFiles(".");
    double first = 0.0, rest = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        algmod::Isp64Filt stage("Filt", record.get());
        stage.setDebugFiles(&debugFiles);
        CountingModule sink("sink");
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        // Building and initialising the stage stay outside the measured span; only process()
        // counts.
        const auto start = std::chrono::steady_clock::now();
        stage.process(input.get());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (frame == 0 ? first : rest) += seconds;
    }
    std::fprintf(stderr, "Filt %dx%d: first frame (with debug files) %.3f s, later frames %.3f s each\n", width,
                 height, first, rest / (frames - 1));
    return 0;
}
