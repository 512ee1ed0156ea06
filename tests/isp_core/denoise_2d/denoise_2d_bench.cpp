// 2-D denoise benchmark: IspDenoise2D on a 1920x1080 16-bit mosaic with sigma 4 and strength
// 100. Prints the mean time per frame for the OpenMP team the environment gives
// (OMP_NUM_THREADS). Built only on request (target denoise_2d_bench), never run by CTest.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <omp.h>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"
#include "vpp_core/processing_module.h"

int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto record = makeResetRegisterRecord();
    storeRegister(*record, reg::ISP_DENOISE2D_CTRL, 1);
    storeRegister(*record, reg::ISP_DENOISE2D_STRENGTH, 100);
    denoise2dSigma = 4.0;

    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 1;
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 2048.0 + 1200.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + ((noise >> 24) & 63);
            *input->getPlane(0)->getPixel(x, y) = static_cast<int32_t>(v) << 4;
        }

    double total = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        algmod::IspDenoise2D stage("2DNR", record.get());
        CountingModule sink("sink");
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        const auto start = std::chrono::steady_clock::now();
        stage.process(input.get());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::fprintf(stderr, "2DNR %dx%d, %d OpenMP threads: %.3f s per frame\n", width, height, omp_get_max_threads(),
                 total / frames);
    return 0;
}
