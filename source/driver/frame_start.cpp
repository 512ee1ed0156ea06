// Frame start.
#include "driver/frame_start.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "calib/wdr3_firmware.h"
#include "driver/build_profile.h"
#include "driver/dump_case.h"
#include "driver/frame_denoise2d.h"
#include "driver/frame_files.h"
#include "driver/frame_size_registers.h"
#include "driver/frame_tone_curve.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/tuning_gain_codes.h"

namespace {

constexpr uint32_t kMainOutputPath = 0x1000;  // ISP_SENSOR_CTRL bit 12
// A configured sigma this close to 0 means "derive it from the gain".
constexpr double kSigmaUnset = 0.00001;

}  // namespace

int defogLimit(int lowest, float value) {
    return value > static_cast<float>(lowest) ? static_cast<int>(std::fmin(value, 2147483520.0f)) : lowest;
}

void applyDefogSettings(IspSim* sim) {
    // The Bayer tone mapping recomputes its curves without its global strength.
    wdr4CurveUpdate = 1;
    WDR4_global_strength = 0;
    // These follow the gain, but the WDR3 firmware took its copy at configuration, so
    // they reach neither the firmware nor a stage.
    wdr3DefaultStrength = defogLimit(0, 128.0f - 4.0f * sensorGain);
    wdr3DefaultMaxGain = defogLimit(1, 64.0f - 2.0f * sensorGain);
    programDefogColourProcessing(sim);
    // Defog replaces the global tone curve for the rest of the run.
    GWDR_enable = 0;
}

int startFrame(IspSim* context, int frameIndex) {
    if (!context) return 0;
    writeRegisterLogged(context, reg::ISP_CTRL,
                        registerBits(*context->regiVari, reg::ISP_CTRL) | kFrameControlEnables);
    writeRegisterLogged(context, reg::ISP_SENSOR_CTRL,
                        registerBits(*context->regiVari, reg::ISP_SENSOR_CTRL) | kMainOutputPath);
    std::printf("\ngain %f exposure time %f\n", static_cast<double>(sensorGain), static_cast<double>(integration_time));

    if (DEFOG_enable != 0) {
        activeBuildProfile().applyDefog(context);
    } else if (GWDR_enable != 0) {
        programToneCurve(context, sensorGain);
    }

    if (wdr3FirmwareConfig.useDriver != 0) {
        programWdr3Registers(context, wdr3FirmwareConfig);
        updateWdr3Parameters(context, wdr3FirmwareConfig);
    }

    // The sigma derived at the first frame stays for the whole run.
    if (std::fabs(denoise2dSigma) < kSigmaUnset) denoise2dSigma = tuning::denoise2dSigmaFromGain(sensorGain);
    std::printf("\nDENOISE2D sensor gain %f sigma %f\n", static_cast<double>(sensorGain), denoise2dSigma);
    activeBuildProfile().programDenoise2dWeights(context, denoise2dSigma);

    if (dump_case_enable != 0) writeDumpCase(context, simConfig.width, simConfig.height, frameIndex);
    if (frameIndex == 0) removeFrameStateFiles("");
    return 0;
}
