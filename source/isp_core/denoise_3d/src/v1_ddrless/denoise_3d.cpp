// 3-D temporal denoise (instance "Denoise3D", 0x3700-0x3750): the stage around the frame filter.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d.h"

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_filter.h"

namespace algmod {
namespace {

// Runs the temporal denoise for one frame and carries its state to the next. When bit 0 of the
// control word is clear, compute copies the input through; otherwise it loads the parameters,
// hands the planes and the stored reference to filterFrame, then saves the new reference and the
// brightness records. Parameters must be loaded before the records are rotated, because the driver
// values depend on the two earlier brightnesses.
const StageProfile kDenoise3dProfile = {
    "===> IspDenoise3D::initMain finished",
    "===> IspDENOISE3D::procMain finished",
    "DENOISE_3D disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

// EverySample rests on both routes through compute filling the output: the copy on a disabled
// frame and the filter's last loop on an enabled one.
IspDenoise3D::IspDenoise3D(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kDenoise3dProfile, OutputWrites::EverySample) {}

void IspDenoise3D::decodeRegisters() { words_ = dnr3d::readRegisterWords(registerFile()); }

void IspDenoise3D::printRegisters() { dnr3d::printRegisterWords(logger, words_); }

void IspDenoise3D::checkInputFormat(const ImageInfo& info) {
    // The filter gets a single depth, lumaBits, for both input and output conversion.
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
    // The filter reads one Bayer plane; any other format would leave planes unwritten.
    requireGrayscale(info);
}

int IspDenoise3D::frameNumber() const {
    // Two bits select the sensor, so the index stays within 0 to 3; a register value of 0x00200000
    // selects sensor 2.
    const int sensor = static_cast<int>((registerBits(registerFile(), reg::ISP_SENSOR_CTRL) >> 20) & 3u);
    return registerFile().sensorFrameCount[sensor];
}

void IspDenoise3D::loadParameters() {
    const dnr3d::Params asRead = dnr3d::decodeParams(words_);
    // When the file gives no record, current_ keeps its earlier exposure time and gain, which
    // rotateSensorInfo then writes on.
    if (std::optional<dnr3d::SensorInfo> sensor = files_.readSensorInfo(dnr3d::kSensorFile)) current_ = *sensor;
    int32_t stability = 0;  // without two frames of history
    const std::optional<dnr3d::SensorInfo> last = files_.readSensorInfo(dnr3d::kLastSensorFile);
    const std::optional<dnr3d::SensorInfo> lastLast = files_.readSensorInfo(dnr3d::kLastLastSensorFile);
    // Both records are needed. In an empty directory the first two enabled frames therefore use 0,
    // and the third is the first with a computed stability.
    if (last && lastLast) {
        last_ = *last;
        lastLast_ = *lastLast;
        stability = dnr3d::brightnessStability(last_.average, lastLast_.average);
    }
    if (denoise3dDriverMode != 0) {
        dnr3d::DriverValues values;
        values.sensorGain = denoise3dSensorGain;
        values.strength = denoise3dStrength;
        values.thrEdgeInvFactor = thr_edge_inv_factor;
        values.thrMotionInvFactor = thr_motion_inv_factor;
        values.edgeVUpper = denoise3dEdgeVUpper;
        values.thrDeltaTFactor = DENOISE3D_thr_delta_t_factor;
        values.frameNumber = frameNumber();
        values.brightnessStability = stability;
        params_ = dnr3d::driverParams(values, asRead);
    } else {
        params_ = asRead;
    }
    // The log is written before the filter runs, so it cannot hold the average of the frame being
    // processed.
    if (registerLogOn != 0 && registerLogFile != nullptr) {
        printRegisters();
        dnr3d::storeRegisterWords(registerFile(), dnr3d::encodeParams(params_, words_), registerLogFile);
    }
}

void IspDenoise3D::rotateSensorInfo(int width, int height, uint32_t frameAverage) {
    // The old last record has to move to last-last before the write below replaces it. Without a
    // last record, the last-last file stays as it is.
    if (std::optional<dnr3d::SensorInfo> last = files_.readSensorInfo(dnr3d::kLastSensorFile)) {
        last_ = *last;
        files_.writeSensorInfo(dnr3d::kLastLastSensorFile, last_);
    }
    current_.width = width;
    current_.height = height;
    current_.average = dnr3d::frameBrightness(frameAverage, width, height);
    files_.writeSensorInfo(dnr3d::kLastSensorFile, current_);
}

void IspDenoise3D::compute(const Image& input, Image& output) {
    globalRegiVari& registers = registerFile();
    registers.denoise3dFrameCount += 1;
    if ((words_.words[dnr3d::kCtrlWord] & 1u) == 0) {
        logger.print(LOG_INFO, "DENOISE_3D disabled.");
        Image::assign(output, input);
        // The increment at the top turns -1 into 0, so the count restarts at 0 on the next enabled
        // frame. The state files are not touched on this route.
        registers.denoise3dFrameCount = -1;
        return;
    }
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    // filterFrame takes its dimensions from the input alone and writes the output by them, so the
    // two sizes must agree before it runs.
    if (made.width != in.width || made.height != in.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);

    dnr3d::FrameSettings settings;
    // The pattern as read: this stage applies no output-window parity correction.
    settings.pattern = static_cast<int>((registerBits(registers, reg::ISP_ACQ_PROP) >> 3) & 3u);
    settings.depth = in.lumaBits;
    loadParameters();

    // The first frame of a run has no reference, whatever the file holds.
    const std::vector<uint16_t> reference =
        frameNumber() == 0 ? std::vector<uint16_t>() : files_.readReference(in.width, in.height);
    std::vector<uint16_t> newReference;
    const uint32_t frameAverage =
        dnr3d::filterFrame(*input.getPlane(0), *output.getPlane(0), params_, settings, reference, newReference);
    if (!files_.writeReference(newReference))
        logger.print(LOG_WARNING, "cannot write %s: the next frame runs without a reference",
                     files_.path(dnr3d::kReferenceFile).c_str());
    params_.frameAverage = frameAverage;

    // Rotation comes last: the records just read by loadParameters now shift by one frame, and
    // this frame's brightness becomes the newest.
    if (in.width > 0 && in.height > 0) rotateSensorInfo(in.width, in.height, frameAverage);
    storeRegister(registers, dnr3d::ISP_DENOISE3D_AVERAGE, static_cast<int32_t>(frameAverage));
}

}  // namespace algmod
