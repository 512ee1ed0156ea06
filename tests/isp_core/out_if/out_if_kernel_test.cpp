// Output interface (OUT_IF): 16-bit internal samples leave as their top ten bits.
#include <gtest/gtest.h>

#include <vector>

#include "isp_core/out_if/src/default/out_if_kernel.h"

namespace {

TEST(OutIfKernel, KeepsTheTopTenBitsOfTheUnsignedSample) {
    const std::vector<int32_t> in = {0xFFFF, 0x003F, 0x0040, 0x8000, 0, -1};
    std::vector<int32_t> out(in.size());
    algmod::outif::toOutputWidth(in.data(), out.data(), static_cast<int>(in.size()));
    // -1 is the word 0xFFFFFFFF: a logical shift gives 0x03FFFFFF, never a negative value.
    EXPECT_EQ(out, (std::vector<int32_t>{1023, 0, 1, 512, 0, 0x03FFFFFF}));
}

}  // namespace
