// Earlier 2-D denoise benchmark: v1::IspDenoise2D on the 1920x1080 16-bit mosaic of the
// current stage's benchmark, with the sigma-4 Gaussian weights, strength 100 and the
// pregamma curves. Prints the mean time per frame (stderr) for the OpenMP team of the
// environment and a hash of the output samples (stdout), so runs with different thread
// counts can be compared. Built only on request (target denoise_2d_v1_bench).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <omp.h>

#include "../bench_mosaic.h"
#include "../bench_stage.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/denoise_2d/src/v1/denoise_2d.h"

int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto record = makeResetRegisterRecord();
    storeRegister(*record, reg::ISP_DENOISE2D_CTRL_SHD, 1);
    storeRegister(*record, reg::ISP_DENOISE2D_STRENGTH_SHD, 127 << 7 | 100);
    // Gaussian weights of sigma 4, packed as the frame start writes them.
    int32_t w[60];
    for (int i = 0; i < 60; ++i) w[i] = std::min(4095, static_cast<int>(std::exp(-(i * i) / 32.0) * 4095.0 + 0.5));
    for (int k = 0; k < 12; ++k) {
        const uint32_t a = static_cast<uint32_t>(w[5 * k] | w[5 * k + 1] << 12 | (w[5 * k + 2] >> 6) << 24);
        const uint32_t b = static_cast<uint32_t>(w[5 * k + 3] | w[5 * k + 4] << 12 | (w[5 * k + 2] & 0x3F) << 24);
        storeRegister(*record, reg::ISP_DENOISE2D_WEIGHT_0_SHD + 8 * k, static_cast<int32_t>(a));
        storeRegister(*record, reg::ISP_DENOISE2D_WEIGHT_0_SHD + 8 * k + 4, static_cast<int32_t>(b));
    }

    const std::unique_ptr<Image> input = makeBenchMosaic(width, height);

    uint64_t hash = 1469598103934665603ull;
    const auto hashFirstFrame = [&](algmod::v1::IspDenoise2D& stage, int frame) {
        if (frame != 0) return;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                hash = (hash ^ static_cast<uint32_t>(*stage.getOutputImage()->getPlane(0)->getPixel(x, y))) *
                       1099511628211ull;
    };
    const double mean =
        meanOf(timeStageFrames<algmod::v1::IspDenoise2D>("2DNR", record.get(), input.get(), frames, hashFirstFrame));
    std::fprintf(stderr, "2DNR v1 %dx%d, %d OpenMP threads: %.3f s per frame\n", width, height,
                 omp_get_max_threads(), mean);
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
