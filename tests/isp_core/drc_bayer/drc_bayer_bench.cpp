// Benchmark of the Bayer block tone mapping on 1920x1080 20-bit frames (a first and a
// second enabled frame): built only on request (target drc_bayer_bench), not a test.
#include <cstdio>
#include <memory>
#include <vector>

#include "../bench_stage.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"

int main() {
    constexpr int kWidth = 1920, kHeight = 1080;
    auto record = makeResetRegisterRecord();
    storeRegister(*record, reg::ISP_WDR3_CTRL, 1);
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 20, 20)));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *input->getPlane(0)->getPixel(x, y) = ((x * 977 + y * 131) % 4096) * (x < kWidth / 2 ? 8 : 200);
    input->ImageNumber = 1;
    const std::vector<double> seconds =
        timeStageFrames<algmod::IspDrcBayer>("DrcBayer", record.get(), input.get(), 3);
    for (size_t frame = 0; frame < seconds.size(); ++frame)
        std::fprintf(stderr, "frame %zu: %.1f ms\n", frame, seconds[frame] * 1000.0);
    return 0;
}
