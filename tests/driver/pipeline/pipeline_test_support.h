// Test support for the pipeline assembly: a small simulator context programmed the way the
// configuration and the per-frame driver program it, frames fed into it, and the reading
// of the BMP and text files a frame writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "driver/frame_feed.h"
#include "driver/frame_size_registers.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"

namespace pipeline_test {

constexpr size_t kTestBufferBytes = size_t{8} << 20;

using SimPtr = std::unique_ptr<IspSim, void (*)(IspSim*)>;

inline SimPtr makeSim() { return SimPtr(createIspSim(0, kTestBufferBytes), destroyIspSim); }

// The output gamma curve the GAMMA section writes for gamma_value 1: the integer part of
// 1023 * x / 4096 + 0.5 at x = 0, 64, 128, 192, 256, 384, 512, 640, 768, 1024, 1280, 1536,
// 2048, 2560, 3072, 3584, 4096.
inline void programLinearGamma(IspSim& sim) {
    const int32_t points[17] = {0, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 384, 512, 639, 767, 895, 1023};
    for (int k = 0; k < 17; ++k) writeRegister(sim.regiVari, reg::ISP64_GAMMA_OUT_Y0 + 4 * k, points[k]);
}

// The demosaic as the DEMOSAIC section leaves it for these tests: the blur kernel
// 2 4 2 / 4 10 4 / 2 4 2 of the constant kernel words (ISP_DMSC_LINE_T 0x0A102102,
// ISP_DMSC_DEPURPLE_T 0x00084084), so a flat window is not sharpened, and ISP_DMSC_CTRL
// bit 0 (bypass: every output plane a copy of the mosaic) as asked; the other fields keep
// their reset values.
inline void programDemosaic(IspSim& sim, bool bypass) {
    constexpr uint32_t kDmscCtrl = 0x3E00;
    writeRegister(sim.regiVari, 0x3E2C, 0x0A102102);
    writeRegister(sim.regiVari, 0x3E30, 0x00084084);
    const uint32_t ctrl = registerBits(*sim.regiVari, kDmscCtrl);
    writeRegister(sim.regiVari, kDmscCtrl, static_cast<int32_t>(bypass ? ctrl | 1u : ctrl & ~1u));
}

// The demosaic on, the linear output gamma, and the colour-space matrix and colour processing as the CPROC
// section programs them with contrast 1, brightness 0, saturation 1 and hue 0: the matrix
// 38, 75, 15 / -22, -42, 64 / 64, -54, -10 (9-bit codes), both range bits of ISP_CTRL, and
// ISP_CPROC_CTRL with the three full-range bits and `enable`.
inline void programColourProcessing(IspSim& sim, bool enable) {
    programDemosaic(sim, false);
    programLinearGamma(sim);
    const uint32_t matrix[9] = {38, 75, 15, 490, 470, 64, 64, 458, 502};
    for (int i = 0; i < 9; ++i) writeRegister(sim.regiVari, reg::CSM_COEFF0 + 4 * i, static_cast<int32_t>(matrix[i]));
    writeRegister(sim.regiVari, reg::ISP_CTRL, registerValue(*sim.regiVari, reg::ISP_CTRL) | (3 << 13));
    writeRegister(sim.regiVari, reg::ISP_CPROC_CTRL, 0xE | (enable ? 1 : 0));
    writeRegister(sim.regiVari, reg::ISP_CPROC_CONTRAST, 128);
    writeRegister(sim.regiVari, reg::ISP_CPROC_BRIGHTNESS, 0);
    writeRegister(sim.regiVari, reg::ISP_CPROC_SATURATION, 128);
    writeRegister(sim.regiVari, reg::ISP_CPROC_HUE, 0);
}

// The resize set-up the RESIZE section writes for `size` -> `target` on one axis
// (horizontal: control bits 0x03 / 0x33, vertical 0x0C / 0xCC).
inline void programResizeAxis(IspSim& sim, bool horizontal, int size, int target) {
    uint32_t control = registerBits(*sim.regiVari, reg::MRSZ_CTRL_SHD);
    int64_t scale = 0;
    if (target < size) {
        control |= horizontal ? 0x03 : 0x0C;
        scale = ((int64_t{target} << 16) - 0x10000) / (size - 1) + 1;
    } else if (target > size) {
        control |= horizontal ? 0x33 : 0xCC;
        scale = ((int64_t{size} << 16) - 0x10000) / (target - 1);
    }
    writeRegister(sim.regiVari, reg::MRSZ_CTRL_SHD, static_cast<int32_t>(control));
    const uint32_t scales[] = {reg::MRSZ_SCALE_HY_SHD, reg::MRSZ_SCALE_HCB_SHD, reg::MRSZ_SCALE_HCR_SHD};
    if (horizontal) {
        for (uint32_t address : scales) writeRegister(sim.regiVari, address, static_cast<int32_t>(scale));
    } else {
        writeRegister(sim.regiVari, reg::MRSZ_SCALE_VY_SHD, static_cast<int32_t>(scale));
        writeRegister(sim.regiVari, reg::MRSZ_SCALE_VC_SHD, static_cast<int32_t>(scale));
    }
}

// The dump case's memory-interface set-up for a w x h frame, in the order the dump case
// writes it.
inline void programMemoryInterface(IspSim& sim, int w, int h) {
    const uint32_t size = 2u * w * h;
    const uint32_t writes[][2] = {
        {0x1200, 1},
        {0x131C, 0x01800100},
        {reg::MI_MP_CTRL, 4},
        {reg::MI_MP_Y_BASE, 0},
        {reg::MI_MP_Y_SIZE, size},
        {reg::MI_MP_CB_BASE, 4u * w * h},
        {reg::MI_MP_CB_SIZE, size},
        {reg::MI_MP_CR_BASE, 8u * w * h},
        {reg::MI_MP_CR_SIZE, size},
        {reg::MI_MP_Y_LLENGTH, (static_cast<uint32_t>(w) + 15) & ~15u},
        {reg::MI_MP_Y_PIC_WIDTH, static_cast<uint32_t>(w)},
        {reg::MI_MP_Y_PIC_HEIGHT, static_cast<uint32_t>(h)},
        {reg::MI_MP_Y_PIC_SIZE, static_cast<uint32_t>(w * h)},
        {reg::MI_CTRL, 1},
        {reg::MI_MP_INIT, 0x3A},
        {reg::MI_CTRL, 1},
    };
    for (const auto& w2 : writes) writeRegister(sim.regiVari, w2[0], static_cast<int32_t>(w2[1]));
}

// One frame of `bits`-bit samples fed as the per-frame set-up feeds a headerless input,
// then the frame start's control bits (ISP_CTRL, main path).
inline void loadFrame(IspSim& sim, int width, int height, int bits, const std::vector<uint16_t>& samples) {
    programFrameSize(&sim, width, height, bits);
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    feedSamples(bytes.data(), bytes.size(), bits, 1.0f, sim.hdrInput[0].data, sim.hdrInput[0].size, nullptr);
    writeRegisterLogged(&sim, reg::ISP_CTRL, registerBits(*sim.regiVari, reg::ISP_CTRL) | 0x20A97);
    writeRegisterLogged(&sim, reg::ISP_SENSOR_CTRL, registerBits(*sim.regiVari, reg::ISP_SENSOR_CTRL) | 0x1000);
}

// The pipeline of one frame as processFrame calls it (the input size copied into the
// record first), with its status.
inline int runPipeline(IspSim& sim, int (*pipeline)(IspSim&)) {
    sim.regiVari->informSizeWidth = sim.inputSize.width;
    sim.regiVari->informSizeHeight = sim.inputSize.height;
    sim.regiVari->informBits = sim.inputSize.bits;
    return pipeline(sim);
}

inline std::vector<uint16_t> flatFrame(int width, int height, uint16_t value) {
    return std::vector<uint16_t>(static_cast<size_t>(width) * height, value);
}

// The process-wide output settings a test changes, restored afterwards: the pictures are
// named from `name`, and those of frames 0 .. frames - 1 are planned as the run names them.
class OutputSettings {
public:
    explicit OutputSettings(const std::string& name, int frames = 1)
        : name_(outputname), yuv_(dump_yuv_video), video_(yuvVideoFile) {
        outputname = name;
        for (int frame = 0; frame < frames; ++frame)
            test_outputs::plan(output_kinds::kPicture, {name + "_frame" + std::to_string(frame) + "_out0001.bmp"});
    }
    ~OutputSettings() {
        outputname = name_;
        dump_yuv_video = yuv_;
        yuvVideoFile = video_;
        clearRunFiles();
    }
    OutputSettings(const OutputSettings&) = delete;
    OutputSettings& operator=(const OutputSettings&) = delete;

private:
    std::string name_;
    int yuv_;
    FILE* video_;
};

// Plans frame 0's memory-interface dumps of the three planes.
inline void planMemoryDumps() {
    for (const char* plane : {"y", "cb", "cr"})
        test_outputs::plan(output_kinds::kMemoryDump,
                           {std::string("dump_isp0_sensorid0_mi_mp_out_data_") + plane + "_frame0.txt"});
}

// A 24-bit BMP file as read back: header fields and the pixel rows in file order.
struct Bmp {
    bool valid = false;
    uint32_t fileSize = 0, dataOffset = 0, infoSize = 0, imageSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitsPerPixel = 0;
    uint32_t compression = 0, xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    std::string bytes;  // the whole file

    static uint32_t u32(const std::string& b, size_t at) {
        return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
               static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    }
    static uint16_t u16(const std::string& b, size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
    }
    static Bmp parse(const std::string& b) {
        Bmp bmp;
        bmp.bytes = b;
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return bmp;
        bmp.fileSize = u32(b, 2);
        bmp.dataOffset = u32(b, 10);
        bmp.infoSize = u32(b, 14);
        bmp.width = static_cast<int32_t>(u32(b, 18));
        bmp.height = static_cast<int32_t>(u32(b, 22));
        bmp.planes = u16(b, 26);
        bmp.bitsPerPixel = u16(b, 28);
        bmp.compression = u32(b, 30);
        bmp.imageSize = u32(b, 34);
        bmp.xPixelsPerMetre = u32(b, 38);
        bmp.yPixelsPerMetre = u32(b, 42);
        bmp.valid = true;
        return bmp;
    }
    size_t rowBytes() const { return (3 * static_cast<size_t>(width) + 3) / 4 * 4; }
    // Byte `channel` (0 B, 1 G, 2 R) of picture pixel (x, y), y counted from the top.
    uint8_t pixel(int x, int y, int channel) const {
        const size_t row = static_cast<size_t>(height - 1 - y);
        return static_cast<uint8_t>(bytes[dataOffset + row * rowBytes() + 3 * static_cast<size_t>(x) + channel]);
    }
};

}  // namespace pipeline_test
