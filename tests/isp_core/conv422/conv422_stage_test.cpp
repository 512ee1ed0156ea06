// 4:2:2 conversion stage (Conv422): ISP_ACQ_PROP decoding beside the Bayer pattern, a small P444
// picture through a chosen method, the output format and the format checks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/conv422/src/default/conv422.h"

namespace algmod {
namespace {

struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Conv422> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int width, int height, int bits, int chromaBits, int format = P_COLOR_P444) {
        input.reset(Image::create(ImageInfo::frame(width, height, format, bits, chromaBits)));
        input->ImageNumber = 1;
    }
    void run() {
        stage = std::make_unique<Isp64Conv422>("Conv422", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
    std::vector<int32_t> outRow(int plane, int y) const {
        const ImageComponent& c = *stage->getOutputImage()->getPlane(plane);
        return std::vector<int32_t>(c.getPixel(0, y), c.getPixel(c.getWidth(), y));
    }
};

TEST(Conv422Stage, MethodAndSwapFromTheAcquisitionRegister) {
    // Bayer pattern 3 in bits 3-4 beside method 2 and the swap: 2-tap filters, Cb from
    // the Cr plane at 2k - 1 and Cr from the Cb plane at 2k + 1.
    StageRun run(6, 2, 16, 16);
    const int32_t cb[6] = {0, 64, 128, 192, 256, 320}, cr[6] = {1000, 900, 800, 700, 600, 500};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            *run.input->getPlane(0)->getPixel(x, y) = (x * 1000 + y) | 0x3F;
            *run.input->getPlane(1)->getPixel(x, y) = cb[x] << 6;
            *run.input->getPlane(2)->getPixel(x, y) = cr[x] << 6;
        }
    storeRegister(*run.record, reg::ISP_ACQ_PROP, (3 << 3) | (2 << 5) | (1 << 7));
    run.run();
    EXPECT_EQ(run.stage->config().conv_422_regs_method, 2);
    EXPECT_EQ(run.stage->config().conv_422_cb_cr_swap, 1);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(run.outRow(1, y), (std::vector<int32_t>{1000 << 6, 850 << 6, 650 << 6}));
        EXPECT_EQ(run.outRow(2, y), (std::vector<int32_t>{96 << 6, 224 << 6, 320 << 6}));
        for (int x = 0; x < 6; ++x) EXPECT_EQ(run.outRow(0, y)[x], (x * 1000 + y) & ~0x3F) << x;
    }
    EXPECT_EQ(run.stage->getOutputInfo().colorFormat, P_COLOR_P422);
    EXPECT_EQ(run.counter.getCount(), 1);
}

TEST(Conv422Stage, ConfiguredPatternLeavesMethodZero) {
    // The configuration writes only the pattern (0..3) into bits 3-4: method 0, no swap,
    // [1 2 1] / 4 centred on the even columns.
    StageRun run(4, 1, 10, 10);
    const int32_t cb[4] = {100, 200, 300, 400};
    for (int x = 0; x < 4; ++x) {
        *run.input->getPlane(1)->getPixel(x, 0) = cb[x];
        *run.input->getPlane(2)->getPixel(x, 0) = 512;
    }
    storeRegister(*run.record, reg::ISP_ACQ_PROP, 2 << 3);
    run.run();
    // k = 0: (200 + 400 + 400 + 4) >> 3 = 125; k = 1: (400 + 1200 + 800 + 4) >> 3 = 300.
    EXPECT_EQ(run.outRow(1, 0), (std::vector<int32_t>{125, 300}));
    EXPECT_EQ(run.outRow(2, 0), (std::vector<int32_t>{512, 512}));
}

TEST(Conv422Stage, FormatChecks) {
    StageRun depths(4, 2, 16, 10);
    EXPECT_NE(vpp_test::fatalLine([&] { depths.run(); }).find("bit depth of luma and chroma differs"),
              std::string::npos);
    StageRun rgb(4, 2, 16, 16, P_COLOR_RGB);
    EXPECT_NE(vpp_test::fatalLine([&] { rgb.run(); }).find("Support only YCbCr 4:4:4"), std::string::npos);
}

}  // namespace
}  // namespace algmod
