// Earlier demosaic filter benchmark: v1::Isp64Filt on a 1920x1080 16-bit mosaic,
// single-threaded, with the [DEMOSAIC] reader's defaults, false-colour removal and the
// chromatic-aberration correction on. Prints the mean time per frame. Built only on
// request (target filt_v1_bench), never run by CTest.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../bench_mosaic.h"
#include "../bench_stage.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/filt/src/v1/filt.h"

namespace {

void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

void program(globalRegiVari& r, int width, int height) {
    store(r, reg::ISP_DEMOSAIC, 4);
    const uint32_t words[][2] = {{0x2530, 26}, {0x2534, 44}, {0x2528, 13}, {0x252C, 5},  {0x2540, 12},
                                 {0x253C, 16}, {0x2544, 10}, {0x2548, 6},  {0x254C, 2}, {0x2538, 0x32040}};
    for (const auto& w : words) store(r, w[0], w[1]);
    // Filter on, modes 3 and 3, kernel 4, false-colour removal with thresholds 5, 5, level 8.
    store(r, reg::ISP_FILT_MODE, 0x4F3u | ((((8u << 6 | 5u) << 6 | 5u) << 1 | 1u) << 12));
    store(r, reg::ISP_CAC_CTRL, 1u);
    const uint32_t centre = (static_cast<uint32_t>(height / 2) << 16) | static_cast<uint32_t>(width / 2);
    const uint32_t active[7] = {4u, centre, (20u << 16) | 30u, (10u << 16) | 12u, (5u << 16) | 7u, (4u << 16) | 16u,
                                (4u << 16) | 16u};
    for (int k = 0; k < 7; ++k) r.cacActive[k] = static_cast<int32_t>(active[k]);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto record = makeResetRegisterRecord();
    program(*record, width, height);
    const std::unique_ptr<Image> input = makeBenchMosaic(width, height);

    const double mean = meanOf(timeStageFrames<algmod::v1::Isp64Filt>("Filt", record.get(), input.get(), frames));
    std::fprintf(stderr, "Filt v1 %dx%d, one thread: %.3f s per frame\n", width, height, mean);
    return 0;
}
