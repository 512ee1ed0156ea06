// Frame-size and input-format registers of the per-frame set-up.
#include "driver/frame_size_registers.h"

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"

namespace {

// Turns the first exposure's width, height and depth into logged register writes. The sizes go
// first, then the depth code, and ISP_CTRL last, because its bit 9 copies what has been programmed
// by then to the active registers.
constexpr unsigned kWidthCodeShift = 20;
constexpr uint32_t kTwoCycleMerge = 1u << 24;
// Undocumented main-path register that takes the line width with the others.
constexpr uint32_t kLineWidthRegister = 0x0654;

}  // namespace

// An odd depth shares the code of the even depth below it: 12 bits give (4 >> 1) + 1 = 3, while 11
// and 10 bits both give 2.
uint32_t inputWidthCode(int bits) {
    return bits >= 8 ? (static_cast<uint32_t>(bits - 8) >> 1) + 1 : 0;
}

void programFrameSize(IspSim* sim, int width, int height, int bits) {
    sim->inputSize = IspInputSize{bits > 16 ? 2 * width : width, height, bits};
    // The registers take the undoubled width: a 1920-wide frame at 20 bits has inputSize.width
    // 3840 but size registers of 1920.
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    const struct {
        uint32_t address;
        uint32_t value;
    } sizes[] = {
        {reg::ISP_ACQ_H_SIZE, w},    {reg::ISP_ACQ_V_SIZE, h},        {reg::ISP_OUT_H_SIZE, w},
        {reg::ISP_OUT_V_SIZE, h},    {reg::ISP_IS_H_SIZE, w},         {reg::ISP_IS_V_SIZE, h},
        {reg::MI_MP_Y_LLENGTH, w},   {reg::MI_MP_Y_PIC_WIDTH, w},     {reg::MI_MP_Y_PIC_HEIGHT, h},
        {kLineWidthRegister, w},
    };
    for (const auto& size : sizes) writeRegisterLogged(sim, size.address, size.value);

    // 12 bits add 0x300000; 20 bits add code 7 and the merge bit, 0x1700000.
    uint32_t format = (inputWidthCode(bits) & 0xF) << kWidthCodeShift;
    if (bits > 16) format |= kTwoCycleMerge;
    writeRegisterLogged(sim, reg::ISP_ACQ_PROP, registerBits(*sim->regiVari, reg::ISP_ACQ_PROP) | format);
    writeRegisterLogged(sim, reg::ISP_CTRL, registerBits(*sim->regiVari, reg::ISP_CTRL) | kFrameControlBits);
}
