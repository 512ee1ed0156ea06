// Demosaic filter benches: the registers as the [DEMOSAIC] section writes them when every
// key is absent, with the chromatic-aberration correction on, for a width x height frame.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/filt/src/v2/filt_registers.h"

namespace filt_bench {

inline void store(globalRegiVari& r, uint32_t address, uint32_t value) {
    storeRegister(r, address, static_cast<int32_t>(value));
}

// Registers not stored here, such as ISP_ACQ_PROP with the Bayer pattern, keep what the record
// held, so pass a freshly reset one.
inline void program(globalRegiVari& r, int width, int height) {
    using namespace dmsc;
    // Bit 0 (bypass) and bit 4 (skin rule) stay clear. The denoise strength from bit 16 is 0,
    // which leaves samples unmixed.
    store(r, ISP_DMSC_CTRL, (1u << 1) | (1u << 2) | (1u << 3) | (8u << 8) | (4u << 24));
    store(r, ISP_DMSC_DEMOIRE, 255u | (256u << 21));
    store(r, ISP_DMSC_DEMOIRE_EDGE, 40u | (4u << 9) | (250u << 13));
    store(r, ISP_DMSC_DEMOIRE_AREA, (15u << 8) | 8u);
    store(r, ISP_DMSC_SHARPEN_FACTOR, (50u << 12) | 50u);
    store(r, ISP_DMSC_SHARPEN_CLIP, (1000u << 12) | 1000u);
    store(r, ISP_DMSC_SHARPEN_T, 18u | (3u << 12) | (26u << 16) | (3u << 28));
    store(r, ISP_DMSC_SHARPEN_R, (256u << 18) | (128u << 9));
    store(r, ISP_DMSC_SHARPEN_LINE, (3u << 24) | (24u << 12) | 8u);
    store(r, ISP_DMSC_SHARPEN_LINE_R, 256u << 9);
    store(r, ISP_DMSC_LINE_T, 0x0A102102u);
    store(r, ISP_DMSC_DEPURPLE_T, 0x00084084u);
    // Mode 3 corrects both red and blue, from threshold 140.
    store(r, ISP_DMSC_DEPURPLE, (3u << 12) | (8u << 8) | 140u);
    // Chroma bounds carry an offset of 2047, so both limits here mean a difference of 0.
    store(r, ISP_DMSC_SKIN_CB_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_CR_THR, (2047u << 12) | 2047u);
    store(r, ISP_DMSC_SKIN_Y_THR, 4095u << 12);
    // This bit enables the correction; bit 0 of cacActive[0] does not.
    store(r, ISP_CAC_CTRL, 1u);
    // Row in the upper half, column in the lower: 1920x1080 gives 540 and 960.
    const uint32_t centre = (static_cast<uint32_t>(height / 2) << 16) | static_cast<uint32_t>(width / 2);
    const uint32_t active[7] = {4u, centre, (20u << 16) | 30u, (10u << 16) | 12u, (5u << 16) | 7u, (4u << 16) | 16u,
                                (4u << 16) | 16u};
    for (int k = 0; k < 7; ++k) r.cacActive[k] = static_cast<int32_t>(active[k]);
}


}  // namespace filt_bench
