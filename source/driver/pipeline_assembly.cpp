// Pipeline assembly (runIspPipeline): one frame from the raw exposures through the Bayer
// chain and the main output path to the BMP picture, the YUV video and the memory dump.
#include "driver/pipeline_assembly.h"

#include <malloc.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/build_profile.h"
#include "driver/frame_outputs.h"
#include "driver/pipeline_chain_table.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/pipeline_image_release.h"
#include "driver/pipeline_raw_input.h"
#include "driver/pipeline_side_inputs.h"
#include "driver/shared/run_status.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "isp_core/self_resize/src/default/self_resize.h"
#include "vpp_core/data_reader_module/data_reader_module.h"
#include "vpp_core/data_writer_module.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/logger.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr const char* kVersion = "0.1";
constexpr const char* kChainFormatName = "bayer";  // the chain reads 20-bit Bayer words
constexpr int kChainBits = 20;

ChainObserver chainObserver = nullptr;
bool earlyImageRelease = true;

// Every frame creates and frees the same images. Keeping freed memory in the heap for the
// next frame spares the system the page faults of fresh memory, which cost more than the
// stages' own work on a large frame.
void keepFrameMemoryForNextFrame() {
#ifdef __GLIBC__
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);  // images up to 32 MiB come from the heap ...
        mallopt(M_TRIM_THRESHOLD, INT_MAX);   // ... which keeps them after the frame
        return true;
    }();
    (void)kept;
#endif
}

void printPipelineBanner() {
    mainLogger.print(LOG_INFO, "ISP pipeline CModel");
    mainLogger.print(LOG_INFO, "Version %s (compile time: %s, %s)", kVersion, __DATE__, __TIME__);
    mainLogger.print(LOG_INFO, "Bit-accurate model of the camera ISP pipeline, one frame per call");
}

// Why the frame cannot run, or empty.
std::string refusalOf(const IspSim& sim, const PipelineControl& control) {
    const size_t words = static_cast<size_t>(control.chainWidth) * static_cast<size_t>(control.chainHeight);
    if (words > sim.acqBuffer.size / sizeof(uint32_t))
        return "the output window " + std::to_string(control.chainWidth) + "x" +
               std::to_string(control.chainHeight) + " exceeds the acquisition buffer";
    if (control.mainPath()) {
        const std::string refused =
            algmod::checkResizeSetUp(*sim.regiVari, kMiMainPath, control.chainWidth, control.chainHeight);
        if (!refused.empty()) return "RESIZE: " + refused;
    }
    return {};
}

// The objects of one frame; destroyed in the reverse order of construction.
class FrameObjects {
public:
    ~FrameObjects() {
        release_.reset();
        writer_.reset();
        while (!mainPath_.empty()) mainPath_.pop_back();
        while (!chain_.empty()) chain_.pop_back();
        reader_.reset();
    }

    void build(IspSim& sim, const PipelineControl& control, const std::vector<uint32_t>& chainBuffer) {
        globalRegiVari* record = sim.regiVari;
        reader_ = std::make_unique<DataReaderModule>(kDataReaderName, kChainFormatName, kChainBits,
                                                     control.chainWidth, control.chainHeight,
                                                     reinterpret_cast<const uint8_t*>(chainBuffer.data()),
                                                     chainBuffer.size() * sizeof(uint32_t));
        for (const StageRow& row : bayerChainRows()) chain_.push_back(chainFactory(row)(row.name, record));
        for (const StageRow& row : mainPathRows()) mainPath_.push_back(row.make(row.name, record));
        writer_ = std::make_unique<DataWriterModule>(sim.mpOutBuffer.data, sim.mpOutBuffer.size, record->mpPlaneSize);
    }

    // Reader -> Drc -> ... -> Cproc -> NullModule.
    void connectChain() {
        ProcessingModule* previous = reader_.get();
        for (const auto& stage : chain_) {
            previous->connectOutput(stage.get());
            previous = stage.get();
        }
        previous->connectOutput(&nullModule);
    }

    // MRESIZE -> MCovRot -> MI_MP -> main-path data writer.
    void connectMainPath() {
        for (size_t i = 0; i + 1 < mainPath_.size(); ++i) mainPath_[i]->connectOutput(mainPath_[i + 1].get());
        mainPath_.back()->connectOutput(writer_.get());
    }

    ProcessingModule* named(const std::string& name) const {
        if (name == kDataReaderName) return reader_.get();
        for (const auto& stage : chain_)
            if (stage->getName() == name) return stage.get();
        for (const auto& stage : mainPath_)
            if (stage->getName() == name) return stage.get();
        return nullptr;
    }

    // The format of the image `name` receives down the chain: its predecessor's output.
    const ImageInfo* inputOf(const std::string& name) const {
        const ProcessingModule* previous = reader_.get();
        for (const auto& stage : chain_) {
            if (stage->getName() == name) return &previous->getOutputInfo();
            previous = stage.get();
        }
        return nullptr;
    }

    // Lets each stage's output image go once its readers have run (before the chain is
    // initialised); the side readers are added once the images exist.
    void releaseImagesEarly() { release_ = std::make_unique<ChainImageRelease>(chainStages()); }
    ChainImageRelease* imageRelease() { return release_.get(); }

    std::vector<ProcessingModule*> chainStages() const {
        std::vector<ProcessingModule*> stages;
        for (const auto& stage : chain_) stages.push_back(stage.get());
        return stages;
    }

    DataReaderModule& reader() { return *reader_; }
    ProcessingModule& lastChainStage() { return *chain_.back(); }
    ProcessingModule& pathHead() { return *mainPath_.front(); }
    DataWriterModule& writer() { return *writer_; }

private:
    std::unique_ptr<DataReaderModule> reader_;
    std::vector<std::unique_ptr<ProcessingModule>> chain_;
    std::vector<std::unique_ptr<ProcessingModule>> mainPath_;
    std::unique_ptr<DataWriterModule> writer_;
    std::unique_ptr<ChainImageRelease> release_;
};

// The main path on the colour processing's picture, then the frame's picture files.
void runMainPath(FrameObjects& objects, globalRegiVari& record) {
    // The image the chain's last stage handed on (its own output image).
    Image* colourPicture = objects.lastChainStage().getLastOutput();
    if (colourPicture == nullptr) {
        mainLogger.print(LOG_ERROR, "the chain produced no picture for the main path");
        return;
    }
    objects.connectMainPath();
    ProcessingModule& resizer = objects.pathHead();
    ImageInfo info = colourPicture->getInfo();
    resizer.init(info);
    Image* picture = resizer.getOutputImage();
    picture->ImageNumber = colourPicture->ImageNumber;
    resizer.procMain(colourPicture);

    const ImageInfo& written = objects.writer().getOutputInfo();
    record.mpPlaneSize[0] = written.width;
    record.mpPlaneSize[1] = written.height;
    record.mpColorFormat = written.colorFormat;

    // The logs hold the frame's lines up to here before its files are written.
    flushLogs();
    writeFramePicture(*picture, framePicturePattern(outputname, getFrameNumber()));
    if (dump_yuv_video != 0 && yuvVideoFile != nullptr) holdVideoShare(yuvFrame(*picture));
    resizer.shutdown();
}

// The frame's status: 0, or kStatusConfiguration when its raw input could not be made.
int runFrame(IspSim& sim, const PipelineControl& control) {
    globalRegiVari& record = *sim.regiVari;
    // Zero-filled, so a window the formatters leave partly unwritten reads as 0.
    std::vector<uint32_t> chainBuffer(static_cast<size_t>(control.chainWidth) * control.chainHeight, 0u);
    FrameObjects objects;
    objects.build(sim, control, chainBuffer);
    if (!formatRawInput(sim, control.hdrMode, chainBuffer.data(), chainBuffer.size())) {
        printError("frame %d not processed: its raw input could not be prepared", frameNumber);
        return kStatusConfiguration;
    }

    objects.connectChain();
    // An observer looks at every stage's output after the chain: then they all stay.
    if (earlyImageRelease && chainObserver == nullptr) objects.releaseImagesEarly();
    objects.reader().initSource();
    const auto stageNamed = [&](const std::string& n) { return objects.named(n); };
    const auto inputOf = [&](const std::string& n) { return objects.inputOf(n); };
    for (const std::string& row : wireSideInputs(stageNamed, inputOf))
        mainLogger.print(LOG_ERROR, "second input %s: no such stage", row.c_str());
    if (ChainImageRelease* release = objects.imageRelease()) release->addSideReaders(sideInputRows(), stageNamed);
    objects.reader().run();
    if (ChainImageRelease* release = objects.imageRelease()) release->finish();
    if (chainObserver != nullptr) chainObserver(objects.chainStages());

    if (control.mainPath()) runMainPath(objects, record);
    objects.reader().shutdown();
    return 0;
}

}  // namespace

PipelineControl readPipelineControl(const globalRegiVari& record) {
    const uint32_t sensorCtrl = registerBits(record, reg::ISP_SENSOR_CTRL);
    PipelineControl control;
    control.hdrMode = fixp::field(sensorCtrl, 8, 2);
    control.outputPaths = fixp::field(sensorCtrl, 12, 3);
    control.inputMode = fixp::field(registerBits(record, reg::ISP_CTRL), 1, 3);
    control.chainWidth = static_cast<int>(fixp::field(registerBits(record, reg::ISP_OUT_H_SIZE_SHD), 0, 15) & ~1u);
    control.chainHeight = static_cast<int>(fixp::field(registerBits(record, reg::ISP_OUT_V_SIZE_SHD), 0, 14));
    return control;
}

void setChainObserver(ChainObserver observer) { chainObserver = observer; }

void setEarlyImageRelease(bool on) { earlyImageRelease = on; }

int runIspPipeline(IspSim& sim) {
    globalRegiVari& record = *sim.regiVari;
    for (int i = 2; i < 6; ++i) {
        record.mpPlaneSize[i] = 0;
        record.spPlaneSize[i] = 0;
    }
    frameNumber = record.sensorFrameCount[fixp::field(registerBits(record, reg::ISP_SENSOR_CTRL), 20, 2)];
    const PipelineControl control = readPipelineControl(record);
    // A frame that cannot run is turned away before any of it is built or printed.
    if (control.chainWidth == 0 || control.chainHeight == 0) {
        printError("frame %d: the output window %dx%d is empty, nothing to process", frameNumber,
                   control.chainWidth, control.chainHeight);
        return kStatusConfiguration;
    }
    const std::string refused = refusalOf(sim, control);
    if (!refused.empty()) {
        printError("frame %d not processed: %s", frameNumber, refused.c_str());
        return kStatusConfiguration;
    }

    keepFrameMemoryForNextFrame();
    initLogging("");
    printPipelineBanner();
    flushLogs();  // a log shows the frame has started, whatever ends it
    const int status = runFrame(sim, control);
    closeLogging(true);
    return status;
}
