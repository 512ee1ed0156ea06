// Per-frame set-up of the inputs.
#include "driver/frame_prepare.h"

#include <cstdio>
#include <string>
#include <vector>

#include "calib/adpf_firmware.h"
#include "calib/awb_firmware.h"
#include "calib/calib_db_store.h"
#include "driver/config_place.h"
#include "driver/frame_feed.h"
#include "driver/frame_files.h"
#include "driver/frame_size_registers.h"
#include "driver/input_depth_check.h"
#include "driver/input_loaders.h"
#include "driver/input_pattern_check.h"
#include "driver/input_series.h"
#include "driver/input_series_check.h"
#include "driver/name_lookup_note.h"
#include "driver/section_readers.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/output/output_file.h"

namespace {

constexpr int kExposureSlots = 3;

struct ExposureInput {
    int slot;  // 0-2: HDR0-HDR2
    InputFileType type;
    std::string configuredName;
};

// The frame's present exposures (a run configures at least one: the output plan refuses a
// configuration of none), or an empty list after the refusal's message.
std::vector<ExposureInput> checkedExposures() {
    std::vector<ExposureInput> exposures;
    for (int e = 0; e < kExposureSlots; ++e) {
        const std::string& name = simConfig.inputFileName[e];
        if (name.empty()) continue;
        const InputFileType type = inputFileTypeOf(inputExtension(name));
        if (!inputSeriesUsable(e, name, type)) return {};
        exposures.push_back({e, type, name});
    }
    return exposures;
}

// The loaded samples of each slot. Kept from frame to frame so that a series of equal
// frames reuses one buffer instead of allocating (and faulting in) a new one each frame.
RawImage& slotImage(int slot) {
    static RawImage images[kExposureSlots];
    return images[slot];
}

void openExposureDump(int slot, int frameIndex) {
    openInputDump(dumpCaseFilePath(inputDumpFileName(slot, simConfig.width, simConfig.height, frameIndex)));
}

// Loads one exposure. PGM, VAW and DNG files bring their own size (and a DNG its gain
// and exposure time); a headerless file takes the configured size and depth.
bool loadExposure(const ExposureInput& input, const std::string& name, RawImage& image, std::string& problem) {
    switch (input.type) {
        case InputFileType::Pgm: return loadPgm(name, image, &problem) == 1;
        case InputFileType::Vaw: return loadVaw(name, image, &problem) == 1;
        case InputFileType::Dng:
            if (loadDng(name, image, sensorGain, integration_time, std::string(), &problem) != 0) return false;
            denoise3dSensorGain = sensorGain;
            eeSensorGain = sensorGain;
            return true;
        case InputFileType::Headerless:
            return loadHeaderlessRaw(name, simConfig.width, simConfig.height, simConfig.exposureBits[input.slot],
                                     image, &problem) == 1;
        case InputFileType::Text:
        case InputFileType::Unknown: break;
    }
    return false;
}

// How the configured series name becomes this frame's file:
// "[HDR0] filename = chrt.raw (cfg.ini:5) reads chrt0.raw for frame 0".
std::string seriesRule(const ExposureInput& input, const std::string& name, int frame) {
    return configKeyWithPlace(kExposureSections[input.slot], "filename", input.configuredName) + " reads " + name +
           " for frame " + std::to_string(frame);
}

// The firmware that runs after the inputs when a sensor type is configured: the
// denoise pre-filter on frame 0 (or the filter off every frame) and the white-balance
// firmware every frame, which writes the frame's "_awb_cc.txt". A white-balance
// failure (frame 0 only) ends the run with kStatusCalibration; the message keeps the
// firmware's own code.
int runSensorFirmware(IspSim* sim, int frameIndex, const std::string& ccFileName) {
    // A record that cannot be created or written is reported and counted: the frame
    // ends the run with the output failure status.
    OutputFile ccFile;
    ccFile.open(ccFileName);
    awbCcFile = ccFile.stream();
    denoise3dSensorGain = sensorGain;
    eeSensorGain = sensorGain;
    if (adpf_enable == 0) {
        writeRegisterLogged(sim, reg::ISP_DPF_MODE, 0);
    } else if (frameIndex == 0) {
        if (const int status = adpfDriver(sim, sensorGain)) {
            printWarning("adpfDriver: sensor gain %g has no denoise pre-filter setting (status %d);"
                         " the filter stays off",
                         static_cast<double>(sensorGain), status);
        }
    }
    const int status = awbDriver(sim, calibDbHandle, frameIndex, integration_time, sensorGain);
    if (status == 0) {
        closeOutputStream(ccFile, awbCcFile);
        return 0;
    }
    // A failed set-up wrote no record: no file of the failed run keeps a final name.
    ccFile.discard();
    awbCcFile = nullptr;
    printError("awbDriver: %s (status %d)", awbFailureReason().c_str(), status);
    return kStatusCalibration;
}

}  // namespace

int prepareFrame(IspSim* context, int frameIndex) {
    if (!context) return kStatusFrameInput;
    const int frame = start_frame + frameIndex;
    const std::vector<ExposureInput> exposures = checkedExposures();
    if (exposures.empty()) return kStatusFrameInput;

    // Frame 0's log was opened at configuration and holds its writes too.
    if (dump_case_enable != 0 && frameIndex > 0) openRegisterLog(dumpCaseFilePath(frameRegisterLogName(frameIndex, frame)));

    std::string lastFrameName;
    bool frameProgrammed = false;
    for (const ExposureInput& input : exposures) {
        if (dump_case_enable != 0) openExposureDump(input.slot, frameIndex);
        const std::string name = seriesFileName(input.configuredName, frame);
        RawImage& image = slotImage(input.slot);
        std::string problem;
        if (!loadExposure(input, name, image, problem)) {
            printError("frame %d: cannot load the HDR%d input %s%s%s; %s%s", frame, input.slot, name.c_str(),
                       problem.empty() ? "" : ": ", problem.c_str(), seriesRule(input, name, frame).c_str(),
                       missingInputNote(name).c_str());
            return kStatusFrameInput;
        }
        if (input.type == InputFileType::Dng) warnOfOtherPattern(image, name, input.slot, frame);
        if (input.type != InputFileType::Headerless) {
            if (!resizeTakesInputSize(image.width, image.height, name, input.slot, frame)) return kStatusFrameInput;
            simConfig.width = image.width;
            simConfig.height = image.height;
        }
        warnOfSamplesPastDepth(image, input.type, name, input.slot, frame);
        if (!frameProgrammed) {
            programFrameSize(context, simConfig.width, simConfig.height, image.bits);
            frameProgrammed = true;
        }
        feedRawImage(&image, context, kInputKindHdr0 + input.slot);
        lastFrameName = name;
    }

    writeTextFile(exposureFileName(lastFrameName, frame), exposureFileText(integration_time, sensorGain));
    if (sensor_type != 0) return runSensorFirmware(context, frameIndex, awbCcFileName(lastFrameName, frame));
    return 0;
}
