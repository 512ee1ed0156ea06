// Auto-exposure firmware: the register side of the exposure control loop.
#include "calib/aec_firmware.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "calib/calib_db_store.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/diagnostics.h"

// Connects the exposure control in namespace aec to the simulator's registers. setupAec resets the
// shared state and programs the measuring window; after that aecEvaluateScene turns the block
// means into a target and a mean luma, and aecControlExposure uses both with the histogram. The
// evaluation therefore has to come first in each step.
aec::AecContext aecContext{};

namespace {

constexpr uint32_t kAemEnable = 0x80000001u;  // aem_conf bits 0 and 31
constexpr uint32_t kWindowGrid = 5;           // 5 x 5 measurement blocks

uint32_t readRegister(const IspSim& sim, uint32_t address) {
    // Register addresses are absolute, while the register file is indexed from regBase.
    return registerBits(*sim.regiVari, address - static_cast<uint32_t>(sim.regBase));
}

aec::AecSettings settingsFromStore(const CalibDbStore* store) {
    if (store == nullptr) return aec::defaultAecSettings(set_point);
    // A store without an AEC entry runs on the defaults, like no store at all.
    if (store->aecGlobals == nullptr) {
        printWarning("setupAec: the calibration store has no AEC entry; the exposure control uses its defaults");
        return aec::defaultAecSettings(set_point);
    }
    const CalibDbAecGlobals& g = *store->aecGlobals;
    return {g.SetPoint, g.ClmTolerance, g.DampOver, g.DampUnder};
}

}  // namespace

int setupAec(IspSim* sim, const CalibDbStore* store) {
    // This wipes the exposure reached so far. The target starts at set_point even when the store
    // brings another SetPoint, until the first successful evaluation replaces it.
    aec::initialiseAecContext(&aecContext, settingsFromStore(store), set_point);

    const uint32_t width = readRegister(*sim, reg::ISP_OUT_H_SIZE_SHD);
    const uint32_t height = readRegister(*sim, reg::ISP_OUT_V_SIZE_SHD);
    // Or-ing into the value read keeps the other configuration bits.
    writeRegisterLogged(sim, reg::AEM_CONF, readRegister(*sim, reg::AEM_CONF) | kAemEnable);
    // The width is unsigned (below 5 it wraps to 0xFFFFFFFF); the height's halving is
    // signed (below 5 it gives 0).
    writeRegisterLogged(sim, reg::ISP_EXP_H_SIZE, width / kWindowGrid - 1u);
    // Halving and doubling makes the size even: a height of 1080 gives 215, written as 214.
    const int32_t rows = static_cast<int32_t>(height / kWindowGrid - 1u);
    writeRegisterLogged(sim, reg::ISP_EXP_V_SIZE, static_cast<uint32_t>(rows / 2 * 2));
    writeRegisterLogged(sim, reg::ISP_EXP_H_OFFS, readRegister(*sim, reg::ISP_OUT_H_OFFS_SHD));
    writeRegisterLogged(sim, reg::ISP_EXP_V_OFFS, readRegister(*sim, reg::ISP_OUT_V_OFFS_SHD));
    return 0;
}

int aecEvaluateScene(IspSim* sim, aec::AecContext* ctx) {
    std::array<uint8_t, aec::kBlockCount> means{};
    for (int i = 0; i < aec::kBlockCount; ++i) {
        means[i] = static_cast<uint8_t>(readRegister(*sim, reg::ISP_EXP_MEAN_00 + 4u * i) & 0xFFu);
    }
    return aec::evaluateScene(ctx, means);
}

int aecControlExposure(IspSim* sim, aec::AecContext* ctx) {
    std::array<uint32_t, aec::kBinCount> bins{};
    for (int i = 0; i < aec::kBinCount; ++i) bins[i] = readRegister(*sim, reg::ISP_HIST_BIN_0 + 4u * i);
    // The gain is stored only as the last step of a success, so a failing step leaves
    // aecDigitalGain at its previous value.
    return aec::controlExposure(ctx, bins, hist_mode, &aecDigitalGain);
}
