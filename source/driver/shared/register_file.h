// Register-file model: the record of one simulated ISP (registers 0x0000-0x3FFFC, the
// tables behind the data ports, the active copies of double-buffered registers and the
// state the stages keep from frame to frame) and its write path.
//
// The driver and the firmware write registers only through writeRegister, which applies
// the hardware side effect of the address before storing. Stages never call it: they
// read with registerValue()/registerBits() and store their result and status registers
// with storeRegister()/orRegister(), which have no side effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr int kRegisterCount = 65536;
constexpr uint32_t kLastRegisterAddress = 0x3FFFC;

constexpr int kDpccBadPixelTableSize = 2048;
constexpr int kDpfActiveCount = 7;
constexpr int kDpfNllPointCount = 17;
constexpr int kCacActiveCount = 7;
constexpr int kWdrCurvePointCount = 33;
constexpr int kWdrDyWordCount = 4;
constexpr int kLscTableSize = 578;  // two grid sets of 17 x 17 entries
constexpr int kResizeScaleTableSize = 64;
constexpr int kCompandTableSize = 65;
constexpr int kSensorCount = 4;
constexpr int kVsmHistoryLength = 8192;
constexpr int kDrcBayerBlockCount = 1024;
constexpr int kDrcBayerCurvePoints = 14;

// Lens-shading tables, in the order of their address and data ports (0x2204.., 0x2214..).
enum LscTableId : int { kLscRed = 0, kLscGreenRed = 1, kLscBlue = 2, kLscGreenBlue = 3 };

// Companding tables, in the order of their ports (address 0x326C + 8k, data 0x3270 + 8k).
enum CompandTableId : int {
    kCompandExpandY = 0,
    kCompandCompressY = 1,
    kCompandExpandX = 2,
    kCompandCompressX = 3,
};

// Memory-interface paths: main path and the two self paths.
enum MiPath : int { kMiMainPath = 0, kMiSelfPath1 = 1, kMiSelfPath2 = 2 };

struct RegisterEntry {
    int32_t flag;  // 1 after reset; never read afterwards
    int32_t value;
};

// A curve loaded through an auto-incrementing data port.
struct CompandTable {
    int32_t values[kCompandTableSize];
    int32_t index;  // next entry the data port writes
};

// Memory-interface writer state: the init requests raised by MI_MP_INIT, and one byte per
// path that the writer keeps for itself.
struct MiUpdateFlags {
    int32_t initRequest[3];
    uint8_t pathState[3];
};

// The record of one simulated ISP. Allocated zero-filled (value-initialised), then
// resetRegisterRecord and resetRegisters bring it to its reset state.
struct globalRegiVari {
    int32_t dpccBadPixelTable[kDpccBadPixelTableSize];
    // Active copies taken by an ISP_CTRL write with bit 9:
    int32_t dpfActive[kDpfActiveCount];        // 0x2864, 0x2868, 0x286C, 0x2870, 0x2804, 0x2808, 0x280C
    int32_t dpfNllActive[kDpfNllPointCount];   // 0x2820-0x2860; -1 until the first copy
    int32_t cacActive[kCacActiveCount];        // 0x3E50-0x3E68
    int32_t wdrCurveActive[kWdrCurvePointCount];  // 0x2A14-0x2A94
    int32_t wdrDyActive[kWdrDyWordCount];      // 0x2A04-0x2A10
    int32_t isState[2];                        // image-stabilisation crop state
    MiUpdateFlags miUpdateFlags;
    int32_t lscCtrlActive;                     // 0x2264 isp_lsc_table_sel
    int32_t lscTableIndex[4];                  // write index per LscTableId
    int32_t lscTables[4][kLscTableSize];       // per LscTableId, 12 bits per entry
    int32_t resizeScaleTables[3][kResizeScaleTableSize];  // per MiPath; nothing fills them
    CompandTable compandTables[4];             // per CompandTableId
    int32_t mpPlaneSize[6];                    // {width, height} of main-path planes 0-2
    int32_t spPlaneSize[6];                    // {width, height} of self-path planes 0-2
    int32_t mpColorFormat;
    int32_t informSizeWidth;
    int32_t informSizeHeight;
    int32_t informBits;
    int32_t sensorFrameCount[kSensorCount];    // per sensor id (ISP_SENSOR_CTRL bits 20-21)
    int32_t ispId;
    RegisterEntry registerFile[kRegisterCount];  // entry A / 4 holds register A
    int32_t awbGainCalcBits;
    int32_t awbGainOutBits;
    int32_t lscCalcBits;
    int32_t compandBits;
    int32_t drcBayerInBits;
    int32_t drcBayerOutBits;
    // Video-stabilisation projection history per sensor id; zero from the allocation and
    // deliberately left alone by resetRegisterRecord.
    int32_t vsmRowSums[kSensorCount][kVsmHistoryLength];
    int32_t vsmColumnSums[kSensorCount][kVsmHistoryLength];
    int32_t vsmPrevRowSums[kSensorCount][kVsmHistoryLength];
    int32_t vsmPrevColumnSums[kSensorCount][kVsmHistoryLength];
    int64_t drcBayerFrameCount[kSensorCount];  // -1: no enabled frame with statistics yet
    int32_t denoise3dFrameCount;               // -1 after reset
    // Earlier-build Bayer tone mapping, per sensor index 0 and 1.
    int32_t drcBayerBlockMean[2][kDrcBayerBlockCount];
    int32_t drcBayerBlockCurve[2][kDrcBayerBlockCount][kDrcBayerCurvePoints];
};

// Sets every field to its reset value; the register file becomes all {0, 0} (the defaults
// come from resetRegisters). A null record is ignored.
void resetRegisterRecord(globalRegiVari* record);

// Loads the default register table and the active copies taken from it. Returns 1, or -1
// after printing "error: global register and var point is NULL! \n" for a null record.
int resetRegisters(globalRegiVari* record);

// The driver's and the firmware's write of register `address` (a byte address; the two
// low bits are ignored for storage, side effects compare the exact address): applies the
// side effect, then stores the value. Returns 1. A null record or an address above
// 0x3FFFC stores nothing, has no side effect, is reported on stderr and returns 0.
int writeRegister(globalRegiVari* record, uint32_t address, int32_t value);

// A record allocated zero-filled and brought to its reset state (both resets applied).
std::unique_ptr<globalRegiVari> makeResetRegisterRecord();

// ---- Direct access for the stages (no side effects) ----
// Addresses above 0x3FFFC read as 0 and ignore stores.

inline int32_t registerValue(const globalRegiVari& record, uint32_t address) {
    return address <= kLastRegisterAddress ? record.registerFile[address >> 2].value : 0;
}

inline uint32_t registerBits(const globalRegiVari& record, uint32_t address) {
    return static_cast<uint32_t>(registerValue(record, address));
}

inline void storeRegister(globalRegiVari& record, uint32_t address, int32_t value) {
    if (address <= kLastRegisterAddress) record.registerFile[address >> 2].value = value;
}

inline void orRegister(globalRegiVari& record, uint32_t address, uint32_t bits) {
    storeRegister(record, address, static_cast<int32_t>(registerBits(record, address) | bits));
}
