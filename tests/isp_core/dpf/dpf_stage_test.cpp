// Denoise pre-filter stage (Dpf) behind the defect-pixel stage (Dpcc): wiring, rows without
// shift, register decoding from the active copies, the first-row rule, the log lines and the
// FATAL checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "../dpcc/dpcc_test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"

namespace algmod {
namespace {

// The two stages chained as the pipeline assembly wires them: Dpcc's carrier goes down the
// chain to Dpf, its gain image and line images into Dpf's six inputs.
struct PrefilterRun {
    // Declared first and so destroyed last: both stages are built with a raw pointer to this
    // record.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDpcc> dpcc;
    std::unique_ptr<Isp64Dpf> dpf;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    // Only programs the registers and creates the frame. The stages are built in run(), so a test
    // can still change registers, active copies and pixels in between.
    PrefilterRun(int width, int height, uint32_t dpfMode) {
        dpcc_test::programDriverValues(*record, /*mode=*/4);  // defect correction off
        storeRegister(*record, reg::ISP_DPF_MODE, static_cast<int32_t>(dpfMode));
        // Comes after the plain stores because this write triggers the copy. A strength stored
        // later stays inactive until the next copy, while a mode stored later is still seen when
        // the registers are decoded.
        writeRegister(record.get(), reg::ISP_CTRL, 0x200);  // reset values into the active copies
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
        // Number 1 keeps the configuration decoded at init; higher numbers make Dpf decode the
        // registers again.
        input->ImageNumber = 1;
    }
    // Samples are full 16-bit values. The stage works on the upper 12 bits, so a 12-bit value has
    // to be passed in shifted left by 4.
    void set(int x, int y, int32_t v) { *input->getPlane(0)->getPixel(x, y) = v; }
    // Reads the image owned by Dpf, so it is valid only after run().
    int32_t out(int x, int y) const { return *dpf->getOutputImage()->getPlane(0)->getPixel(x, y); }
    // `beforeFrame` runs after init, before the frame is pushed.
    void run(int logLevel = LOG_MESSAGE, const std::function<void()>& beforeFrame = {}) {
        dpcc = std::make_unique<IspDpcc>("Dpcc", record.get());
        dpf = std::make_unique<Isp64Dpf>("Dpf", record.get());
        dpcc->getLogger().setLevel(LOG_MESSAGE);
        dpf->getLogger().setLevel(logLevel);
        // The chain has to stand before init: only Dpcc is initialised and fed directly, and Dpf
        // gets both its init and its frame through this connection.
        dpcc->connectOutput(dpf.get());
        dpf->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        dpcc->init(info);
        // Every slot has to be filled before the frame arrives, since an empty one is fatal in
        // process, not in init.
        for (int slot = 0; slot < Isp64Dpf::kInputCount; ++slot) dpf->setInputImage(slot, dpcc->getPrefilterInput(slot));
        if (beforeFrame) beforeFrame();
        dpcc->process(input.get());
    }
};

TEST(DpfStage, BehindTheDefectCorrectionTheOutputRowsMatchTheInputRows) {
    // Reset registers (mode 0): pass-through of line image 4 from row 2 on, i.e. of the frame
    // Dpcc received, cut to 12 bits; a hot pixel corrected by Dpcc stays corrected. The frame
    // is flat at 8 bits; the 12-bit nibble varies per pixel.
    const auto sample = [](int x, int y) { return 0x8000 | (((x + 3 * y) % 16) << 4) | 3; };
    // Mode 4 leaves the defect correction off and mode 5 turns it on, so the same hot pixel must
    // survive in the first pass and vanish in the second.
    for (uint32_t dpccMode : {4u, 5u}) {
        PrefilterRun run(8, 7, 0);
        storeRegister(*run.record, reg::ISP_DPCC_MODE, static_cast<int32_t>(dpccMode));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) run.set(x, y, sample(x, y));
        run.set(3, 2, 0xF00F);  // hot green of pattern 0
        run.run();
        const Image& out = *run.dpf->getOutputImage();
        EXPECT_EQ(out.getInfo().height, 7);
        EXPECT_EQ(out.getInfo().lumaBits, 16);
        // The module behind Dpf counts one arrival, so the frame went down the whole chain exactly
        // once.
        EXPECT_EQ(run.counter.getCount(), 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                // Only the low nibble is lost. At (3, 2) the plain sample would be 0x8093, but the
                // hot 0xF00F replaces it and leaves as 0xF000; corrected, it takes sample(4, 1) =
                // 0x8073 and leaves as 0x8070.
                int32_t expected = sample(x, y) & 0xFFF0;
                // Corrected: the value at (+1, -1).
                if (x == 3 && y == 2) expected = dpccMode == 5 ? sample(4, 1) & 0xFFF0 : 0xF000;
                ASSERT_EQ(run.out(x, y), expected) << "Dpcc mode " << dpccMode << " at " << x << "," << y;
            }
    }
}

TEST(DpfStage, FlatFrameStaysFlatWhenFiltering) {
    // Mode 1 turns the filter on. Averaging equal samples must return the same 12-bit value
    // whatever the weights, so 0x5A5F becomes 0x5A5 and leaves as 0x5A50.
    PrefilterRun run(9, 6, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) run.set(x, y, 0x5A5F);
    run.run();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(run.out(x, y), 0x5A50) << x << "," << y;
}

// A frame whose first row is noisy around C = 1000 (12 bits) at a green pixel and flat below.
void fillFirstRowCase(PrefilterRun& run) {
    // The noise sits on the even columns, which hold green here. The zeros in between belong to
    // the other colour of the row, and weight given to them would pull the result far below the
    // expected 998.
    const int32_t row0[9] = {984, 0, 1004, 0, 1000, 0, 996, 0, 992};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) run.set(x, y, (y == 0 ? row0[x] : 1000) << 4);
}

TEST(DpfStage, FirstRowOfTheFirstFrameOfSensorZeroFiltersAlongTheRow) {
    // Pattern 1: (4, 0) is green. See the kernel test for the weights: 998 along the row only,
    // 1000 with the rows below.
    struct Case {
        int frame;
        uint32_t sensorCtrl;
        int32_t expected;
    };
    // frameNumber is a global shared with the stage, so it is put back at the end. The loop uses
    // EXPECT, which does not return early, so a failed check cannot skip the restore.
    const int savedFrame = frameNumber;
    // The row-only rule needs both frame 0 and sensor 0. The second case breaks the first
    // condition and the third, with bit 20 set, the second, and both must then include the flat
    // rows below.
    for (const Case& c : {Case{0, 0, 998}, Case{1, 0, 1000}, Case{0, 1u << 20, 1000}}) {
        PrefilterRun run(9, 5, 1);
        // Selects pattern 1, which makes (4, 0) green; under pattern 0 the worked numbers would
        // not apply.
        storeRegister(*run.record, reg::ISP_ACQ_PROP, 1 << 3);
        storeRegister(*run.record, reg::ISP_SENSOR_CTRL, static_cast<int32_t>(c.sensorCtrl));
        fillFirstRowCase(run);
        frameNumber = c.frame;
        run.run();
        EXPECT_EQ(run.out(4, 0), c.expected << 4) << "frame " << c.frame << " sensor ctrl " << c.sensorCtrl;
    }
    frameNumber = savedFrame;
}

TEST(DpfStage, LaterImageNumbersDecodeTheRegistersAgain) {
    // The mode changes after configuration: only an image numbered above 1 picks it up.
    const int savedFrame = frameNumber;
    // Frame 0 makes the filtered result 998, which can be told from the untouched input of 1000.
    // On a later frame filter and pass-through would both give 1000.
    frameNumber = 0;
    for (int imageNumber : {1, 2}) {
        PrefilterRun run(9, 5, 0);
        storeRegister(*run.record, reg::ISP_ACQ_PROP, 1 << 3);
        fillFirstRowCase(run);
        run.input->ImageNumber = imageNumber;
        // The callback runs between init and process, so init has decoded mode 0. Image 1 keeps
        // that and passes 1000 through; image 2 decodes mode 1 and filters to 998.
        run.run(LOG_MESSAGE, [&] { storeRegister(*run.record, reg::ISP_DPF_MODE, 1); });
        EXPECT_EQ(run.out(4, 0), (imageNumber == 1 ? 1000 : 998) << 4) << imageNumber;
        EXPECT_EQ(run.dpf->getOutputImage()->ImageNumber, imageNumber);
    }
    frameNumber = savedFrame;
}

TEST(DpfStage, ReadsStrengthsCurveAndGainsFromTheActiveCopies) {
    PrefilterRun run(4, 4, 0x281);
    storeRegister(*run.record, reg::ISP_DPF_INV_STREN_R, 0x11);  // programmed after the copy: inactive
    // Written straight into the active copy, so 0x21 must win over the 0x11 in the programmed
    // register.
    run.record->dpfActive[4] = 0x21;
    run.record->dpfActive[0] = 0x123;
    // Index 16 is the last of the curve's 17 coefficients, so an off-by-one in the copy loop would
    // show here.
    run.record->dpfNllActive[16] = 7;
    storeRegister(*run.record, reg::ISP_CTRL, 0x80);
    // Unlike the strengths, these gains are seen although they are stored after the copy. GR is
    // the upper half (0x0080) and GB the lower (0x0150); in the next register R is the upper half
    // and B the lower.
    storeRegister(*run.record, reg::ISP64_AWB_GAIN_GAIN_G, 0x00800150);
    storeRegister(*run.record, reg::ISP64_AWB_GAIN_GAIN_RB, 0x03FF0001);
    storeRegister(*run.record, reg::ISP_LSC_CTRL, 3);
    run.run();
    const dpf::Config& c = run.dpf->config();
    EXPECT_EQ(c.isp_dpf_mode, 0x281u);
    EXPECT_EQ(c.isp_dpf_inv_stren_r, 0x21u);
    // Never touched by the test, so it still holds the reset value that the constructor copied.
    EXPECT_EQ(c.isp_dpf_inv_stren_g, 64u);
    EXPECT_EQ(c.isp_dpf_nf_gain_r, 0x123u);
    EXPECT_EQ(c.isp_dpf_nll_coeff[16], 7);
    EXPECT_EQ(c.reg_awb_enable, 1);
    EXPECT_EQ(c.reg_awb_gain_gr, 0x80u);
    EXPECT_EQ(c.reg_awb_gain_gb, 0x150u);
    EXPECT_EQ(c.reg_awb_gain_r, 0x3FFu);
    EXPECT_EQ(c.reg_awb_gain_b, 1u);
    EXPECT_EQ(c.isp_lsc_ctrl, 3u);
}

TEST(DpfStage, PrintsItsRegistersAndProcessingLines) {
    PrefilterRun run(4, 2, 0x81);
    storeRegister(*run.record, reg::ISP_CTRL, 0x80);
    storeRegister(*run.record, reg::ISP64_AWB_GAIN_GAIN_G, 0x00800100);  // GR below 1.0
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) run.set(x, y, 1000 << 4);
    // Capturing starts before run() because the init line checked at the end is printed during
    // init.
    testing::internal::CaptureStdout();
    run.run(LOG_INFO);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string info = vpp_test::header("Dpf", "INFO");
    std::string registers;
    // The lines are joined into one string, so the search also requires them to be adjacent and in
    // this order.
    for (const char* line :
         {"m_moduleName = DPF_<n>", "isp_dpf_mode            = 0x81", "isp_dpf_inv_stren_r     = 0x40",
          "isp_dpf_inv_stren_g     = 0x40", "isp_dpf_inv_stren_b     = 0x40", "isp_dpf_s_weight_g_1_4  = 0x10101010",
          "isp_dpf_s_weight_g_5_6  = 0x1010", "isp_dpf_s_weight_rb_1_4 = 0x10101010",
          "isp_dpf_s_weight_rb_5_6 = 0x1010", "isp_dpf_nll_coeff__0    = 0x3ff"})
        registers += info + line + "\n";
    EXPECT_NE(printed.find(registers), std::string::npos) << printed;
    // A second block, because the coefficients 1 to 15 are printed in between and are not checked.
    std::string tail;
    for (const char* line : {"isp_dpf_nll_coeff__16   = 0x3ff", "isp_dpf_nf_gain_r       = 0x100",
                             "isp_dpf_nf_gain_gr      = 0x100", "isp_dpf_nf_gain_gb      = 0x100",
                             "isp_dpf_nf_gain_b       = 0x100", "reg_bayer_pat          = 0x0",
                             "reg_awb_enable         = 1", "reg_awb_gain_r         = 0x100",
                             "reg_awb_gain_gr        = 0x80", "reg_awb_gain_gb        = 0x100",
                             "reg_awb_gain_b         = 0x100"})
        tail += info + line + "\n";
    EXPECT_NE(printed.find(tail), std::string::npos) << printed;
    // Two red pixels (gain GR seven columns left) in a 4 x 2 frame of pattern 0.
    std::string processing;
    // The input size is that of Dpcc's carrier, two rows taller than the 4 x 2 frame.
    for (const char* line : {"input image size  = 4 x 4", "output image size = 4 x 2",
                             "Executing Denoising Pre Filter component", "Gain processing", "NLL LUT processing",
                             "bilateral filter", "Zero Gain detected", "Zero Gain detected",
                             "===> Isp64Dpf::Isp64Dpf_processing finished.", "===> Isp64Dpf::procMain finished"})
        processing += info + line + "\n";
    EXPECT_NE(printed.find(processing), std::string::npos) << printed;
    EXPECT_NE(printed.find(info + "===> Isp64Dpf::initMain finished\n"), std::string::npos);
}

TEST(DpfStage, PassesThroughWhenDisabledOrEveryColourIsOff) {
    // 0x0 and 0x1E have the enable bit 0 clear. 0x1F has it set, but bits 1 to 4 switch off every
    // colour, which must lead to the same bypass.
    for (uint32_t mode : {0x0u, 0x1Eu, 0x1Fu}) {
        PrefilterRun run(6, 3, mode);
        // The low byte 0x1F shows the cut to 12 bits: at (1, 1) the sum 20 % 16 = 4 gives 0x41F,
        // which must leave as 0x410.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) run.set(x, y, ((x * 7 + y * 13) % 16) << 8 | 0x1F);
        testing::internal::CaptureStdout();
        run.run(LOG_INFO);
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string info = vpp_test::header("Dpf", "INFO");
        // The three lines must follow each other directly, so no gain, curve or filter line may
        // appear between them.
        EXPECT_NE(printed.find(info + "Denoising Prefilter disabled.\n" + info +
                               "===> Isp64Dpf::Isp64Dpf_processing -bypassed- finished.\n" + info +
                               "===> Isp64Dpf::procMain finished\n"),
                  std::string::npos)
            << mode;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(run.out(x, y), (((x * 7 + y * 13) % 16) << 8) | 0x10) << mode;
    }
}

TEST(DpfStage, FatalChecks) {
    auto record = makeResetRegisterRecord();
    Isp64Dpf dpf("Dpf", record.get());
    CountingModule counter("counter");
    dpf.connectOutput(&counter);
    ImageInfo rgb = ImageInfo::frame(4, 4, P_COLOR_RGB, 16, 16);
    EXPECT_NE(vpp_test::fatalLine([&] { dpf.init(rgb); }).find(
                  "color format not supported. Support only grayscale rsp. Bayer."),
              std::string::npos);

    // A fresh stage, because the first one stopped inside init. Gray passes init here, and the
    // missing line images are noticed only when a frame arrives.
    Isp64Dpf unwired("Dpf", record.get());
    unwired.connectOutput(&counter);
    ImageInfo gray = ImageInfo::frame(4, 6, P_COLOR_GRAY, 16, 16);
    unwired.init(gray);
    std::unique_ptr<Image> carrier(Image::create(gray));
    EXPECT_NE(vpp_test::fatalLine([&] { unwired.process(carrier.get()); }).find("line image 0"), std::string::npos);
}

}  // namespace
}  // namespace algmod
