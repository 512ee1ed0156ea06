// Companding defaults: ISP_COMPAND_CTRL and, from the SENSOR switches
// cpd_expand_enable / cpd_compress_enable, the expand and compress curves
// (code registers 0x3214-0x3268, tables through the ports 0x326C-0x3288).
#include <cstdint>

#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/tuning_compand_curves.h"

namespace {

constexpr uint32_t kBlackLevelSubtraction = 8;  // ISP_COMPAND_CTRL bit 3

// One curve's registers: code block, then the x table and the y table through their
// address/data ports (the port indexing is the register file's).
struct CurvePorts {
    uint32_t codeRegister;
    uint32_t xAddress, xData;
    uint32_t yAddress, yData;
};
constexpr CurvePorts kExpandPorts = {reg::ISP_COMPAND_EXPAND_PX_0, reg::ISP_COMPAND_EXPAND_X_ADDR,
                                     reg::ISP_COMPAND_EXPAND_X_DATA, reg::ISP_COMPAND_EXPAND_Y_ADDR,
                                     reg::ISP_COMPAND_EXPAND_Y_DATA};
constexpr CurvePorts kCompressPorts = {reg::ISP_COMPAND_COMPRESS_PX_0, reg::ISP_COMPAND_COMPRESS_X_ADDR,
                                       reg::ISP_COMPAND_COMPRESS_X_DATA, reg::ISP_COMPAND_COMPRESS_Y_ADDR,
                                       reg::ISP_COMPAND_COMPRESS_Y_DATA};

void programCurve(IspSim& sim, const CurvePorts& ports, const tuning::CompandCodes& codes,
                  const tuning::CompandTable& yValues) {
    for (int j = 0; j < tuning::kCompandCodeRegisters; ++j) {
        writeRegisterLogged(&sim, ports.codeRegister + 4u * j, tuning::compandCodeWord(codes, j));
    }
    writeRegisterLogged(&sim, ports.xAddress, 0);
    for (uint32_t x : tuning::compandXBreakpoints(codes)) writeRegisterLogged(&sim, ports.xData, x);
    writeRegisterLogged(&sim, ports.yAddress, 0);
    for (uint32_t y : yValues) writeRegisterLogged(&sim, ports.yData, y);
}

}  // namespace

int programCompandCurves(IspSim& sim) {
    writeRegisterLogged(&sim, reg::ISP_COMPAND_CTRL,
                        kBlackLevelSubtraction | (static_cast<uint32_t>(cpd_compress_enable) & 1u) << 1 |
                            (static_cast<uint32_t>(cpd_expand_enable) & 1u));
    if (cpd_expand_enable != 0) {
        const auto& codes = tuning::expandSegmentCodes();
        programCurve(sim, kExpandPorts, codes, tuning::expandYValues(codes));
    }
    if (cpd_compress_enable != 0) {
        const auto& codes = tuning::compressSegmentCodes();
        programCurve(sim, kCompressPorts, codes, tuning::compressYValues(codes));
    }
    return 0;
}
