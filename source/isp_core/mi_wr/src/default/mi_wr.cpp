// Memory-interface writer (MI_MP, path 0: MI_CTRL 0x1300, MI_MP_INIT 0x1310, MI_MP_CTRL 0x1314, buffers
// 0x1324-0x1354, active copies 0x1370-0x1390).
#include "isp_core/mi_wr/src/default/mi_wr.h"

#include <algorithm>
#include <cstdio>

#include "driver/shared/register_map.h"
#include "isp_core/mi_wr/src/default/mi_dump_files.h"

namespace algmod {
namespace {

// Programmed register -> its active copy.
struct ActiveCopy {
    uint32_t programmed;
    uint32_t active;
};

constexpr ActiveCopy kBasesAndSizes[] = {
    {reg::MI_MP_Y_BASE, mi_reg::MI_MP_Y_BASE_SHD},   {reg::MI_MP_Y_SIZE, mi_reg::MI_MP_Y_SIZE_SHD},
    {reg::MI_MP_CB_BASE, mi_reg::MI_MP_CB_BASE_SHD}, {reg::MI_MP_CB_SIZE, mi_reg::MI_MP_CB_SIZE_SHD},
    {reg::MI_MP_CR_BASE, mi_reg::MI_MP_CR_BASE_SHD}, {reg::MI_MP_CR_SIZE, mi_reg::MI_MP_CR_SIZE_SHD},
};

constexpr ActiveCopy kOffsets[] = {
    {mi_reg::MI_MP_Y_OFFS, mi_reg::MI_MP_Y_OFFS_SHD},
    {mi_reg::MI_MP_CB_OFFS, mi_reg::MI_MP_CB_OFFS_SHD},
    {mi_reg::MI_MP_CR_OFFS, mi_reg::MI_MP_CR_OFFS_SHD},
};

template <std::size_t N>
void copyToActive(globalRegiVari& registers, const ActiveCopy (&copies)[N]) {
    for (const ActiveCopy& c : copies) storeRegister(registers, c.active, registerValue(registers, c.programmed));
}

// Bit 4 of MI_MP_INIT refreshes the active bases and sizes, bit 5 the active offsets.
void refreshActive(globalRegiVari& registers, uint32_t init) {
    if (init & kMiInitBasesAndSizes) copyToActive(registers, kBasesAndSizes);
    if (init & kMiInitOffsets) copyToActive(registers, kOffsets);
}

mi::BufferRegs activeBuffer(const globalRegiVari& registers, uint32_t baseShd, uint32_t sizeMask) {
    // Size and offset follow the base word by word.
    return {registerBits(registers, baseShd) & mi::kBaseMask, registerBits(registers, baseShd + 4) & sizeMask,
            registerBits(registers, baseShd + 8) & sizeMask};
}

const StageProfile kMiWrProfile = {
    "===> IspMi_Wr::initMain() finished",
    "",
    "",
    SizeLines::None,
    /*printRegistersOnConfigure=*/false,
};

}  // namespace

IspMi_Wr::IspMi_Wr(const std::string& name, globalRegiVari* registers, int path)
    : IspStage(name, registers, kMiWrProfile), path_(path) {}

void IspMi_Wr::decodeRegisters() {
    globalRegiVari& registers = registerFile();
    MiConfig& c = config_;
    c.init = registerBits(registers, reg::MI_MP_INIT);
    if (path_ == kMiMainPath && registers.miUpdateFlags.initRequest[kMiMainPath] != 0) {
        refreshActive(registers, c.init);
        registers.miUpdateFlags.initRequest[kMiMainPath] = 0;
    }
    c.enable = static_cast<int32_t>(registerBits(registers, reg::MI_CTRL) & 1u);
    c.layout = registerBits(registers, reg::MI_MP_CTRL);
    c.lineLength = registerBits(registers, reg::MI_MP_Y_LLENGTH);
    c.pictureWidth = registerBits(registers, reg::MI_MP_Y_PIC_WIDTH);
    c.pictureHeight = registerBits(registers, reg::MI_MP_Y_PIC_HEIGHT);
    c.luma = activeBuffer(registers, mi_reg::MI_MP_Y_BASE_SHD, mi::kLumaSizeMask);
    c.chroma = activeBuffer(registers, mi_reg::MI_MP_CB_BASE_SHD, mi::kChromaSizeMask);
    c.cr = activeBuffer(registers, mi_reg::MI_MP_CR_BASE_SHD, mi::kChromaSizeMask);
}

int IspMi_Wr::sensorId() const {
    return static_cast<int>((registerBits(registerFile(), reg::ISP_SENSOR_CTRL) >> 20) & 3u);
}

// The frame count of the current sensor: the frame number the pipeline runs this frame under.
int IspMi_Wr::frameNumber() const { return registerFile().sensorFrameCount[sensorId()]; }

void IspMi_Wr::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    logger.print(LOG_INFO, "Start processing ...");
    std::printf("mi frame%d Start Processing...\n", frameNumber());
    decodeRegisters();
    Image::assign(*outputImage, *input);
    if (isEnabled()) compute(*input, *outputImage);
    pushOutput();
}

void IspMi_Wr::compute(const Image& input, Image& output) {
    (void)input;
    // 8-bit reduction (the programmed sample width): dumped and handed on.
    for (int p = 0; p < output.getPlaneCount(); ++p) {
        ImageComponent& plane = *output.getPlane(p);
        for (int y = 0; y < plane.getHeight(); ++y) {
            int32_t* row = plane.getPixel(0, y);
            mi::reduceRow(row, row, plane.getWidth());
        }
    }
    writeDump(output);
}

void IspMi_Wr::writeDump(const Image& picture) {
    mi::DumpFiles files(dumpDirectory_, registerFile().ispId, sensorId(), frameNumber());
    for (const std::string& path : files.failures()) logger.print(LOG_ERROR, "cannot create %s", path.c_str());

    // The picture registers hold the frame size; the path's picture may be smaller
    // (down-scaled), so the dump takes the smaller of the two: never a read outside it.
    const ImageInfo& info = picture.getInfo();
    mi::Picture pic;
    pic.width = static_cast<int>(std::min<int64_t>(config_.pictureWidth, info.width));
    pic.height = static_cast<int>(std::min<int64_t>(config_.pictureHeight, info.height));
    auto planeRef = [](const ImageComponent& c) {
        return mi::PlaneRef{c.getPixel(0, 0), c.getStride(), c.getWidth(), c.getHeight()};
    };
    if (picture.getPlaneCount() >= 3) {
        pic.y = planeRef(*picture.getPlane(0));
        pic.cb = planeRef(*picture.getPlane(1));
        pic.cr = planeRef(*picture.getPlane(2));
    }
    const mi::DumpEnd end =
        mi::writePicture(config_.luma, config_.chroma, config_.lineLength, pic, files.luma(), files.chroma());
    files.close();
    endFrame(end);
}

void IspMi_Wr::endFrame(const mi::DumpEnd& end) {
    globalRegiVari& registers = registerFile();
    // Write-back: the next frame continues where this one ended. A zero buffer size
    // wrote nothing and leaves the offsets as they were.
    if (end.written) {
        storeRegister(registers, mi_reg::MI_MP_Y_OFFS_SHD, static_cast<int32_t>(end.lumaAddress - config_.luma.base));
        storeRegister(registers, mi_reg::MI_MP_CB_OFFS_SHD,
                      static_cast<int32_t>(end.chromaAddress - config_.chroma.base));
    }
    if (config_.init & kMiInitRearm) refreshActive(registers, config_.init);
}

}  // namespace algmod
