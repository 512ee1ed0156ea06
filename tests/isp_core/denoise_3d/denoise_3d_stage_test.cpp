// 3-D denoise stage ("Denoise3D"): frame sequences in driver mode against the naive filter with
// the reference and sensor files carried from frame to frame, the sensor record's carried
// bytes, ignored references, register mode, the disabled stage, the register log, the
// printed words and the format checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "denoise_3d_reference.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d.h"

namespace algmod {
namespace {

using dnr3d::Params;

// Saves and restores the process-wide values the stage reads.
class Denoise3dStage : public ::testing::Test {
protected:
    // Saves the globals before changing them, then sets driver mode with gain 8 and fixed factors,
    // so that a test does not depend on values left by an earlier one.
    void SetUp() override {
        // TearDown restores these by index, so the order here and there must stay the same. The
        // gain and the log file are kept apart because they are not integers.
        saved_ = {denoise3dDriverMode, denoise3dStrength, thr_edge_inv_factor, thr_motion_inv_factor,
                  denoise3dEdgeVUpper, DENOISE3D_thr_delta_t_factor, registerLogOn};
        savedGain_ = denoise3dSensorGain;
        savedLog_ = registerLogFile;
        denoise3dDriverMode = 1;
        denoise3dSensorGain = 8.0f;
        denoise3dStrength = 100;
        thr_edge_inv_factor = 0;
        thr_motion_inv_factor = 64;
        denoise3dEdgeVUpper = 64;
        DENOISE3D_thr_delta_t_factor = 16;
        registerLogOn = 0;
        registerLogFile = nullptr;
        // Driver mode still takes the enable bit from the active control word, and the record
        // starts from reset. Without this line the stage would not be switched on by the fixture.
        storeRegister(*record, dnr3d::ISP_DENOISE3D_CTRL_SHD, 1);
        clearRunFiles();
        planStateFiles();
    }
    void TearDown() override {
        denoise3dDriverMode = saved_[0];
        denoise3dStrength = saved_[1];
        thr_edge_inv_factor = saved_[2];
        thr_motion_inv_factor = saved_[3];
        denoise3dEdgeVUpper = saved_[4];
        DENOISE3D_thr_delta_t_factor = saved_[5];
        registerLogOn = saved_[6];
        denoise3dSensorGain = savedGain_;
        registerLogFile = savedLog_;
        clearRunFiles();
    }

    // Plans the state files the stage writes in its directory.
    void planStateFiles() const {
        // The paths contain the scratch directory, so a test that replaces scratchDir has to call
        // this again.
        const dnr3d::StateFiles files(scratchDir->path());
        test_outputs::plan(output_kinds::kStateFile, {files.path(dnr3d::kReferenceFile), files.path(dnr3d::kLastSensorFile),
                                                    files.path(dnr3d::kLastLastSensorFile)});
    }

    // A frame of a slow ramp with a little noise that changes from frame to frame.
    static dnr3d_reference::Frame makeFrame(int w, int h, int depth, int frame) {
        dnr3d_reference::Frame f;
        f.width = w, f.height = h, f.depth = depth;
        // The seed depends on the frame number alone, so the same arguments give the same samples
        // in each run, while consecutive frames differ in their noise.
        uint32_t state = 1000u + 77u * frame;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                // The noise lies in -30 to 30. At (0, 0) the 12-bit value is 1470 to 1530, and the
                // largest test frame, 14x9, stays below 2251, so nothing is clipped at the input.
                const int v12 = 1500 + 40 * x + 25 * y + static_cast<int>((state >> 24) % 61) - 30;
                f.samples.push_back(depth >= 12 ? v12 << (depth - 12) : v12 >> (12 - depth));
            }
        return f;
    }

    // One frame through a fresh stage; returns what it printed.
    std::string runFrame(const dnr3d_reference::Frame& frame, int frameNumber, int logLevel = LOG_MESSAGE) {
        // The frame number reaches the stage through the record. As the stage object is new for
        // each frame, what it knows of earlier frames has to come from the state files and the
        // record.
        record->sensorFrameCount[0] = frameNumber;
        // Both bit ranges get the same depth, because the stage refuses an image where they
        // differ.
        input.reset(Image::create(ImageInfo::frame(frame.width, frame.height, P_COLOR_GRAY, frame.depth, frame.depth)));
        input->ImageNumber = 1;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) *input->getPlane(0)->getPixel(x, y) = frame.samples[y * frame.width + x];
        stage = std::make_unique<IspDenoise3D>("Denoise3D", record.get());
        // The directory is set before init and process, so the stage uses the scratch files from
        // the start.
        stage->setStateDirectory(scratchDir->path());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        // Capture begins before init, which prints the register words and its own closing message.
        testing::internal::CaptureStdout();
        stage->init(info);
        stage->process(input.get());
        return testing::internal::GetCapturedStdout();
    }

    // Reads the output plane row by row, the order of Frame::samples and of the naive filter's
    // result. It looks at the stage of the latest runFrame.
    std::vector<int32_t> output() const {
        std::vector<int32_t> out;
        const ImageComponent& plane = *stage->getOutputImage()->getPlane(0);
        for (int y = 0; y < plane.getHeight(); ++y)
            for (int x = 0; x < plane.getWidth(); ++x) out.push_back(*plane.getPixel(x, y));
        return out;
    }

    // Reports the number of differing pixels, the first position and the largest difference in one
    // message instead of one failure per pixel. The size check comes first because the loop
    // indexes both vectors together.
    void expectOutput(const std::vector<int32_t>& expected, int width, const std::string& what) const {
        const std::vector<int32_t> got = output();
        ASSERT_EQ(got.size(), expected.size()) << what;
        size_t count = 0, first = 0;
        long long largest = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const long long d = std::llabs(static_cast<long long>(got[i]) - expected[i]);
            if (d == 0) continue;
            // The old count is tested before it goes up, so `first` is set at the first difference
            // and then left alone.
            if (count++ == 0) first = i;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(count, 0u) << what << ": first difference at (" << first % width << "," << first / width << "), got "
                             << got[first] << " expected " << expected[first] << ", largest difference " << largest;
    }

    // Dereferences the result directly, so it is for files the test expects to exist.
    dnr3d::SensorInfo sensorFile(const char* name) const {
        return *dnr3d::StateFiles(scratchDir->path()).readSensorInfo(name);
    }

    // Held by pointer, like the record, so that a test can start over with a fresh directory and a
    // fresh record halfway through.
    std::unique_ptr<vpp_test::ScratchDir> scratchDir = std::make_unique<vpp_test::ScratchDir>();
    // Declared before the stage, which keeps a plain pointer to it, so at the end of a test the
    // record is destroyed after the stage.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDenoise3D> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

private:
    std::vector<int> saved_;
    float savedGain_ = 0.0f;
    FILE* savedLog_ = nullptr;
};

// Runs four frames per case. The naive filter receives its reference and averages from local
// variables, while the stage must find the same history in its files; equal output shows that both
// follow the same state from frame to frame.
TEST_F(Denoise3dStage, FrameSequencesMatchTheNaiveFilterWithTheirFiles) {
    struct Case {
        const char* name;
        // The sizes go down to 1x1 so that mirrored and clamped borders are used on both sides of
        // a pixel at once.
        int width, height, depth, pattern, thrEdge, thrMotion, strength;
        bool oddWindow;  // odd output-window offsets, which this stage ignores
    };
    const Case cases[] = {
        {"14x9 16-bit RGGB, edge factor 8", 14, 9, 16, 0, 8, 64, 100, false},
        {"9x7 12-bit BGGR, strength 128", 9, 7, 12, 3, 0, 64, 128, true},
        {"6x5 10-bit GRBG, strength 200", 6, 5, 10, 1, 4, 32, 200, false},
        {"3x2 20-bit GBRG", 3, 2, 20, 2, 8, 200, 90, false},
        {"1x1 8-bit", 1, 1, 8, 0, 8, 64, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory and record for each case keep the files and counters of the previous
        // case out of this one. The paths change with the directory, so the state files are
        // planned again, and the new record needs its enable bit set.
        scratchDir = std::make_unique<vpp_test::ScratchDir>();
        planStateFiles();
        record = makeResetRegisterRecord();
        storeRegister(*record, dnr3d::ISP_DENOISE3D_CTRL_SHD, 1);
        // The Bayer pattern is stored from bit 3 up in this register.
        storeRegister(*record, reg::ISP_ACQ_PROP, c.pattern << 3);
        // An odd offset would shift the Bayer pattern by one pixel if it were applied; the naive
        // filter is given the unshifted pattern.
        if (c.oddWindow) {
            storeRegister(*record, reg::ISP_OUT_H_OFFS_SHD, 1);
            storeRegister(*record, reg::ISP_OUT_V_OFFS_SHD, 1);
        }
        thr_edge_inv_factor = c.thrEdge;
        thr_motion_inv_factor = c.thrMotion;
        denoise3dStrength = c.strength;

        std::vector<uint16_t> reference;
        std::vector<float> averages;
        std::string lastRecord;
        bool temporalMattered = false;
        for (int k = 0; k < 4; ++k) {
            const dnr3d_reference::Frame frame = makeFrame(c.width, c.height, c.depth, k);
            dnr3d::DriverValues values;
            values.sensorGain = 8.0f;
            values.strength = c.strength;
            values.thrEdgeInvFactor = c.thrEdge;
            values.thrMotionInvFactor = c.thrMotion;
            values.frameNumber = k;
            // Stability needs the averages of two earlier frames. For frames 0 and 1 it is 0,
            // which gives the largest motion gain and so no temporal blending; from frame 2 on the
            // blend can act.
            values.brightnessStability = k >= 2 ? dnr3d_reference::stability(averages[k - 1], averages[k - 2]) : 0;
            Params asRead;
            asRead.enable = 1;
            const Params params = dnr3d::driverParams(values, asRead);
            std::vector<uint16_t> newReference;
            uint32_t frameAverage = 0;
            const std::vector<int32_t> expected =
                dnr3d_reference::filter(frame, c.pattern, params, reference, newReference, frameAverage);
            // Guards the test itself: the naive filter runs again without temporal weight, and at
            // least one frame has to come out differently. Otherwise the match would say nothing
            // about the temporal step.
            if (k >= 2) {
                Params spatialOnly = params;
                spatialOnly.motionGain = 1048576;  // every motion 1023: no temporal weight
                std::vector<uint16_t> unused;
                uint32_t unusedAverage = 0;
                temporalMattered |= dnr3d_reference::filter(frame, c.pattern, spatialOnly, reference, unused, unusedAverage) != expected;
            }

            runFrame(frame, k);
            expectOutput(expected, c.width, "frame " + std::to_string(k));
            EXPECT_EQ(stage->params().motionGain, params.motionGain) << k;
            // The stored reference is compared as well as the output, because it has 12 bits and
            // an error there might surface only in a later frame.
            EXPECT_EQ(dnr3d::StateFiles(scratchDir->path()).readReference(c.width, c.height), newReference) << k;
            EXPECT_EQ(registerBits(*record, dnr3d::ISP_DENOISE3D_AVERAGE), frameAverage) << k;
            EXPECT_EQ(record->denoise3dFrameCount, k);
            // The same whole-number formula as the frame brightness. These frames are small enough
            // for the product to fit in 32 bits, so the float read from the file can be compared
            // exactly.
            const float average = static_cast<float>((frameAverage * 4096u) / static_cast<uint32_t>(c.width * c.height));
            averages.push_back(average);
            const dnr3d::SensorInfo last = sensorFile(dnr3d::kLastSensorFile);
            EXPECT_EQ(last.width, c.width);
            EXPECT_EQ(last.height, c.height);
            EXPECT_EQ(last.average, average) << k;
            // The history moves by one file per frame: the previous last-sensor file must turn up
            // byte for byte as the one before last.
            if (k >= 1) {
                EXPECT_EQ(vpp_test::readFile(scratchDir->file(dnr3d::kLastLastSensorFile)), lastRecord) << k;
            }
            lastRecord = vpp_test::readFile(scratchDir->file(dnr3d::kLastSensorFile));
            reference = newReference;
            // On frame 0 the strength is 0, so the input comes back, apart from the low four bits
            // lost in the step to 12 bits.
            if (k == 0 && c.depth == 16) {
                for (size_t i = 0; i < frame.samples.size(); ++i) EXPECT_EQ(output()[i], frame.samples[i] & ~0xF) << i;
            }
        }
        // The two smallest cases are left out, as a temporal effect is not required of so few
        // pixels.
        if (c.width > 4) {
            EXPECT_TRUE(temporalMattered);
        }
    }
}

TEST_F(Denoise3dStage, SensorRecordCarriesItsBytesIntoTheHistory) {
    dnr3d::SensorInfo sensor;
    // Wrong on purpose: the frame is 8 wide, and the record written by the stage must say 8, not
    // 99.
    sensor.width = 99;
    sensor.exposureTime = 33.3f;
    sensor.analogGain = 2.5f;
    // Distinct bytes in both reserved arrays make a lost, moved or zeroed byte visible in the
    // comparison.
    for (int i = 0; i < 8; ++i) sensor.reserved0[i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 16; ++i) sensor.reserved1[i] = static_cast<uint8_t>(0xF0 + i);
    // The record a sensor leaves for the stage, written here as a state file.
    test_outputs::plan(output_kinds::kStateFile, {dnr3d::StateFiles(scratchDir->path()).path(dnr3d::kSensorFile)});
    ASSERT_TRUE(dnr3d::StateFiles(scratchDir->path()).writeSensorInfo(dnr3d::kSensorFile, sensor));
    runFrame(makeFrame(8, 4, 12, 0), 0);
    const std::string written = vpp_test::readFile(scratchDir->file(dnr3d::kLastSensorFile));
    const std::string read = vpp_test::readFile(scratchDir->file(dnr3d::kSensorFile));
    ASSERT_EQ(written.size(), 44u);
    // The carried part is 32 bytes: exposure time, analog gain and the reserved arrays (4 + 4 + 8
    // + 16). The other 12 bytes are width, height and average, which the stage fills in for its
    // own frame.
    EXPECT_EQ(written.substr(8, 32), read.substr(8, 32));
    const dnr3d::SensorInfo last = sensorFile(dnr3d::kLastSensorFile);
    EXPECT_EQ(last.width, 8);
    EXPECT_EQ(last.height, 4);
    EXPECT_EQ(last.exposureTime, 33.3f);
    // Without sensor.inf the carried bytes are zeros.
    std::remove(scratchDir->file(dnr3d::kSensorFile).c_str());
    runFrame(makeFrame(8, 4, 12, 1), 1);
    EXPECT_EQ(sensorFile(dnr3d::kLastSensorFile).exposureTime, 0.0f);
    // The second run moves the first record on, so its exposure time is now found one file further
    // back.
    EXPECT_EQ(sensorFile(dnr3d::kLastLastSensorFile).exposureTime, 33.3f);
}

TEST_F(Denoise3dStage, ReferenceOfAnotherSizeCountsAsNone) {
    const dnr3d_reference::Frame frame = makeFrame(10, 6, 12, 1);
    runFrame(frame, 1);  // no reference file
    const std::vector<int32_t> without = output();
    // 100 bytes are written where a 10x6 frame of 16-bit samples needs 120.
    vpp_test::writeFile(scratchDir->file(dnr3d::kReferenceFile), std::string(10 * 5 * 2, '\x7F'));
    // The first run left its sensor history behind. Both files go, so that the second run starts
    // from the same state and differs only in the reference.
    std::remove(scratchDir->file(dnr3d::kLastSensorFile).c_str());
    std::remove(scratchDir->file(dnr3d::kLastLastSensorFile).c_str());
    runFrame(frame, 1);
    EXPECT_EQ(output(), without);
}

// Register mode: the fields as programmed. A full-strength temporal blend with no motion term
// shows the reference: zeros on frame 0 whatever the file holds.
TEST_F(Denoise3dStage, RegisterModeAndTheFirstFrameReference) {
    denoise3dDriverMode = 0;
    // Sets the five flags, as register mode uses the control word as it stands.
    storeRegister(*record, dnr3d::ISP_DENOISE3D_CTRL_SHD, 0x1F);
    // Strength 128 outputs the filtered value alone. The edge gains of 0xFFFFF bring the spatial
    // weight to 0, and zero motion and delta terms leave the reference its full weight of 900 out
    // of 1024.
    const uint32_t shadow[7] = {128u | 900u << 8 | 900u << 19, 0xFFFFFu, 0xFFFFFu, 1024u, 19065u | 2u << 20, 0u, 0u};
    for (int k = 0; k < 7; ++k) storeRegister(*record, dnr3d::ISP_DENOISE3D_STRENGTH_SHD + 4u * k, static_cast<int32_t>(shadow[k]));
    const dnr3d_reference::Frame frame = makeFrame(7, 5, 12, 2);
    // Decoded from the record itself, so the naive filter works with the fields the stage will
    // read.
    const Params params = dnr3d::decodeParams(dnr3d::readRegisterWords(*record));
    EXPECT_EQ(params.strength, 128);
    EXPECT_EQ(params.motionGain, 0);

    const std::vector<uint16_t> stored(7 * 5, 3000);
    ASSERT_TRUE(dnr3d::StateFiles(scratchDir->path()).writeReference(stored));
    runFrame(frame, 0);
    std::vector<uint16_t> unused;
    uint32_t average = 0;
    // The naive filter gets an empty reference although the file holds 3000s, because frame 0 must
    // not use the file.
    expectOutput(dnr3d_reference::filter(frame, 0, params, {}, unused, average), 7, "frame 0");

    // Written again, since the run for frame 0 replaced the file with its own output.
    ASSERT_TRUE(dnr3d::StateFiles(scratchDir->path()).writeReference(stored));
    runFrame(frame, 1);
    expectOutput(dnr3d_reference::filter(frame, 0, params, stored, unused, average), 7, "frame 1");
    EXPECT_GT(output()[0], 2000);  // pulled towards the stored 3000
}

TEST_F(Denoise3dStage, DisabledStageCopiesAndResetsTheFrameCount) {
    storeRegister(*record, dnr3d::ISP_DENOISE3D_CTRL_SHD, 0);
    storeRegister(*record, dnr3d::ISP_DENOISE3D_CTRL, 1);  // the programmed word is not read
    // Starts from 5 so that the -1 expected below can only come from this run.
    record->denoise3dFrameCount = 5;
    const dnr3d_reference::Frame frame = makeFrame(5, 3, 16, 3);
    const std::string printed = runFrame(frame, 3, LOG_INFO);
    EXPECT_EQ(output(), frame.samples);
    EXPECT_EQ(record->denoise3dFrameCount, -1);
    EXPECT_NE(printed.find(vpp_test::header("Denoise3D", "INFO") + "DENOISE_3D disabled.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("===> IspDENOISE3D::procMain finished"), std::string::npos);
    // A disabled stage leaves no reference and no sensor record, so a later frame finds no history
    // from this one.
    EXPECT_TRUE(vpp_test::readFile(scratchDir->file(dnr3d::kReferenceFile)).empty());
    EXPECT_TRUE(vpp_test::readFile(scratchDir->file(dnr3d::kLastSensorFile)).empty());
}

TEST_F(Denoise3dStage, WritesItsParametersToTheRegisterLog) {
    const std::string logPath = scratchDir->file("register_log.txt");
    test_outputs::plan(output_kinds::kRegisterLog, {logPath});
    registerLogOn = 1;
    ASSERT_TRUE(openRegisterLog(logPath));
    // A recognisable value from before the frame, which separates the average as read from the one
    // the stage computes.
    storeRegister(*record, dnr3d::ISP_DENOISE3D_AVERAGE, 0x55);
    runFrame(makeFrame(6, 4, 12, 1), 1);
    // Closed before reading, so that the whole log is in the file.
    closeRegisterLog();
    const std::string log = vpp_test::readFile(logPath);
    // 21 words at 22 characters per line.
    ASSERT_EQ(log.size(), 21u * 22u) << log;
    // The fixture set bit 0 only; the other four flags come from the driver values, so the log
    // shows the parameters in use and not the words as read.
    EXPECT_EQ(log.substr(0, 22), "0 00003700  0000001f \n");
    EXPECT_EQ(log.substr(22, 22), "0 00003704  1c238464 \n");    // 100 | 900 << 8 | 900 << 19
    EXPECT_EQ(log.substr(2 * 22, 22), "0 00003708  04000000 \n");  // 1048576 cut to 20 bits, blend 64
    EXPECT_EQ(log.substr(5 * 22, 22), "0 00003714  0a204a79 \n");  // 19065 | 2 << 20 | 5 << 25
    EXPECT_EQ(log.substr(7 * 22, 22), "0 0000371c  00000009 \n");
    EXPECT_EQ(log.substr(8 * 22, 22), "0 00003720  00000c0f \n");
    EXPECT_EQ(log.substr(20 * 22, 22), "0 00003750  00000055 \n");  // the average as read
    EXPECT_EQ(registerBits(*record, dnr3d::ISP_DENOISE3D_CTRL), 0x1Fu);
    // The 24 pixels average about 1640, and 24 * 4 * 1640 >> 16 is 2, far from 0x55.
    EXPECT_NE(registerBits(*record, dnr3d::ISP_DENOISE3D_AVERAGE), 0x55u);  // this frame's average
}

// The stage runs in driver mode, yet the printed strength word is 0 and not the driver's value, so
// the print shows the registers before the driver parameters replace them.
TEST_F(Denoise3dStage, PrintsTheWordsAsReadAtInfoLevel) {
    // The seventh of the active copies that follow the strength word. A nonzero value tells it
    // apart from its neighbours, which print as 0.
    storeRegister(*record, dnr3d::ISP_DENOISE3D_STRENGTH_SHD + 4u * 6, 0x2A);  // DELTA_INV
    const std::string printed = runFrame(makeFrame(4, 2, 12, 0), 0, LOG_INFO);
    const std::string head = vpp_test::header("Denoise3D", "INFO");
    // Two neighbouring lines are searched for as one string, which checks their order as well as
    // their text.
    EXPECT_NE(printed.find(head + "ISP_DENOISE3D_CTRL\t\t\t    =0x1\n" + head + "ISP_DENOISE3D_STRENGTH\t\t    =0x0\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find(head + "ISP_DENOISE3D_DELTA_INV\t\t    =0x2a\n" + head + "ISP_DENOISE3D_CURVE_S_0\t\t    =0x0\n"),
              std::string::npos);
    EXPECT_NE(printed.find(head + "ISP_DENOISE3D_CURVE_T_5\t\t    =0x0\n" + head + "ISP_DENOISE3D_AVERAGE\t\t\t    =0x0\n"),
              std::string::npos);
    EXPECT_NE(printed.find(head + "===> IspDenoise3D::initMain finished"), std::string::npos);
}

// Each case breaks one condition: unequal bit ranges, a depth that is not supported, and a colour
// image in place of a single plane.
TEST_F(Denoise3dStage, RefusesFormatsItCannotFilter) {
    struct Case {
        int luma, chroma, format;
        const char* message;
    };
    const Case cases[] = {{16, 12, P_COLOR_GRAY, "bitrange luma and chroma not equal"},
                          {11, 11, P_COLOR_GRAY, "bitrange of 11 not supported"},
                          {12, 12, P_COLOR_RGB, "color format not supported. Support only grayscale rsp. bayer."}};
    for (const Case& c : cases) {
        std::unique_ptr<Image> image(Image::create(ImageInfo::frame(4, 4, c.format, c.luma, c.chroma)));
        testing::internal::CaptureStdout();
        const std::string fatal = vpp_test::fatalLine([&] {
            // Built inside the callback, so the stage belongs to the call that is expected to end
            // in the fatal message.
            IspDenoise3D d("Denoise3D", record.get());
            d.connectOutput(&counter);
            ImageInfo info = image->getInfo();
            // The refusal has to come from init; no image is processed here.
            d.init(info);
        });
        // Ends the capture and drops the text, since the fatal message is taken from fatalLine.
        testing::internal::GetCapturedStdout();
        EXPECT_NE(fatal.find(c.message), std::string::npos) << fatal;
    }
}

}  // namespace
}  // namespace algmod
