// White-balance firmware: register codes of the gains (10 bits, x256), the colour-correction
// matrix (11-bit two's complement, x128) and offsets (12-bit two's complement, x1), and back.
#pragma once

#include <cstdint>

// (int)(g * 256 + 0.5), saturated to 0..0x3FF (gain 4.0 would wrap to 0, a black channel).
uint32_t awbGainCode(float gain);
// Nearest-away-from-zero of c * 128, saturated to -1024..1023, as 11 bits.
uint32_t awbMatrixCode(float coefficient);
// Nearest-away-from-zero of o, saturated to -2048..2047, as 12 bits.
uint32_t awbOffsetCode(float offset);

// Field value / 256 of a 10-bit gain field.
float awbGainFromCode(uint32_t code);
// Signed 11-bit field / 128.
float awbMatrixFromCode(uint32_t code);
