// Register-file model: reset of the record, the default table load and the write path
// with its side effects (ISP_CTRL active copies, MI_MP_INIT request, lens-shading and
// companding data ports).
#include "driver/shared/register_file.h"

#include <cstdio>
#include <cstring>

#include "driver/shared/default_register_table.h"
#include "driver/shared/register_map.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr uint32_t kIspCtrlActiveCopyBit = 1u << 9;
constexpr uint32_t kMiMpInitRequestBit = 1u << 3;

// Programmed registers whose active copy lives elsewhere in the register file:
// {first programmed register, first active register, number of registers}.
struct RegisterCopy {
    uint32_t from;
    uint32_t to;
    int count;
};

constexpr RegisterCopy kRegisterCopies[] = {
    {reg::ISP_IS_H_OFFS, reg::ISP_IS_H_OFFS_SHD, 4},     // image-stabilisation window
    {reg::ISP_OUT_H_OFFS, reg::ISP_OUT_H_OFFS_SHD, 4},   // output window
    {reg::ISP_WDR3_STRENGTH, reg::ISP_WDR3_STRENGTH_SHD, 3},
    {reg::ISP_EXP_H_OFFS, reg::ISP_EXP_H_OFFS_SHD, 4},   // exposure-measurement window
    {reg::ISP_EXPV2_OFFS, reg::ISP_EXPV2_OFFS_SHD, 3},
    {reg::ISP_DENOISE2D_CTRL, reg::ISP_DENOISE2D_CTRL_SHD, 1},
    {reg::ISP_DENOISE2D_STRENGTH, reg::ISP_DENOISE2D_STRENGTH_SHD, 1},
    {reg::ISP_DENOISE2D_WEIGHT_0, reg::ISP_DENOISE2D_WEIGHT_0_SHD, 24},
    {0x3AD4, 0x3ADC, 1},
    {0x3AD0, 0x3AD8, 1},
    {reg::ISP_DENOISE3D_CTRL, reg::ISP_DENOISE3D_CTRL_SHD, 1},
    {0x3704, 0x3754, 7},
    {0x3778, 0x3780, 1},
    {0x377C, 0x3784, 1},
    {reg::ISP_EE_CTRL, reg::ISP_EE_CTRL_SHD, 3},         // edge enhancement
    {0x0900, 0x0A3C, 1},
    {0x0930, 0x0948, 6},
};

// Sources of dpfActive: noise-function gains R, Gr, Gb, B, then inverse strengths R, G, B.
constexpr uint32_t kDpfActiveSources[kDpfActiveCount] = {
    reg::ISP_DPF_NF_GAIN_R,   reg::ISP_DPF_NF_GAIN_GR,  reg::ISP_DPF_NF_GAIN_GB, reg::ISP_DPF_NF_GAIN_B,
    reg::ISP_DPF_INV_STREN_R, reg::ISP_DPF_INV_STREN_G, reg::ISP_DPF_INV_STREN_B,
};

void copyRegisters(const globalRegiVari& record, uint32_t first, int32_t* target, int count) {
    for (int k = 0; k < count; ++k) target[k] = registerValue(record, first + 4u * static_cast<uint32_t>(k));
}

// The active copies that both the reset and an ISP_CTRL copy refresh: the tone curve,
// its segment widths and the lens-shading grid selection.
void copyWdrCurveAndLscSelection(globalRegiVari& record) {
    copyRegisters(record, reg::ISP_WDR_TONECURVE_YM_0, record.wdrCurveActive, kWdrCurvePointCount);
    copyRegisters(record, reg::ISP_WDR_TONECURVE_DY_0, record.wdrDyActive, kWdrDyWordCount);
    record.lscCtrlActive = registerValue(record, reg::ISP_LSC_TABLE_SEL);
}

// ISP_CTRL with bit 9: every programmed double-buffered register reaches its active copy.
void takeActiveCopies(globalRegiVari& record) {
    for (int k = 0; k < kDpfActiveCount; ++k) record.dpfActive[k] = registerValue(record, kDpfActiveSources[k]);
    copyRegisters(record, reg::ISP_DPF_NLL_COEFF_0, record.dpfNllActive, kDpfNllPointCount);
    copyRegisters(record, reg::ISP_CAC_CTRL, record.cacActive, kCacActiveCount);
    // isp_lsc_status: bit 1 the selected grid set, bit 0 the correction enable.
    const uint32_t lscStatus = ((registerBits(record, reg::ISP_LSC_TABLE_SEL) & 1u) << 1) |
                               (registerBits(record, reg::ISP_LSC_CTRL) & 1u);
    storeRegister(record, reg::ISP_LSC_STATUS, static_cast<int32_t>(lscStatus));
    copyWdrCurveAndLscSelection(record);
    for (const RegisterCopy& copy : kRegisterCopies) {
        for (int k = 0; k < copy.count; ++k) {
            const uint32_t offset = 4u * static_cast<uint32_t>(k);
            storeRegister(record, copy.to + offset, registerValue(record, copy.from + offset));
        }
    }
}

// Lens-shading data port: two 12-bit entries per write (low half first), except that the
// last entry of each 17-entry grid row takes a write of its own.
void writeLscPort(globalRegiVari& record, int table, uint32_t value) {
    int32_t& index = record.lscTableIndex[table];
    if (index < 0 || index >= kLscTableSize) return;
    int32_t* entries = record.lscTables[table];
    entries[index] = static_cast<int32_t>(value & 0xFFFu);
    if ((index + 1) % 17 != 0) {
        entries[index + 1] = static_cast<int32_t>((value >> 12) & 0xFFFu);
        index += 2;
    } else {
        index += 1;
    }
}

void writeCompandPort(globalRegiVari& record, int table, int32_t value) {
    CompandTable& curve = record.compandTables[table];
    if (curve.index < 0 || curve.index >= kCompandTableSize) return;
    curve.values[curve.index++] = value;
}

void applySideEffect(globalRegiVari& record, uint32_t address, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (address) {
        case reg::ISP_CTRL:
            if (bits & kIspCtrlActiveCopyBit) takeActiveCopies(record);
            break;
        case reg::MI_MP_INIT:
            if (bits & kMiMpInitRequestBit) record.miUpdateFlags.initRequest[kMiMainPath] = 1;
            break;
        case reg::ISP_LSC_R_TABLE_ADDR:
        case reg::ISP_LSC_GR_TABLE_ADDR:
        case reg::ISP_LSC_B_TABLE_ADDR:
        case reg::ISP_LSC_GB_TABLE_ADDR:
            record.lscTableIndex[(address - reg::ISP_LSC_R_TABLE_ADDR) / 4] = value;
            break;
        case reg::ISP_LSC_R_TABLE_DATA:
        case reg::ISP_LSC_GR_TABLE_DATA:
        case reg::ISP_LSC_B_TABLE_DATA:
        case reg::ISP_LSC_GB_TABLE_DATA:
            writeLscPort(record, static_cast<int>((address - reg::ISP_LSC_R_TABLE_DATA) / 4), bits);
            break;
        // quirk: a write of a companding address port restarts its table whatever the
        // value; the Y tables at entry 0, the X tables at entry 1 (X entry 0 is the origin).
        case reg::ISP_COMPAND_EXPAND_Y_ADDR:
        case reg::ISP_COMPAND_COMPRESS_Y_ADDR:
            record.compandTables[(address - reg::ISP_COMPAND_EXPAND_Y_ADDR) / 8].index = 0;
            break;
        case reg::ISP_COMPAND_EXPAND_X_ADDR:
        case reg::ISP_COMPAND_COMPRESS_X_ADDR:
            record.compandTables[(address - reg::ISP_COMPAND_EXPAND_Y_ADDR) / 8].index = 1;
            break;
        case reg::ISP_COMPAND_EXPAND_Y_DATA:
        case reg::ISP_COMPAND_COMPRESS_Y_DATA:
        case reg::ISP_COMPAND_EXPAND_X_DATA:
        case reg::ISP_COMPAND_COMPRESS_X_DATA:
            writeCompandPort(record, static_cast<int>((address - reg::ISP_COMPAND_EXPAND_Y_DATA) / 8), value);
            break;
        default:
            break;
    }
}

}  // namespace

void resetRegisterRecord(globalRegiVari* record) {
    if (record == nullptr) return;
    globalRegiVari& r = *record;
    std::memset(r.dpccBadPixelTable, 0, sizeof r.dpccBadPixelTable);
    std::memset(r.dpfActive, 0, sizeof r.dpfActive);
    for (int32_t& point : r.dpfNllActive) point = -1;
    std::memset(r.cacActive, 0, sizeof r.cacActive);
    std::memset(r.wdrCurveActive, 0, sizeof r.wdrCurveActive);
    std::memset(r.wdrDyActive, 0, sizeof r.wdrDyActive);
    std::memset(r.isState, 0, sizeof r.isState);
    r.miUpdateFlags = MiUpdateFlags{};
    r.lscCtrlActive = 0;
    std::memset(r.lscTableIndex, 0, sizeof r.lscTableIndex);
    std::memset(r.lscTables, 0, sizeof r.lscTables);
    std::memset(r.resizeScaleTables, 0, sizeof r.resizeScaleTables);
    for (CompandTable& curve : r.compandTables) curve = CompandTable{};
    // quirk: the X tables' first data write lands at entry 1.
    r.compandTables[kCompandExpandX].index = 1;
    r.compandTables[kCompandCompressX].index = 1;
    std::memset(r.mpPlaneSize, 0, sizeof r.mpPlaneSize);
    std::memset(r.spPlaneSize, 0, sizeof r.spPlaneSize);
    r.mpColorFormat = 0;
    r.informSizeWidth = 0;
    r.informSizeHeight = 0;
    r.informBits = 0;
    std::memset(r.sensorFrameCount, 0, sizeof r.sensorFrameCount);
    r.ispId = 0;
    std::memset(r.registerFile, 0, sizeof r.registerFile);
    r.awbGainCalcBits = 20;
    r.awbGainOutBits = 20;
    r.lscCalcBits = 20;
    r.compandBits = 20;
    r.drcBayerInBits = 20;
    r.drcBayerOutBits = 12;
    for (int64_t& count : r.drcBayerFrameCount) count = -1;
    r.denoise3dFrameCount = -1;
    std::memset(r.drcBayerBlockMean, 0, sizeof r.drcBayerBlockMean);
    std::memset(r.drcBayerBlockCurve, 0, sizeof r.drcBayerBlockCurve);
}

int resetRegisters(globalRegiVari* record) {
    if (record == nullptr) {
        std::printf("error: global register and var point is NULL! \n");
        return -1;
    }
    globalRegiVari& r = *record;
    std::memset(r.dpccBadPixelTable, 0, sizeof r.dpccBadPixelTable);
    std::memset(r.lscTables, 0, sizeof r.lscTables);
    std::memset(r.wdrCurveActive, 0, sizeof r.wdrCurveActive);
    std::memset(r.wdrDyActive, 0, sizeof r.wdrDyActive);
    std::memset(r.lscTableIndex, 0, sizeof r.lscTableIndex);
    // Rows are stored as they are: loading a port or ISP_CTRL row has no side effect.
    for (const DefaultRegisterRow& row : defaultRegisterTable) {
        RegisterEntry& entry = r.registerFile[row.address >> 2];
        entry.flag = row.flag;
        entry.value = static_cast<int32_t>(row.value);
    }
    copyWdrCurveAndLscSelection(r);
    for (RegisterEntry& entry : r.registerFile) entry.flag = 1;
    std::memset(r.lscTableIndex, 0, sizeof r.lscTableIndex);
    return 1;
}

int writeRegister(globalRegiVari* record, uint32_t address, int32_t value) {
    if (record == nullptr) {
        printError("writeRegister: no register record, write of 0x%08x to address 0x%x ignored",
                   static_cast<unsigned>(value), static_cast<unsigned>(address));
        return 0;
    }
    if (address > kLastRegisterAddress) {
        printError("writeRegister: address 0x%x is outside the register file (0x0-0x3fffc), "
                   "write of 0x%08x ignored",
                   static_cast<unsigned>(address), static_cast<unsigned>(value));
        return 0;
    }
    applySideEffect(*record, address, value);
    record->registerFile[address >> 2].value = value;
    return 1;
}

std::unique_ptr<globalRegiVari> makeResetRegisterRecord() {
    auto record = std::make_unique<globalRegiVari>();  // value-initialised: zero-filled
    resetRegisterRecord(record.get());
    resetRegisters(record.get());
    return record;
}
