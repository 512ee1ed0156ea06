// Sections `read` and HDR0..HDR2: frame size and count, dump case, YUV video, report,
// Bayer pattern and the input files of the three exposures.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "driver/config_access.h"
#include "driver/input_series.h"
#include "driver/output_name_note.h"
#include "driver/report.h"
#include "driver/shared/run_status.h"
#include "driver/section_readers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/yuv_video.h"
#include "vpp_core/diagnostics.h"

namespace {

// Width code of an input depth in ISP_STITCHING0_EXP_BITS, standing for 2 * code + 6
// bits. Inputs up to 16 bits reach the simulator left-aligned to 16 bits: code 5.
uint32_t exposureWidthCode(int bits) {
    if (bits <= 16) return 5;
    return static_cast<uint32_t>(((bits - 8) >> 1) + 1) & 0xFFu;  // one byte per exposure
}

// Sizes and counts that no run can use are refused here, before the report or the
// video is made; the configuration then ends refused.
int checkFrameKeys() {
    const auto refuse = [](const char* key, const std::string& reason) {
        refuseConfigValue(key, reason);
        return true;
    };
    bool refused = false;
    // A negative start would let a later frame reuse the name of the first frame's
    // register log and truncate it.
    if (start_frame < 0) refused = refuse("start_frame", "frame numbers start at 0 or above");
    if (simConfig.frames <= 0) refused = refuse("frames", "the run would produce no output");
    // The last frame number, start_frame + frames - 1, names files: it must be an int.
    if (simConfig.frames > 0 && start_frame > INT_MAX - (simConfig.frames - 1))
        refused = refuse("start_frame", "with " + std::to_string(simConfig.frames) +
                                            " frames the last frame number passes " + std::to_string(INT_MAX));
    if (simConfig.width < 0) refused = refuse("width", "a frame size cannot be negative");
    if (simConfig.height < 0) refused = refuse("height", "a frame size cannot be negative");
    return refused ? refusedConfigValues() : 0;
}

}  // namespace

int readInputSection(IspSim& sim) {
    selectConfigSection("read");
    outputname = getConfigString("outputname");
    simConfig.width = getConfigInt("width", 0);
    simConfig.height = getConfigInt("height", 0);
    simConfig.frames = getConfigInt("frames", 1);
    start_frame = getConfigInt("start_frame", 0);
    dump_case_enable = getConfigInt("dump_case_enable", 0);
    if (const int status = checkFrameKeys()) return status;
    warnOfEmptyOutputName(simConfig.frames, reportEnabled != 0);

    case_directory = caseDirectoryOf(dump_case_enable, getConfigString("case_directory"));

    dump_yuv_video = getConfigInt("dump_yuv_video", 0);
    const std::string yuvVideoName = getConfigString("yuv_video_filename");
    if (dump_yuv_video != 0) openYuvVideo(yuvVideoName);

    openReport(std::time(nullptr));

    writeRegisterLogged(&sim, reg::ISP_OUT_H_SIZE_SHD, static_cast<uint32_t>(simConfig.width));
    writeRegisterLogged(&sim, reg::ISP_OUT_V_SIZE_SHD, static_cast<uint32_t>(simConfig.height));

    // quirk: the pattern is not masked, so a value above 3 also sets bits above bit 4.
    bayer_pattern = getConfigInt("bayer_pattern", 0);
    const uint32_t acqProp = (registerBits(*sim.regiVari, reg::ISP_ACQ_PROP) & ~0x18u) |
                             (static_cast<uint32_t>(bayer_pattern) << 3);
    writeRegisterLogged(&sim, reg::ISP_ACQ_PROP, acqProp);
    writeReportLine("bayer_pattern:%d\n", bayer_pattern);

    for (int n = 0; n < 3; ++n) {
        selectConfigSection(kExposureSections[n]);
        simConfig.inputFileName[n] = getConfigString("filename");
        simConfig.exposureBits[n] = getConfigInt("bit", 0);
        writeReportLine("Input Raw File HDR%d: %s\n", n, simConfig.inputFileName[n].c_str());
    }

    // One width code per byte: HDR0 in bits 24-31, HDR1 in 16-23, HDR2 in 8-15, 5 below.
    const uint32_t expBits = exposureWidthCode(simConfig.exposureBits[0]) << 24 |
                             exposureWidthCode(simConfig.exposureBits[1]) << 16 |
                             exposureWidthCode(simConfig.exposureBits[2]) << 8 | 5u;
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_EXP_BITS, expBits);
    return 0;
}
