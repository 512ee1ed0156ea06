// White-balance firmware benchmark: awbDriver on the sample calibration at 1920x1080 with
// every switch on, frame 0 and then adapted frames from a fixed grey measurement. Prints the
// mean time of an adapted frame and how many frames adapted. Built only on request (target
// awb_bench), never run by CTest.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "calib/awb_firmware.h"
#include "calib/calib_db.h"
#include "calib/calib_db_store.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string calibration = argc > 2 ? argv[2] : PIPELINE_SOURCE_DIR "/examples/calib/sample_calib.xml";
    std::cout.setstate(std::ios::failbit);  // the reader's trace
    if (CalibDb::LoadCalibDb(calibration) != CalibDbReadResult::Ok) {
        std::fprintf(stderr, "cannot read %s\n", calibration.c_str());
        return 1;
    }
    IspSim* sim = createIspSim(0, 4096);
    if (!sim) return 1;
    globalRegiVari& r = *sim->regiVari;
    storeRegister(r, reg::ISP_ACQ_H_SIZE, 1920);
    storeRegister(r, reg::ISP_ACQ_V_SIZE, 1080);
    storeRegister(r, reg::ISP_OUT_H_SIZE_SHD, 1920);
    storeRegister(r, reg::ISP_OUT_V_SIZE_SHD, 1080);
    awb_enable = cc_enable = lsc_enable = 1;
    if (awbDriver(sim, calibDbHandle, 0, 0.02f, 2.0f) != 0) {
        std::fprintf(stderr, "frame 0: %s\n", awbFailureReason().c_str());
        return 1;
    }
    int adapted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= frames; ++i) {
        // A slightly warm grey with a quarter of the pixels white.
        storeRegister(r, reg::ISP_AWB_WHITE_CNT, 500000);
        storeRegister(r, reg::ISP_AWB_MEAN, 120 << 16 | 124 << 8 | 134);
        for (uint32_t b = 0; b < 16; ++b) storeRegister(r, reg::ISP_HIST_BIN_0 + 4 * b, 1000 * (b + 1));
        storeRegister(r, reg::ISP_HIST_PROP, 0);  // the output step of an adapted frame sets it again
        awbDriver(sim, calibDbHandle, i, 0.02f, 2.0f);
        if (registerBits(r, reg::ISP_HIST_PROP) != 0) ++adapted;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("awbDriver, 1920x1080, all switches: %.1f us per adapted frame (%d of %d frames adapted)\n",
                1e6 * seconds / frames, adapted, frames);
    awbRelease();
    destroyIspSim(sim);
    return 0;
}
