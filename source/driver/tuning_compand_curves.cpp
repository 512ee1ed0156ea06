// Companding curves of the front end.
#include "driver/tuning_compand_curves.h"

namespace tuning {

namespace {

constexpr uint32_t kLinearMax = 0xFFFFF;  // 20-bit linear domain
constexpr uint32_t kExpandMax = 65535;    // 16-bit expanded value before << 4
constexpr uint32_t kCompressMax = 4095;   // 12-bit companded code

CompandCodes makeCodes(std::initializer_list<uint8_t> leading) {
    CompandCodes codes{};
    int k = 0;
    for (uint8_t code : leading) codes[k++] = code;
    return codes;
}

// Step of one segment in a domain `domainShift` bits coarser than the linear one.
// Every non-zero code of the fixed curves is at least the shift, so the step is a
// whole power of two.
uint32_t segmentStep(uint8_t code, unsigned domainShift) {
    if (code == 0) return 1;
    return code >= domainShift ? (1u << (code - domainShift)) : 0u;
}

template <typename Curve>
CompandTable runningCurve(const CompandCodes& codes, unsigned domainShift, Curve curve) {
    CompandTable values{};
    uint64_t u = 0;
    for (int k = 0; k < kCompandSegments; ++k) {
        u += segmentStep(codes[k], domainShift);
        values[k] = curve(u);
    }
    return values;
}

}  // namespace

const CompandCodes& expandSegmentCodes() {
    static const CompandCodes codes = makeCodes({17, 16, 17, 17, 16, 17, 18, 17});
    return codes;
}

const CompandCodes& compressSegmentCodes() {
    static const CompandCodes codes = makeCodes({14, 14, 17, 16, 15, 19, 18});
    return codes;
}

uint32_t compandCodeWord(const CompandCodes& codes, int registerIndex) {
    uint32_t word = 0;
    for (int slot = 0; slot < 6; ++slot) {
        const int k = 6 * registerIndex + slot;
        if (k >= kCompandSegments) break;
        word |= (static_cast<uint32_t>(codes[k]) & 0x1Fu) << (5 * slot);
    }
    return word;
}

CompandTable compandXBreakpoints(const CompandCodes& codes) {
    return runningCurve(codes, 0, [](uint64_t x) {
        return static_cast<uint32_t>(x > kLinearMax ? kLinearMax : x);
    });
}

CompandTable expandYValues(const CompandCodes& codes) {
    return runningCurve(codes, 8, [](uint64_t u) {
        uint64_t v;
        if (u <= 512) v = 2 * u;
        else if (u <= 768) v = 4 * u - 1024;
        else if (u <= 2560) v = 8 * u - 4096;
        else if (u <= 4096) v = 32 * (u - 2048);
        else v = kExpandMax;
        if (v > kExpandMax) v = kExpandMax;
        return static_cast<uint32_t>(v) << 4;
    });
}

CompandTable compressYValues(const CompandCodes& codes) {
    return runningCurve(codes, 4, [](uint64_t u) {
        uint64_t y;
        if (u <= 1024) y = u >> 1;
        else if (u <= 2048) y = (u >> 2) + 256;
        else if (u <= 16384) y = (u >> 3) + 512;
        else if (u <= 65536) y = (u >> 5) + 2048;
        else y = kCompressMax;
        if (y > kCompressMax) y = kCompressMax;
        return static_cast<uint32_t>(y);
    });
}

}  // namespace tuning
