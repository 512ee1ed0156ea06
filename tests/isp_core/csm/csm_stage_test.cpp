// Colour-space matrix stage (Csm): the configuration's register values on a small RGB picture, the
// output format and the depth check.
#include <gtest/gtest.h>

#include <memory>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/csm/src/default/csm.h"

namespace algmod {
namespace {

// The matrix and control words are the same for each test; only size, depths and samples vary.
// Samples must be set before run(), and out() is valid only after it, because run() creates the
// stage.
struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64Csm> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int width, int height, int bits, int chromaBits) {
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_RGB, bits, chromaBits)));
        input->ImageNumber = 1;
        // The register values the CPROC section writes, and both range bits.
        const int32_t words[9] = {38, 75, 15, 490, 470, 64, 64, 458, 502};
        // The nine coefficients sit in consecutive registers 4 bytes apart, in row order: the
        // first three make Y, the next three Cb, the last three Cr.
        for (int i = 0; i < 9; ++i) storeRegister(*record, reg::CSM_COEFF0 + 4 * i, words[i]);
        storeRegister(*record, reg::ISP_CTRL, 0x26897);
    }
    void set(int x, int y, int32_t r, int32_t g, int32_t b) {
        *input->getPlane(0)->getPixel(x, y) = r;
        *input->getPlane(1)->getPixel(x, y) = g;
        *input->getPlane(2)->getPixel(x, y) = b;
    }
    // Planes 0, 1 and 2, which held R, G and B in the input, hold Y, Cb and Cr in the output.
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
    void run() {
        stage = std::make_unique<Isp64Csm>("Csm", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
};

TEST(CsmStage, ConvertsThePrimariesWithTheConfiguredMatrix) {
    StageRun run(2, 2, 16, 16);
    run.set(0, 0, 0, 0, 0);
    run.set(1, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    run.set(0, 1, 0, 0, 0xFFFF);
    run.set(1, 1, 0xFFFF, 0, 0);
    run.run();
    const csm::Config& c = run.stage->config();
    // Coefficients are 9-bit two's complement: the register value 490 becomes 490 - 512 = -22, and
    // 458 below becomes -54.
    EXPECT_EQ(c.csm_coeff3, -22);
    EXPECT_EQ(c.csm_coeff7, -54);
    EXPECT_EQ(c.csm_y_range, 1);
    EXPECT_EQ(c.csm_c_range, 1);
    // {x, y, Y, Cb, Cr} at 10 bits, worked by hand (see the kernel table).
    const int expected[4][5] = {{0, 0, 0, 512, 512}, {1, 0, 1023, 512, 512}, {0, 1, 120, 1023, 432},
                                {1, 1, 304, 336, 1023}};
    // The first two entries of a row are the position, so plane p compares with entry 2 + p. The
    // 10-bit result sits in the top bits of the 16-bit sample: Y of blue is 120 << 6 = 7680.
    for (const auto& e : expected)
        for (int p = 0; p < 3; ++p) EXPECT_EQ(run.out(p, e[0], e[1]), e[2 + p] << 6) << "plane " << p << " at " << e[0] << "," << e[1];
    const ImageInfo& info = run.stage->getOutputInfo();
    // The format changes from RGB to P444, while the depth stays that of the input.
    EXPECT_EQ(info.colorFormat, P_COLOR_P444);
    EXPECT_EQ(info.lumaBits, 16);
    EXPECT_EQ(run.counter.getCount(), 1);
}

TEST(CsmStage, DifferentLumaAndChromaDepthsAreFatal) {
    // The picture with unequal depths is created outside the lambda, so the fatal message has to
    // come from the stage's run.
    StageRun run(2, 2, 16, 10);
    EXPECT_NE(vpp_test::fatalLine([&] { run.run(); }).find("bit depth of luma and chroma differs"),
              std::string::npos);
}

}  // namespace
}  // namespace algmod
