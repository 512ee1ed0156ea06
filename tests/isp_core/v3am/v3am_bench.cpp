// Benchmark of the 3A stage on a 1920x1080 20-bit frame with V3AM_enable: statistics,
// both sample files (in the working directory), firmware and simulation, three frames.
// Built only on request (target v3am_bench), not a test.
#include <chrono>
#include <cstdio>
#include <memory>

#include "driver/shared/register_file.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/v3am/src/default/v3am.h"

int main() {
    constexpr int kWidth = 1920, kHeight = 1080;
    V3AM_enable = 1;
    auto record = makeResetRegisterRecord();
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 20, 20)));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) *input->getPlane(0)->getPixel(x, y) = ((x * 977 + y * 131) % 4096) << 8;
    input->ImageNumber = 1;
    CountingModule sink("sink");
    for (int frame = 0; frame < 3; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        algmod::Isp64V3am stage("3AM", record.get());
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        stage.process(input.get());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "frame %d: %.1f ms\n", frame, ms);
    }
    return 0;
}
