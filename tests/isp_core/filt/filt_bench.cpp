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

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/filt/src/v2/filt.h"
#include "vpp_core/processing_module.h"

namespace {

void store(globalRegiVari& r, uint32_t address, uint32_t value) {
    storeRegister(r, address, static_cast<int32_t>(value));
}

// The [DEMOSAIC] defaults, with the chromatic-aberration correction on.
void program(globalRegiVari& r, int width, int height) {
    using namespace dmsc;
    store(r, ISP_DMSC_CTRL, (1u << 1) | (1u << 2) | (1u << 3) | (8u << 8) | (4u << 24));
    store(r, ISP_DMSC_DEMOIRE, 255u | (256u << 21));
    store(r, ISP_DMSC_DEMOIRE_EDGE, 40u | (4u << 9) | (250u << 13));
    store(r, ISP_DMSC_DEMOIRE_AREA, (15u << 8) | 8u);
    store(r, ISP_DMSC_SHARPEN_FACTOR, (50u << 12) | 50u);
    store(r, ISP_DMSC_SHARPEN_CLIP, (1000u << 12) | 1000u);
    store(r, ISP_DMSC_SHARPEN_T, 18u | (3u << 12) | (26u << 16) | (3u << 28));
    store(r, ISP_DMSC_SHARPEN_R, (256u << 18) | (128u << 9));
    store(r, ISP_DMSC_SHARPEN_LINE, (3u << 24) | (24u << 12) | 8u);
    store(r, ISP_DMSC_SHARPEN_LINE_R, 256u << 9);
    store(r, ISP_DMSC_LINE_T, 0x0A102102u);
    store(r, ISP_DMSC_DEPURPLE_T, 0x00084084u);
    store(r, ISP_DMSC_DEPURPLE, (3u << 12) | (8u << 8) | 140u);
    store(r, ISP_DMSC_SKIN_CB_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_CR_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_Y_THR, 4095u << 12);
    store(r, ISP_CAC_CTRL, 1u);
    const uint32_t centre = (static_cast<uint32_t>(height / 2) << 16) | static_cast<uint32_t>(width / 2);
    const uint32_t active[7] = {4u, centre, (20u << 16) | 30u, (10u << 16) | 12u, (5u << 16) | 7u, (4u << 16) | 16u,
                                (4u << 16) | 16u};
    for (int k = 0; k < 7; ++k) r.cacActive[k] = static_cast<int32_t>(active[k]);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    auto record = makeResetRegisterRecord();
    program(*record, width, height);

    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 1;
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 2048.0 + 1200.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + ((noise >> 24) & 63);
            *input->getPlane(0)->getPixel(x, y) = static_cast<int32_t>(v) << 4;
        }

    dmsc::FiltDebugFiles debugFiles(".");
    double first = 0.0, rest = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        algmod::Isp64Filt stage("Filt", record.get());
        stage.setDebugFiles(&debugFiles);
        CountingModule sink("sink");
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        const auto start = std::chrono::steady_clock::now();
        stage.process(input.get());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (frame == 0 ? first : rest) += seconds;
    }
    std::fprintf(stderr, "Filt %dx%d: first frame (with debug files) %.3f s, later frames %.3f s each\n", width,
                 height, first, rest / (frames - 1));
    return 0;
}
