// Edge enhancement of the earlier build: the current stage's picture at the default curve
// keys, whatever the curve keys say, and a console set-up without curve lines.
#include "isp_core/edge_enhancement/src/v1/edge_enhancement.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/processing_module.h"

namespace algmod {
namespace {

// Runs two edge enhancement stages on one random picture and compares their output sample by
// sample. The tuning keys are globals shared by both stages, so SetUp writes them before each
// test, and a test that wants other curve keys must set them between the two runs.
class EdgeEnhancementV1 : public vpp_test::LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        edge_enhan_enable = 1;
        edge_enhan_strength = 100;
        eeDriverMode = 1;
        eeSensorGain = 4.0f;
        edge_enhan_uv_gain = 3000;
        edge_enhan_y_gain = 10000;
        edge_enhan_more_detail = 1800;
        EE_y_up_gain_fw = 9000;
        EE_y_down_gain_fw = 6000;
        setCurveKeys(1.0f, 1.0f, 0.0f);
    }
    // Undoes the enable switch, the driver mode and the curve keys, which the test body changes,
    // then lets the base class finish last, the reverse of SetUp.
    void TearDown() override {
        edge_enhan_enable = 0;
        eeDriverMode = 0;
        setCurveKeys(1.0f, 1.0f, 0.0f);
        LoggingTest::TearDown();
    }
    static void setCurveKeys(float contrast, float saturation, float dark) {
        EE_contrast = contrast;
        EE_saturation = saturation;
        EE_saturation_dark = dark;
    }

    // A random 10-bit picture (values << 6) of 9 x 7.
    std::unique_ptr<Image> randomPicture() {
        std::unique_ptr<Image> image(Image::create(ImageInfo::frame(9, 7, P_COLOR_RGB, 16, 16)));
        image->ImageNumber = 1;
        // The fixed seed gives the same samples on every run, so a mismatch can be reproduced. The
        // largest sample is 1023 << 6 = 65472, which still fits 16 bits.
        std::mt19937 random(20);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) *image->getPlane(p)->getPixel(x, y) = (random() % 1024) << 6;
        return image;
    }

    // Runs `stage` on `input`; returns the console text.
    static std::string run(algmod::IspEdgeEnhancement& stage, Image& input, CountingModule& counter) {
        stage.connectOutput(&counter);
        // Capture starts before init so that text printed during set-up is returned along with
        // that of process. It has to end before the next run can start its own.
        testing::internal::CaptureStdout();
        ImageInfo info = input.getInfo();
        stage.init(info);
        stage.process(&input);
        return testing::internal::GetCapturedStdout();
    }

    // Owned by the fixture because the stages get only a raw pointer; as locals of the test body
    // they are gone before it is freed.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    CountingModule counter{"counter"};
};

TEST_F(EdgeEnhancementV1, MatchesTheCurrentStageAtDefaultCurvesAndIgnoresTheCurveKeys) {
    std::unique_ptr<Image> input = randomPicture();
    algmod::IspEdgeEnhancement current("EDGE_ENHANCEMENT", record.get());
    // Has to run while the curve keys still hold the values from SetUp; its console text is
    // dropped.
    run(current, *input, counter);

    // Curve keys far from their defaults: the earlier stage has no curves.
    setCurveKeys(2.5f, 0.5f, 0.7f);
    v1::IspEdgeEnhancement earlier("EDGE_ENHANCEMENT", record.get());
    const std::string console = run(earlier, *input, counter);

    const Image& want = *current.getOutputImage();
    const Image& got = *earlier.getOutputImage();
    int differences = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                if (*got.getPlane(p)->getPixel(x, y) != *want.getPlane(p)->getPixel(x, y)) {
                    // Reports the first five mismatches in detail but goes on counting through all
                    // 189 samples (3 x 7 x 9).
                    if (++differences <= 5)
                        ADD_FAILURE() << "plane " << p << " (" << x << ", " << y << "): "
                                      << *got.getPlane(p)->getPixel(x, y) << " vs "
                                      << *want.getPlane(p)->getPixel(x, y);
                }
    EXPECT_EQ(differences, 0);
    // Something was enhanced, so the comparison means more than two copies.
    EXPECT_NE(*got.getPlane(0)->getPixel(4, 3), *input->getPlane(0)->getPixel(4, 3));

    EXPECT_EQ(console.find("Effect"), std::string::npos) << console;
    // The gain 4.0 and strength 100 come from SetUp, so changing them there means changing this
    // text.
    const std::string setUp = "EE current gain:4.000000\nEE current strength:100\n\n1  1  1  1  1  \n";
    EXPECT_NE(console.find(setUp), std::string::npos) << console;
    EXPECT_NE(console.find("EE_average:"), std::string::npos) << console;
}

}  // namespace
}  // namespace algmod
