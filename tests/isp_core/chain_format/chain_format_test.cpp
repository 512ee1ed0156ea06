// Chain formatter: the output window cut out of the acquisition frame, its even width,
// the programmed offsets, and windows clipped to the frame.
#include "isp_core/chain_format/src/default/chain_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/shared/register_map.h"

namespace algmod {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEFu;

struct Case {
    const char* name;
    uint32_t sourceWidth, sourceHeight;                 // ISP_ACQ_H_SIZE, ISP_ACQ_V_SIZE
    uint32_t outWidth, outHeight, hOffset, vOffset;     // ISP_OUT_*_SIZE_SHD, ISP_OUT_*_OFFS
    std::vector<uint32_t> expected;
};

// Acquisition frame of 4 x 3 words: word (row r, column k) = 10 * r + k + 1.
std::vector<uint32_t> acquisitionFrame() {
    std::vector<uint32_t> frame;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t k = 0; k < 4; ++k) frame.push_back(10 * r + k + 1);
    return frame;
}

TEST(ChainFormat, CropsTheOutputWindowClippedToTheFrame) {
    const Case cases[] = {
        {"whole frame", 4, 3, 4, 3, 0, 0, {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24}},
        {"inner window", 4, 3, 2, 2, 1, 1, {12, 13, 22, 23}},
        // An odd width crops one column less (Bayer input works on 2 x 2 cells).
        {"odd width 3 crops 2", 4, 3, 3, 1, 0, 2, {21, 22}},
        {"width 1 crops nothing", 4, 3, 1, 1, 0, 0, {}},
        // Windows past the frame: zero outside (also below the last row).
        {"past the right edge", 4, 3, 4, 2, 2, 0, {3, 4, 0, 0, 13, 14, 0, 0}},
        {"past the bottom", 4, 3, 2, 2, 0, 2, {21, 22, 0, 0}},
        {"offsets beyond the frame", 4, 3, 2, 1, 4, 3, {0, 0}},
        // A smaller acquisition size than the buffer's frame: rows are sw words long.
        {"source width 2", 2, 2, 2, 2, 0, 0, {1, 2, 3, 4}},
    };
    const std::vector<uint32_t> frame = acquisitionFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = makeResetRegisterRecord();
        storeRegister(*record, reg::ISP_ACQ_H_SIZE, static_cast<int32_t>(c.sourceWidth));
        storeRegister(*record, reg::ISP_ACQ_V_SIZE, static_cast<int32_t>(c.sourceHeight));
        storeRegister(*record, reg::ISP_OUT_H_SIZE_SHD, static_cast<int32_t>(c.outWidth));
        storeRegister(*record, reg::ISP_OUT_V_SIZE_SHD, static_cast<int32_t>(c.outHeight));
        storeRegister(*record, reg::ISP_OUT_H_OFFS, static_cast<int32_t>(c.hOffset));
        storeRegister(*record, reg::ISP_OUT_V_OFFS, static_cast<int32_t>(c.vOffset));
        // The active offsets and the programmed sizes are not the ones the formatter reads.
        storeRegister(*record, reg::ISP_OUT_H_OFFS_SHD, 1);
        storeRegister(*record, reg::ISP_OUT_V_OFFS_SHD, 1);
        storeRegister(*record, reg::ISP_OUT_H_SIZE, 1);
        storeRegister(*record, reg::ISP_OUT_V_SIZE, 1);

        std::vector<uint32_t> output(c.expected.size() + 1, kSentinel);
        ChainFormat(frame.data(), frame.size(), output.data(), c.expected.size(), record.get()).process();
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(output[i], c.expected[i]) << "word " << i;
        EXPECT_EQ(output.back(), kSentinel) << "wrote past the window";
    }
}

TEST(ChainFormat, ZeroSizesMissingBuffersAndOversizedWindowsWriteNothing) {
    const std::vector<uint32_t> frame = acquisitionFrame();
    struct Sizes {
        uint32_t sw, sh, ow, oh;
        size_t outputCapacity;
        bool error;
    };
    const Sizes sizes[] = {
        {0, 3, 2, 2, 4, false}, {4, 0, 2, 2, 4, false}, {4, 3, 0, 2, 4, false}, {4, 3, 2, 0, 4, false},
        {4, 3, 4, 2, 4, true},   // 8 words into a buffer of 4
        {8, 3, 2, 2, 4, true},   // a source frame larger than acqBuffer
    };
    for (const Sizes& s : sizes) {
        auto record = makeResetRegisterRecord();
        storeRegister(*record, reg::ISP_ACQ_H_SIZE, static_cast<int32_t>(s.sw));
        storeRegister(*record, reg::ISP_ACQ_V_SIZE, static_cast<int32_t>(s.sh));
        storeRegister(*record, reg::ISP_OUT_H_SIZE_SHD, static_cast<int32_t>(s.ow));
        storeRegister(*record, reg::ISP_OUT_V_SIZE_SHD, static_cast<int32_t>(s.oh));
        std::vector<uint32_t> output(4, kSentinel);
        ::testing::internal::CaptureStderr();
        ChainFormat(frame.data(), frame.size(), output.data(), s.outputCapacity, record.get()).process();
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(console.find("error:") != std::string::npos, s.error) << console;
        EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));
    }
    auto record = makeResetRegisterRecord();
    std::vector<uint32_t> output(4, kSentinel);
    ChainFormat(nullptr, 0, output.data(), output.size(), record.get()).process();
    ChainFormat(frame.data(), frame.size(), output.data(), output.size(), nullptr).process();
    EXPECT_EQ(output, std::vector<uint32_t>(4, kSentinel));
}

}  // namespace
}  // namespace algmod
