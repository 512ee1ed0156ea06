// Defect-pixel correction and denoise pre-filter benchmark: Dpcc (the driver's set-up) and
// Dpf (filter on, white-balance gains) on a 1920x1080 16-bit noisy mosaic with a few hot
// pixels. Prints the mean time per frame of each stage. Built only on request (target
// prefilter_bench), never run by CTest.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../dpcc/dpcc_test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "vpp_core/processing_module.h"

// Builds one synthetic frame, then runs it through newly built stages in each round and times just
// the two process calls. Set-up and init stay outside the measurement, and the totals are divided
// by the number of rounds.
int main(int argc, char** argv) {
    const int width = 1920, height = 1080;
    // atoi gives 0 for text that is not a number; raising it to 1 keeps the divisions at the end
    // valid.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto record = makeResetRegisterRecord();
    dpcc_test::programDriverValues(*record);
    storeRegister(*record, reg::ISP_DPF_MODE, 0x81);
    storeRegister(*record, reg::ISP_CTRL, 0x80);
    // Done last so that the copy picks up the values stored before; 0x280 also keeps the 0x80
    // stored above.
    writeRegister(record.get(), reg::ISP_CTRL, 0x280);

    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 1;
    // A fixed seed and wrapping unsigned arithmetic give the same mosaic in every run, so timings
    // stay comparable.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The largest value is 16384 + 2047 + 8 x 1919 = 33783, so the 16-bit mask never
            // alters a regular sample.
            const int32_t v = 0x4000 + static_cast<int32_t>((noise >> 16) % 2048) + 8 * x;
            *input->getPlane(0)->getPixel(x, y) = (noise >> 8) % 5000 == 0 ? 0xFFF0 : v & 0xFFFF;
        }

    double dpccSeconds = 0, dpfSeconds = 0;
    for (int frame = 0; frame < frames; ++frame) {
        algmod::IspDpcc dpcc("Dpcc", record.get());
        algmod::Isp64Dpf dpf("Dpf", record.get());
        CountingModule counter("counter");
        // Dpcc feeds a counter instead of Dpf; chained, its process call would include the
        // filter's time.
        dpcc.connectOutput(&counter);
        dpf.connectOutput(&counter);
        ImageInfo info = input->getInfo();
        dpcc.init(info);
        // Without the chain Dpf needs its init by hand, with the carrier size that Dpcc reports
        // after its own init.
        ImageInfo carrier = dpcc.getOutputInfo();
        dpf.init(carrier);
        for (int slot = 0; slot < algmod::Isp64Dpf::kInputCount; ++slot)
            dpf.setInputImage(slot, dpcc.getPrefilterInput(slot));
        const auto t0 = std::chrono::steady_clock::now();
        dpcc.process(input.get());
        const auto t1 = std::chrono::steady_clock::now();
        dpf.process(dpcc.getOutputImage());
        const auto t2 = std::chrono::steady_clock::now();
        dpccSeconds += std::chrono::duration<double>(t1 - t0).count();
        dpfSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    std::printf("Dpcc %.3f s/frame, Dpf %.3f s/frame (%dx%d, %d frames)\n", dpccSeconds / frames, dpfSeconds / frames,
                width, height, frames);
    return 0;
}
