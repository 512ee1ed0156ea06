// Memory-interface writer stage (MI_MP): dump case off and on, file names, the register load and the
// end-of-frame offsets, the picture limited to the image, and the main path MRESIZE -> MCovRot -> MI_MP.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/conv_rot/src/default/conv_rot.h"
#include "isp_core/mi_wr/src/default/mi_wr.h"
#include "isp_core/self_resize/src/default/self_resize.h"

namespace algmod {
namespace {

// The memory-interface writes of the dump case for a w x h frame, through the write path.
void programDumpCase(globalRegiVari& r, uint32_t w, uint32_t h, uint32_t init = 0x3A) {
    writeRegister(&r, reg::MI_MP_CTRL, 4);
    writeRegister(&r, reg::MI_MP_Y_BASE, 0);
    writeRegister(&r, reg::MI_MP_Y_SIZE, static_cast<int32_t>(2 * w * h));
    writeRegister(&r, reg::MI_MP_CB_BASE, static_cast<int32_t>(4 * w * h));
    writeRegister(&r, reg::MI_MP_CB_SIZE, static_cast<int32_t>(2 * w * h));
    writeRegister(&r, reg::MI_MP_CR_BASE, static_cast<int32_t>(8 * w * h));
    writeRegister(&r, reg::MI_MP_CR_SIZE, static_cast<int32_t>(2 * w * h));
    writeRegister(&r, reg::MI_MP_Y_LLENGTH, static_cast<int32_t>((w + 15) & ~15u));
    writeRegister(&r, reg::MI_MP_Y_PIC_WIDTH, static_cast<int32_t>(w));
    writeRegister(&r, reg::MI_MP_Y_PIC_HEIGHT, static_cast<int32_t>(h));
    writeRegister(&r, reg::MI_CTRL, 1);
    writeRegister(&r, reg::MI_MP_INIT, static_cast<int32_t>(init));
}

// A 10-bit P422 picture: Y = 4 (x + 16 y) + 3, Cb = 4 (100 + k), Cr = 4 (200 + k).
std::unique_ptr<Image> makePicture(int w, int h) {
    std::unique_ptr<Image> image(Image::create(ImageInfo::frame(w, h, P_COLOR_P422, 10, 10)));
    image->ImageNumber = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) *image->getPlane(0)->getPixel(x, y) = 4 * ((x + 16 * y) & 0xFF) + 3;
        for (int k = 0; k < w / 2; ++k) {
            *image->getPlane(1)->getPixel(k, y) = 4 * (100 + k);
            *image->getPlane(2)->getPixel(k, y) = 4 * (200 + k);
        }
    }
    return image;
}

class MiWrStage : public ::testing::Test {
protected:
    std::string dumpFile(const char* plane, int sensor, int frame) {
        return scratch.file("dump_isp0_sensorid" + std::to_string(sensor) + "_mi_mp_out_data_" + plane + "_frame" +
                            std::to_string(frame) + ".txt");
    }
    // Plans the three planes' dumps of `sensor`'s frame `frame`.
    void planDumps(int sensor, int frame) {
        for (const char* plane : {"y", "cb", "cr"})
            test_outputs::plan(output_kinds::kMemoryDump, {dumpFile(plane, sensor, frame)});
    }
    // One frame through a fresh stage (the pipeline builds it afresh every frame).
    std::string runFrame(Image& picture) {
        IspMi_Wr stage("MI_MP", record.get(), 0);
        stage.setDumpDirectory(scratch.path());
        stage.connectOutput(&counter);
        ImageInfo info = picture.getInfo();
        stage.init(info);
        testing::internal::CaptureStdout();
        stage.process(&picture);
        const std::string printed = testing::internal::GetCapturedStdout();
        lastOutput.reset(Image::create(stage.getOutputImage()->getInfo()));
        Image::assign(*lastOutput, *stage.getOutputImage());
        return printed;
    }

    vpp_test::ScratchDir scratch;
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    CountingModule counter{"counter"};
    std::unique_ptr<Image> lastOutput;
};

TEST_F(MiWrStage, DumpCaseOffWritesNothingAndHandsOnAnExactCopy) {
    planDumps(0, 0);  // nothing is written, though it could be
    auto picture = makePicture(16, 2);
    EXPECT_EQ(runFrame(*picture), "mi frame0 Start Processing...\n");
    EXPECT_EQ(vpp_test::readFile(dumpFile("y", 0, 0)), "");
    EXPECT_FALSE(std::ifstream(dumpFile("y", 0, 0)).good());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(*lastOutput->getPlane(0)->getPixel(x, 1), 4 * (x + 16) + 3);
    EXPECT_EQ(counter.getCount(), 1);
}

TEST_F(MiWrStage, DumpCaseOnWritesTheFramesFilesAndHandsOnEightBits) {
    programDumpCase(*record, 16, 2);
    record->sensorFrameCount[0] = 2;
    planDumps(0, 2);
    auto picture = makePicture(16, 2);
    EXPECT_EQ(runFrame(*picture), "mi frame2 Start Processing...\n");

    std::string expectedY, expectedCb;
    char line[32];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            std::snprintf(line, sizeof line, "%08x %08x\n", 16 * y + x, (x + 16 * y) & 0xFF);
            expectedY += line;
            std::snprintf(line, sizeof line, "%08x %08x\n", 128 + 16 * y + x, (x & 1) ? 200 + x / 2 : 100 + x / 2);
            expectedCb += line;
        }
    EXPECT_EQ(vpp_test::readFile(dumpFile("y", 0, 2)), expectedY);
    EXPECT_EQ(vpp_test::readFile(dumpFile("cb", 0, 2)), expectedCb);
    EXPECT_TRUE(std::ifstream(dumpFile("cr", 0, 2)).good());
    EXPECT_EQ(vpp_test::readFile(dumpFile("cr", 0, 2)), "");
    // Handed on reduced to 8 bits.
    EXPECT_EQ(*lastOutput->getPlane(0)->getPixel(5, 1), 21);
    EXPECT_EQ(*lastOutput->getPlane(2)->getPixel(3, 0), 203);
    EXPECT_EQ(record->miUpdateFlags.initRequest[kMiMainPath], 0) << "the register load consumes the request";
    // Re-armed (bits 1, 4, 5): the offsets are back at their programmed 0.
    EXPECT_EQ(registerValue(*record, mi_reg::MI_MP_Y_OFFS_SHD), 0);
    EXPECT_EQ(registerValue(*record, mi_reg::MI_MP_CB_OFFS_SHD), 0);
}

TEST_F(MiWrStage, WithoutReArmTheNextFrameContinuesWhereThisOneEnded) {
    programDumpCase(*record, 16, 2, /*init=*/0x38);  // refresh bases, sizes, offsets; no re-arm
    planDumps(0, 0);
    planDumps(0, 1);
    auto picture = makePicture(16, 2);
    runFrame(*picture);
    EXPECT_EQ(registerValue(*record, mi_reg::MI_MP_Y_OFFS_SHD), 32);
    EXPECT_EQ(registerValue(*record, mi_reg::MI_MP_CB_OFFS_SHD), 32);
    record->sensorFrameCount[0] = 1;
    auto second = makePicture(16, 2);
    runFrame(*second);
    const std::string y = vpp_test::readFile(dumpFile("y", 0, 1));
    ASSERT_EQ(y.size(), 32u * 18);
    EXPECT_EQ(y.substr(0, 18), "00000020 00000000\n");         // 64-byte buffer: starts at 32 ...
    EXPECT_EQ(y.substr(32 * 18 - 18), "0000003f 0000001f\n");  // ... ends at its last byte
    EXPECT_EQ(registerValue(*record, mi_reg::MI_MP_Y_OFFS_SHD), 0);
}

TEST_F(MiWrStage, FileNamesCarryTheSensorIdAndItsFrameCount) {
    programDumpCase(*record, 16, 1);
    storeRegister(*record, reg::ISP_SENSOR_CTRL, static_cast<int32_t>((1u << 20) | 0x1000u));
    record->sensorFrameCount[1] = 7;
    planDumps(1, 7);
    auto picture = makePicture(16, 1);
    EXPECT_EQ(runFrame(*picture), "mi frame7 Start Processing...\n");
    EXPECT_EQ(vpp_test::readFile(dumpFile("y", 1, 7)).size(), 16u * 18);
}

TEST_F(MiWrStage, PictureRegistersLargerThanThePictureDumpOnlyThePicture) {
    // The frame size is programmed (32 x 4), the path's picture is 16 x 2: the dump covers
    // the picture, 16 bytes per row on the frame's 32-byte lines.
    programDumpCase(*record, 32, 4);
    planDumps(0, 0);
    auto picture = makePicture(16, 2);
    runFrame(*picture);
    const std::string y = vpp_test::readFile(dumpFile("y", 0, 0));
    ASSERT_EQ(y.size(), 2u * 16 * 18);
    EXPECT_EQ(y.substr(16 * 18, 18), "00000020 00000010\n");  // row 1 starts one line length on
}

TEST_F(MiWrStage, MainPathScalesWidensAndDumpsTheScaledPicture) {
    // MRESIZE halves an 8 x 2 picture (scale 0x8000), MCovRot widens, MI_MP dumps it:
    // the dumped bytes and the image handed on are the resized 8-bit samples.
    storeRegister(*record, reg::MRSZ_CTRL_SHD, 0x03);
    for (uint32_t a : {reg::MRSZ_SCALE_HY_SHD, reg::MRSZ_SCALE_HCB_SHD, reg::MRSZ_SCALE_HCR_SHD})
        storeRegister(*record, a, 0x8000);
    programDumpCase(*record, 4, 2);
    planDumps(0, 0);
    std::unique_ptr<Image> picture(Image::create(ImageInfo::frame(8, 2, P_COLOR_P422, 8, 8)));
    picture->ImageNumber = 1;
    const int32_t luma[8] = {10, 21, 30, 30, 0, 255, 100, 101};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) *picture->getPlane(0)->getPixel(x, y) = luma[x];
        for (int k = 0; k < 4; ++k) {
            *picture->getPlane(1)->getPixel(k, y) = 100;
            *picture->getPlane(2)->getPixel(k, y) = 50;
        }
    }
    IspSelfResize resize("MRESIZE", record.get(), 0);
    IspConvRot convRot("MCovRot", record.get(), 0);
    IspMi_Wr writer("MI_MP", record.get(), 0);
    writer.setDumpDirectory(scratch.path());
    resize.connectOutput(&convRot);
    convRot.connectOutput(&writer);
    writer.connectOutput(&counter);
    ImageInfo info = picture->getInfo();
    resize.init(info);
    resize.getOutputImage()->ImageNumber = picture->ImageNumber;
    testing::internal::CaptureStdout();
    resize.procMain(picture.get());
    testing::internal::GetCapturedStdout();

    // (s0 + s1 + 1) >> 1. The Y buffer the dump case gives a 4 x 2 frame holds 2 w h = 16
    // bytes: each padded row fills it, so the second row wraps onto the first.
    const int32_t scaled[4] = {16, 30, 128, 101};
    std::string expectedY;
    char line[32];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            std::snprintf(line, sizeof line, "%08x %08x\n", x, x < 4 ? scaled[x] : 0);
            expectedY += line;
        }
    EXPECT_EQ(vpp_test::readFile(dumpFile("y", 0, 0)), expectedY);
    const Image& handedOn = *writer.getOutputImage();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*handedOn.getPlane(0)->getPixel(x, 1), scaled[x]);
    EXPECT_EQ(*handedOn.getPlane(1)->getPixel(1, 0), 100);
    EXPECT_EQ(counter.getCount(), 1);
    EXPECT_EQ(resize.getOutputImage()->getInfo().width, 4);

    resize.shutdown();  // the framework's shutdown releases the path
    EXPECT_EQ(resize.getOutputImage(), nullptr);
    EXPECT_EQ(convRot.getOutputImage(), nullptr);
}

}  // namespace
}  // namespace algmod
