// Statistics benchmark: the white-balance, exposure, histogram and stabilisation
// measurements on a 1920x1080 16-bit RGB picture, single-threaded, as a run programs them.
// Prints the mean thread CPU time of each measurement pass and of the four stages (with their picture
// copies). Built only on request (target statistics_bench), never run by CTest.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/aem/src/default/aem.h"
#include "isp_core/awb_meas/src/default/awb_meas.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/vsm/src/default/vsm.h"
#include "vpp_core/processing_module.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The cast keeps the bit pattern, which values such as 0x80000001 need because they exceed the
// positive range of int32_t.
void store(globalRegiVari& r, uint32_t address, uint32_t value) { storeRegister(r, address, static_cast<int32_t>(value)); }

// The programming of a run with ae_enable 1, the white-balance firmware's window and the
// [VSM] section measuring the whole frame.
void program(globalRegiVari& r) {
    store(r, reg::ISP_CTRL, 0x20A97);
    store(r, 0x0510, 1);
    store(r, 0x051C, kWidth);
    store(r, 0x0520, kHeight);
    store(r, reg::AEM_CONF, 0x80000001);
    // A fifth of each side, less one: 1920 / 5 - 1 = 383. The height is also rounded down to an
    // even number, 215 / 2 * 2 = 214. The grid in main repeats both expressions; change them
    // together, or pass and stage measure different areas.
    store(r, reg::ISP_EXP_H_SIZE_SHD, kWidth / 5 - 1);
    store(r, reg::ISP_EXP_V_SIZE_SHD, (kHeight / 5 - 1) / 2 * 2);
    store(r, reg::ISP_HIST_PROP, 0x19);
    store(r, reg::ISP_HIST_H_SIZE, kWidth / 5);
    store(r, reg::ISP_HIST_V_SIZE, kHeight / 5);
    // Six words of four byte-wide ones give 24 weights, and the next store adds the 25th of the
    // 5x5 grid. Main fills its own weights with 1 as well.
    for (uint32_t k = 0; k < 6; ++k) store(r, reg::ISP_HIST_WEIGHT_00TO30 + 4 * k, 0x01010101);
    store(r, reg::ISP_HIST_WEIGHT_44, 1);
    const uint32_t vsm[][2] = {{reg::ISP_VSM_MODE, 3},          {reg::ISP_VSM_H_SIZE, kWidth},
                               {reg::ISP_VSM_V_SIZE, kHeight},  {reg::ISP_VSM_H_SEGMENTS, 4},
                               {reg::ISP_VSM_V_SEGMENTS, 4}};
    for (const auto& w : vsm) store(r, w[0], w[1]);
}

// CPU time of the calling thread: on a shared machine the wall clock also counts the time
// the thread waits for a core.
double threadSeconds() {
    // Zero-initialised, so a failed clock call yields 0 and not an undefined value.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Returns a mean, not a median: the clock is read once before and once after all repeats, which
// keeps its own cost out of the single call. frames must not be 0. Work done by other threads is
// not counted, so the figures hold only for a single-threaded run.
double secondsOf(const std::function<void()>& work, int frames) {
    const double start = threadSeconds();
    for (int i = 0; i < frames; ++i) work();
    return (threadSeconds() - start) / frames;
}

// Construction, connection, init and process all sit inside the measured work, unlike in the
// measurement passes, which call the bare functions. The register record is shared by all repeats
// and must be programmed beforehand.
template <typename Stage>
double stageSeconds(globalRegiVari& r, const char* name, Image& input, const Image* second, int frames) {
    return secondsOf(
        [&] {
            Stage stage(name, &r);
            // Only the histogram stage takes a second picture. For the other types this call is
            // discarded at compile time, so they need no such method.
            if constexpr (std::is_same_v<Stage, algmod::IspHist>) stage.setSecondInput(second);
            CountingModule sink("sink");
            stage.connectOutput(&sink);
            // A fresh copy for each repeat, so nothing init might change in it reaches the next
            // one.
            ImageInfo info = input.getInfo();
            stage.init(info);
            stage.process(&input);
        },
        frames);
}

}  // namespace

int main(int argc, char** argv) {
    // At least one repeat, since the mean divides by this number.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    auto record = makeResetRegisterRecord();
    globalRegiVari& r = *record;
    // Only the stages are driven by these registers. The passes get the same geometry again
    // through the configuration structures below.
    program(r);
    std::unique_ptr<Image> rgb(Image::create(ImageInfo::frame(kWidth, kHeight, P_COLOR_RGB, 16, 16)));
    std::unique_ptr<Image> yuv(Image::create(ImageInfo::frame(kWidth, kHeight, P_COLOR_P422, 16, 16)));
    rgb->ImageNumber = yuv->ImageNumber = 1;
    // A fixed seed makes the picture, and so the work, the same in every run.
    uint32_t noise = 12345;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1664525u + 1013904223u;
                // The wave stays between 10000 and 50000 and the noise adds at most 1023, so no
                // sample exceeds 51023 and 16 bits suffice. Each plane is shifted by 300 columns
                // so that the colours differ.
                const double v = 30000.0 + 20000.0 * std::sin((x + 300 * p) / 57.0) * std::cos(y / 41.0);
                *rgb->getPlane(p)->getPixel(x, y) = static_cast<int32_t>(v) + static_cast<int32_t>((noise >> 20) & 1023);
            }

    // Taken once after the picture has been filled, and shared by all four passes.
    const algmod::RgbPlanes planes = algmod::rgbPlanesOf(*rgb);
    algmod::awbmeas::Config awb;
    awb.awb_enable = awb.awb_mode = 1;
    awb.awb_min_y__max_g = 16;
    awb.awb_max_csum = 255;
    awb.awb_min_c = 255;
    awb.awb_h_size = kWidth;
    awb.awb_v_size = kHeight;
    // Cells of 383 x 214, the values that program() stores in the size registers.
    const algmod::aem::Grid grid{0, 0, kWidth / 5 - 1, (kHeight / 5 - 1) / 2 * 2};
    algmod::hist::Config hist;
    hist.period = 3;
    hist.hSize = kWidth / 5;
    hist.vSize = kHeight / 5;
    for (auto& column : hist.weights) column.fill(1);
    algmod::vsm::Config vsm{0, 0, kWidth, kHeight, 4, 4, true};
    // Built on the record's own row and column sums, current and previous, so the repeated passes
    // work on the arrays of the same record that the stages later receive.
    const algmod::vsm::History history{r.vsmRowSums[0], r.vsmColumnSums[0], r.vsmPrevRowSums[0],
                                       r.vsmPrevColumnSums[0], kVsmHistoryLength};

    // Reads and writes of a volatile object must be carried out, so the compiler cannot drop a
    // measurement whose result is otherwise unused. One number from each result is enough for
    // that.
    volatile uint64_t sink = 0;
    const double tAwb = secondsOf([&] { sink = sink + algmod::awbmeas::measure(awb, planes, kWidth, kHeight).count; }, frames);
    const double tAem = secondsOf([&] { sink = sink + algmod::aem::measureRgb(grid, planes, kWidth, kHeight)[0]; }, frames);
    const double tHist = secondsOf([&] { sink = sink + algmod::hist::calculateHistogram(hist, planes, kWidth, kHeight, nullptr)[3]; }, frames);
    // The cast brings deltaV to the type of the sum; a negative value would wrap, which does not
    // matter here because the sum is never evaluated.
    const double tVsm = secondsOf([&] { sink = sink + static_cast<uint64_t>(algmod::vsm::calculateVsm(vsm, planes, kWidth, kHeight, history).deltaV); }, frames);
    std::fprintf(stderr, "measurement passes %dx%d, one thread, ms per frame: AwbMeas %.2f, AEM %.2f, Hist %.2f, Vsm %.2f, together %.2f\n",
                 kWidth, kHeight, 1e3 * tAwb, 1e3 * tAem, 1e3 * tHist, 1e3 * tVsm, 1e3 * (tAwb + tAem + tHist + tVsm));

    // Same picture and same number of repeats as the passes above, so the difference between the
    // two printed lines is the share of set-up and copying. The histogram stage differs in taking
    // the 4:2:2 picture as its input and the RGB picture as its second.
    const double sAwb = stageSeconds<algmod::Isp64AwbMeas>(r, "AwbMeas", *rgb, nullptr, frames);
    const double sAem = stageSeconds<algmod::Isp64Aem>(r, "AEM", *rgb, nullptr, frames);
    const double sHist = stageSeconds<algmod::IspHist>(r, "Hist", *yuv, rgb.get(), frames);
    const double sVsm = stageSeconds<algmod::IspVsm>(r, "Vsm", *rgb, nullptr, frames);
    std::fprintf(stderr, "stages with set-up and picture copy, ms per frame: AwbMeas %.2f, AEM %.2f, Hist %.2f, Vsm %.2f, together %.2f\n",
                 1e3 * sAwb, 1e3 * sAem, 1e3 * sHist, 1e3 * sVsm, 1e3 * (sAwb + sAem + sHist + sVsm));
    return 0;
}
