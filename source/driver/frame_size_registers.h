// Frame-size and input-format registers of the per-frame set-up: the acquisition, output,
// image-stabilisation and main-path sizes (0x0410-0x0414, 0x059C-0x05A0, 0x2310-0x2314,
// 0x1330-0x1338, 0x0654), the input width code of ISP_ACQ_PROP (0x0404) and the control
// bits of ISP_CTRL (0x0400).
#pragma once

#include <cstdint>

struct IspSim;

// ISP_CTRL bits the driver sets at every frame: input mode 3 (Bayer, bits 1-3), bit 9
// (copy the programmed registers to their active copies) and the other enables.
constexpr uint32_t kFrameControlBits = 0x20A97;

// ISP_ACQ_PROP bits 20-23 for an input depth: ((bits - 8) >> 1) + 1 from 8 bits on, else 0;
// the code stands for 2 * code + 6 bits.
uint32_t inputWidthCode(int bits);

// Programs the frame of the first exposure, every write logged: IspSim::inputSize
// (width doubled above 16 bits, where every sample takes two 16-bit units), the size
// registers from `width` x `height`, ISP_ACQ_PROP |= width code << 20 (plus bit 24, the
// two-cycle merge, above 16 bits) and ISP_CTRL |= 0x20A97.
// quirk: the code is ORed in and never cleared, so a series that changes depth keeps the
// bits of every depth it had.
void programFrameSize(IspSim* sim, int width, int height, int bits);
