// HDR stitching tests: HdrCombine2 with its shared routines opened up, and buffers of
// 16-bit exposure samples.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "isp_core/stitching/src/default/stitching.h"

namespace algmod {

class HdrProbe : public HdrCombine2 {
public:
    using HdrCombine2::HdrCombine2;
    using HdrCombine2::addBlackLevel;
    using HdrCombineCore::applyWhiteBalance;
    using HdrCombineCore::decodeRegisters;
    using HdrCombineCore::estimateExposureMeans;
    using HdrCombineCore::makeGreyImage;
    using HdrCombineCore::subtractBlackLevel;
    HdrCombineConfig& config() { return config_; }
};

// The bytes of 16-bit samples, as the exposure buffers hold them.
inline std::vector<uint8_t> sampleBytes16(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

inline std::vector<uint8_t> sampleBytes32(const std::vector<uint32_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 4);
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

}  // namespace algmod
