// Benchmark of the Bayer block tone mapping on 1920x1080 20-bit frames (a first and a
// second enabled frame): built only on request (target drc_bayer_bench), not a test.
#include <chrono>
#include <cstdio>
#include <memory>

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
    CountingModule sink("sink");
    for (int frame = 0; frame < 3; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        algmod::IspDrcBayer stage("DrcBayer", record.get());
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        stage.process(input.get());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "frame %d: %.1f ms\n", frame, ms);
    }
    return 0;
}
