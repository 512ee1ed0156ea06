// Memory-interface writer (MI_MP, path 0: MI_CTRL 0x1300, MI_MP_INIT 0x1310, MI_MP_CTRL 0x1314, buffers
// 0x1324-0x1354, active copies 0x1370-0x1390).
#pragma once

#include <cstdint>
#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/mi_wr/src/default/mi_wr_kernel.h"

namespace algmod {

// Registers of the main path's memory interface that the shared register map does not name.
namespace mi_reg {
constexpr uint32_t MI_MP_Y_OFFS = 0x132C;
constexpr uint32_t MI_MP_CB_OFFS = 0x1348;
constexpr uint32_t MI_MP_CR_OFFS = 0x1354;
constexpr uint32_t MI_MP_Y_BASE_SHD = 0x1370;
constexpr uint32_t MI_MP_Y_SIZE_SHD = 0x1374;
constexpr uint32_t MI_MP_Y_OFFS_SHD = 0x1378;
constexpr uint32_t MI_MP_CB_BASE_SHD = 0x137C;
constexpr uint32_t MI_MP_CB_SIZE_SHD = 0x1380;
constexpr uint32_t MI_MP_CB_OFFS_SHD = 0x1384;
constexpr uint32_t MI_MP_CR_BASE_SHD = 0x1388;
constexpr uint32_t MI_MP_CR_SIZE_SHD = 0x138C;
constexpr uint32_t MI_MP_CR_OFFS_SHD = 0x1390;
}  // namespace mi_reg

// MI_MP_INIT bits.
enum MiInitBit : uint32_t {
    kMiInitRearm = 1u << 1,          // copy programmed into active again at frame end
    kMiInitUpdate = 1u << 3,         // update request (acts through writeRegister)
    kMiInitBasesAndSizes = 1u << 4,  // refresh bases and sizes
    kMiInitOffsets = 1u << 5,        // refresh offsets
};

// The writer's view of the registers after its register load.
struct MiConfig {
    int32_t enable = 0;  // MI_CTRL bit 0: main-path memory write
    uint32_t init = 0;
    uint32_t layout = 0;  // MI_MP_CTRL; only the semi-planar 4:2:2 8-bit layout (4) exists
    uint32_t lineLength = 0;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    mi::BufferRegs luma;
    mi::BufferRegs chroma;
    mi::BufferRegs cr;
};

// The main path's memory write: in a dump-case run it writes every byte of the picture,
// with its address, to the frame's y and cb text files, and hands the picture on reduced
// to 8 bits; with the write disabled it hands on an exact copy.
//
// Departs from the stage pattern: configure() is the register load, which refreshes the
// active buffer registers on an update request and clears it, and procMain runs it
// again; procMain prints a console line and logs no finished line; no bit-depth check.
class IspMi_Wr : public IspStage {
public:
    IspMi_Wr(const std::string& name, globalRegiVari* registers, int path);

    void procMain(Image* input) override;

    // Where the dump files are created ("" = the working directory).
    void setDumpDirectory(const std::string& directory) { dumpDirectory_ = directory; }
    const MiConfig& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return path_ == kMiMainPath && config_.enable != 0; }
    void compute(const Image& input, Image& output) override;

private:
    int sensorId() const;
    int frameNumber() const;
    void writeDump(const Image& picture);
    void endFrame(const mi::DumpEnd& end);

    int path_;
    MiConfig config_;
    std::string dumpDirectory_;
};

}  // namespace algmod
