// White-balance firmware: register codes.
#include "calib/awb_codes.h"

namespace {

// Rounds half away from zero and saturates to [low, high]; the limits are applied in float,
// before the conversion, so no out-of-range float reaches an int. Callers pass finite values.
int32_t roundedSaturated(float scaled, int32_t low, int32_t high) {
    if (scaled > 0.0f) {
        const float up = scaled + 0.5f;
        return up >= static_cast<float>(high) ? high : static_cast<int32_t>(up);
    }
    const float down = -scaled + 0.5f;
    return down >= static_cast<float>(-low) ? low : -static_cast<int32_t>(down);
}

uint32_t signedField(int32_t value, int bits) {
    return static_cast<uint32_t>(value) & ((1u << bits) - 1u);
}

int32_t signExtend(uint32_t field, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    const uint32_t value = field & ((1u << bits) - 1u);
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

}  // namespace

uint32_t awbGainCode(float gain) {
    const float scaled = gain * 256.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 1023.0f ? 0x3FFu : static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

uint32_t awbMatrixCode(float coefficient) {
    return signedField(roundedSaturated(coefficient * 128.0f, -1024, 1023), 11);
}

uint32_t awbOffsetCode(float offset) { return signedField(roundedSaturated(offset, -2048, 2047), 12); }

float awbGainFromCode(uint32_t code) { return static_cast<float>(code & 0x3FFu) / 256.0f; }

float awbMatrixFromCode(uint32_t code) { return static_cast<float>(signExtend(code, 11)) / 128.0f; }
