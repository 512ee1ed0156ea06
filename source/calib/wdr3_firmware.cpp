// WDR3 firmware: register programming and strength update at every frame start.
#include "calib/wdr3_firmware.h"

#include <cstdio>

#include "calib/wdr3_strength.h"
#include "calib/wdr3_tables.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/logger.h"

// Programs the WDR3 block for a frame, then corrects three of its strengths from the statistics
// registers. programWdr3Registers must run first: it resets the shared wdr3FirmwareState and
// writes the default register words. updateWdr3Parameters then takes the layout and parameters
// from that state, derives new values and writes back just the affected words and the commit bit.
Wdr3FirmwareState wdr3FirmwareState{};

namespace {

constexpr uint32_t kCommitActiveCopies = 0x200;  // ISP_CTRL bit 9

uint32_t readRegister(const IspSim& sim, uint32_t address) {
    return registerBits(*sim.regiVari, address - static_cast<uint32_t>(sim.regBase));
}

Logger& wdr3Log() {
    static Logger log("WDR3");
    return log;
}

}  // namespace

void programWdr3Registers(IspSim* sim, const Wdr3FirmwareConfig& config) {
    Wdr3FirmwareState& state = wdr3FirmwareState;
    // Cleared before the size check, so the early return below leaves the update switched off
    // instead of working on an older layout.
    state.programmed = false;
    state.params = wdr3::programmedParameters();
    state.frameAverage = 0;
    state.frameStd = 0;
    const uint32_t width = readRegister(*sim, reg::ISP_ACQ_H_SIZE);
    const uint32_t height = readRegister(*sim, reg::ISP_ACQ_V_SIZE);
    if (!wdr3::computeBlockLayout(width, height, &state.layout)) {
        wdr3Log().print(LOG_WARNING, "acquisition %ux%u is below 32x32: WDR3 firmware skipped for this frame",
                        width, height);
        return;
    }
    state.programmed = true;
    std::fputs(wdr3::blockLayoutReport(state.layout).c_str(), stdout);
    const auto& tables = wdr3::wdr3Tables();
    // These words carry the default parameters; of the configuration just the enable value enters
    // here, and the limits are applied in updateWdr3Parameters.
    for (const auto& word : wdr3::programmedRegisterWords(config.enable, state.layout, state.params, tables)) {
        writeRegisterLogged(sim, word.address, word.value);
    }
    std::fputs(wdr3::wdr3TablesListing(tables).c_str(), stdout);
}

int updateWdr3Parameters(IspSim* sim, const Wdr3FirmwareConfig& config) {
    Wdr3FirmwareState& state = wdr3FirmwareState;
    // Without a layout the block sizes may be 0, and frameStats divides by the sample count formed
    // from them.
    if (!state.programmed) return 0;
    state.frameAverage = readRegister(*sim, reg::ISP_WDR3_FRAME_AVERAGE);
    state.frameStd = readRegister(*sim, reg::ISP_WDR3_FRAME_STD);
    const wdr3::Wdr3Limits limits = {config.strength, config.maxGain, config.globalStrength};
    const auto stats = wdr3::frameStats(state.layout, state.frameAverage, state.frameStd);
    state.params = wdr3::updatedParameters(state.params, stats, limits);
    std::fputs(wdr3::updateReport(limits, stats, state.params).c_str(), stdout);
    writeRegisterLogged(sim, reg::ISP_WDR3_STRENGTH, wdr3::strengthWord(state.params));
    writeRegisterLogged(sim, reg::ISP_WDR3_PIXEL_SLOPE, wdr3::pixelSlopeWord(state.params));
    writeRegisterLogged(sim, reg::ISP_WDR3_ENTROPY_SLOPE, wdr3::entropySlopeWord(state.params));
    // Must stay the last write, since it commits the three words above; the OR on the value just
    // read keeps the other control bits.
    writeRegisterLogged(sim, reg::ISP_CTRL, readRegister(*sim, reg::ISP_CTRL) | kCommitActiveCopies);
    return 0;
}
