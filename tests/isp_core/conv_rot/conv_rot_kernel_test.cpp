// Output-path format conversion (MCovRot): 8-bit samples widened to 10 bits.
#include <gtest/gtest.h>

#include <vector>

#include "isp_core/conv_rot/src/default/conv_rot_kernel.h"

namespace {

TEST(ConvRotKernel, WidensEverySampleByTwoBits) {
    const std::vector<int32_t> in = {255, 0, 128, 1};
    std::vector<int32_t> out(in.size());
    algmod::convrot::widenRow(in.data(), out.data(), static_cast<int>(in.size()));
    EXPECT_EQ(out, (std::vector<int32_t>{1020, 0, 512, 4}));
}

}  // namespace
