// 3A stage "3AM": the copy with V3AM_enable 0, a full-HD run (files, trace, gained
// picture), the side input feeding the statistics, two frames through the kept gains,
// the guards for small inputs and a black frame, and sample files that cannot be created.
#include "isp_core/v3am/src/default/v3am.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/v3am/src/default/v3am_state.h"
#include "isp_core/v3am/src/default/v3am_statistics.h"

namespace algmod {
namespace {

const char kDataFile[] = "dump_isp0_sensorid0_3am_meas_in_data_frame0.txt";
const char kValidFile[] = "dump_isp0_sensorid0_3am_meas_in_valid_data_frame0.txt";

// 10-bit values of R, Gr, B, Gb.
const int32_t kFlat[4] = {400, 600, 200, 800};

// Each run() builds a new stage, but the register record and the process state last for the whole
// test, so this is where a second frame can find what the first left behind.
class V3amStageTest : public vpp_test::LoggingTest {
protected:
    void SetUp() override {
        LoggingTest::SetUp();
        // The process state keeps the last gains beyond a stage's life; without this reset a
        // test's first frame would be compared with gains left by the test before it.
        v3am::resetProcessState();
        frameNumber = 0;
        V3AM_enable = 1;
        planSamples(0, 0, scratch.path());
    }
    void TearDown() override {
        V3AM_enable = 0;
        frameNumber = 0;
        v3am::resetProcessState();
        LoggingTest::TearDown();
    }

    std::unique_ptr<Image> picture(int width, int height, const std::function<int32_t(int, int)>& sample,
                                   int bits = 20) {
        std::unique_ptr<Image> image(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, bits)));
        image->ImageNumber = 1;
        ImageComponent& plane = *image->getPlane(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) *plane.getPixel(x, y) = sample(x, y);
        return image;
    }
    // Lays kFlat out in pattern 0, scaled from 10 bits to the picture's depth. The sample files
    // hold 10-bit values again, so R appears there as 00000190, which is 400.
    std::unique_ptr<Image> flatMosaic(int width, int height, int bits = 20) {
        return picture(width, height, [bits](int x, int y) {
            return v3am::toDepth(kFlat[v3am::channelAt(0, x, y)], 10, bits);
        }, bits);
    }

    // Plans the two sample files of `sensor`'s frame `frame` in `directory`.
    static void planSamples(int sensor, int frame, const std::string& directory) {
        for (const char* content : {"data", "valid_data"})
            test_outputs::plan(output_kinds::kSampleFile, {directory + "/dump_isp0_sensorid" + std::to_string(sensor) +
                                                         "_3am_meas_in_" + content + "_frame" + std::to_string(frame) +
                                                         ".txt"});
    }

    // Runs one frame on a new stage (as the pipeline does); returns the console trace.
    std::string run(const Image& input, const Image* side = nullptr, const std::string& directory = "") {
        // The stage stays in the fixture after the call because output() reads the picture it
        // holds. The next call destroys it, so one run's output has to be checked before the next
        // run starts.
        stage = std::make_unique<Isp64V3am>("3AM", record.get());
        stage->connectOutput(&sink);
        stage->setDumpDirectory(directory.empty() ? scratch.path() : directory);
        ImageInfo info = input.getInfo();
        stage->init(info);
        stage->setSideInput(side);
        // Capture starts after init, so the returned text holds only what is printed during
        // process().
        testing::internal::CaptureStdout();
        stage->process(const_cast<Image*>(&input));
        return testing::internal::GetCapturedStdout();
    }
    const ImageComponent& output() const { return *stage->getOutputImage()->getPlane(0); }

    // A directory that cannot be opened gives an empty set, the same result as a run that wrote no
    // files.
    std::set<std::string> dumpFiles() const {
        std::set<std::string> names;
        if (DIR* dir = opendir(scratch.path().c_str())) {
            while (const dirent* entry = readdir(dir))
                if (std::string(entry->d_name).rfind("dump_", 0) == 0) names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    size_t lineCount(const std::string& name) const {
        const std::string text = vpp_test::readFile(scratch.file(name));
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Where output and expected differ, the first position and the count.
    void expectPlane(const std::function<int32_t(int, int)>& expected, const char* what) {
        const ImageComponent& out = output();
        // The counter rises only where the values differ, because && skips its right side
        // otherwise. The first mismatch is reported with its position and later ones only add to
        // the total, so a wrong full-HD picture does not give a message for each of its 2073600
        // samples.
        int differences = 0;
        for (int y = 0; y < out.getHeight(); ++y)
            for (int x = 0; x < out.getWidth(); ++x)
                if (*out.getPixel(x, y) != expected(x, y) && differences++ == 0)
                    ADD_FAILURE() << what << ": first difference at (" << x << ", " << y << "): "
                                  << *out.getPixel(x, y) << " != " << expected(x, y);
        EXPECT_EQ(differences, 0) << what;
    }

    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<Isp64V3am> stage;
    CountingModule sink{"sink"};
};

TEST_F(V3amStageTest, SwitchedOffTheStageCopiesAndWritesNothing) {
    V3AM_enable = 0;
    // The samples reach 70 x 7919 + 44 x 104729 = 5162406, more than 20 bits can hold, and both
    // sides are odd. A copy that limits values or works in whole quads would therefore show up.
    const auto input = picture(71, 45, [](int x, int y) { return x * 7919 + y * 104729; });
    EXPECT_EQ(run(*input), "");
    expectPlane([&](int x, int y) { return *input->getPlane(0)->getPixel(x, y); }, "copy");
    EXPECT_TRUE(dumpFiles().empty());
    EXPECT_EQ(sink.getCount(), 1);
}

TEST_F(V3amStageTest, FullHdRunWritesTheFilesPrintsTheTraceAndGainsThePicture) {
    const auto input = flatMosaic(1920, 1080);
    const std::string trace = run(*input);

    EXPECT_EQ(dumpFiles(), (std::set<std::string>{kDataFile, kValidFile}));
    EXPECT_EQ(lineCount(kDataFile), 1920u * 1080u);
    // 1080 / 32 is 33, made even as 32, so the 32 block rows cover 1024 rows; the last 56 rows are
    // in the data file but not in this one.
    EXPECT_EQ(lineCount(kValidFile), 1920u * 1024u);
    EXPECT_EQ(vpp_test::readFile(scratch.file(kDataFile)).substr(0, 18), "00000190\n00000258\n");

    EXPECT_EQ(trace.rfind("\n\nV3AM firmware initialization.\n\nInformation\n\nConf:1\n\nBayer pattern:0\n"
                          "\nWindow: 0, 0, 60, 32, 1092, 2048\n\n\nV3AM firmware start.\n",
                          0),
              0u);
    // Blocks 99, 149, 49, 199: average 124, gain 50 / 124 raised to 1; G = 174 is no white
    // point, so the D50 gains (2.27, 1.678) apply.
    EXPECT_NE(trace.find("\nAE STATS: average:  124.000000, delta: 74.000000, saturation precent:1.000000 \n"),
              std::string::npos);
    // G is the mean of the two green blocks, (149 + 199) / 2 = 174. The exposure gain of 50 / 124
    // is not part of the gr and gb printed here.
    EXPECT_NE(trace.find("\nAWB stats: r:99.000000, g:174.000000, b:49.000000, gr:2.270000, gb:1.678000, "
                         "white point count:0 \n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nfinal gain: 2.270000, 1.000000, 1.000000, 1.678000\n"), std::string::npos);
    const std::string end = "\nSimulation finished.\n\n\nV3AM finished.\n\n\n";
    // The std::min keeps the start position from wrapping below zero when the trace is shorter
    // than the expected ending, so the comparison fails instead of substr throwing.
    EXPECT_EQ(trace.substr(trace.size() - std::min(trace.size(), end.size())), end);

    // 12-bit products shifted back to 20 bits.
    const int32_t gained[4] = {static_cast<int32_t>(1600 * 2.27f) << 8, 2400 << 8, static_cast<int32_t>(800 * 1.678f) << 8,
                               3200 << 8};
    // gained is indexed by channelAt, in the order R, Gr, B, Gb, while the trace prints the gains
    // as r, gr, gb, b. For B, 200 is 800 at 12 bits, 800 x 1.678 = 1342.4 is cut to 1342, and the
    // shift by 8 brings it to 20 bits. No product reaches the limit of 4095.
    expectPlane([&](int x, int y) { return gained[v3am::channelAt(0, x, y)]; }, "gained");
}

TEST_F(V3amStageTest, StatisticsReadTheSideInputAndTheSimulationTheChainInput) {
    const auto input = flatMosaic(64, 64);
    const auto black = picture(64, 64, [](int, int) { return 0; });
    // The two pictures differ completely, so each check shows which one was read: an average of 0
    // and zero samples in the file can only come from the black side input, a non-zero output only
    // from the mosaic.
    const std::string trace = run(*input, black.get());
    EXPECT_NE(trace.find("\nAE STATS: average:  0.000000, delta: -50.000000"), std::string::npos);
    EXPECT_NE(trace.find("\nAE gain applied:  1.000000.\n"), std::string::npos);
    EXPECT_EQ(output().getPixel(0, 0)[0], static_cast<int32_t>(1600 * 2.27f) << 8);
    EXPECT_EQ(lineCount(kDataFile), 64u * 64u);
    EXPECT_EQ(vpp_test::readFile(scratch.file(kDataFile)).substr(0, 9), "00000000\n");
}

TEST_F(V3amStageTest, SecondFrameStartsFromTheFirstFramesGains) {
    const auto input = flatMosaic(64, 64);
    const std::string first = run(*input);
    EXPECT_NE(first.find("\nAWB unstable.\n"), std::string::npos);
    // The frame number is part of the file names, so the new names are planned before the second
    // run. That run has a new stage, and its delta of 0 shows that the gains came through the
    // process state.
    frameNumber = 1;
    planSamples(0, 1, scratch.path());
    const std::string second = run(*input);
    EXPECT_NE(second.find("\nAWB delta compared to last result:0.000000\n\nAWB stable.\n"), std::string::npos);
    EXPECT_EQ(v3am::processState().previousGains, (v3am::Gains{2.27f, 1.0f, 1.0f, 1.678f}));
    EXPECT_EQ(dumpFiles().count("dump_isp0_sensorid0_3am_meas_in_valid_data_frame1.txt"), 1u);
}

TEST_F(V3amStageTest, PatternAndSensorIdComeFromTheRegisters) {
    // The pattern field starts at bit 3 and holds 2. An odd horizontal offset swaps the columns,
    // which turns pattern 2 (B, Gb / R, Gr by channel number 3, 2 / 0, 1) into 2, 3 / 1, 0, which
    // is pattern 3.
    storeRegister(*record, reg::ISP_ACQ_PROP, 2 << 3);
    storeRegister(*record, reg::ISP_OUT_H_OFFS_SHD, 1);
    storeRegister(*record, reg::ISP_SENSOR_CTRL, 2 << 20);
    planSamples(2, 0, scratch.path());
    const std::string trace = run(*flatMosaic(64, 64));
    EXPECT_NE(trace.find("\nBayer pattern:3\n"), std::string::npos);
    EXPECT_EQ(dumpFiles().count("dump_isp0_sensorid2_3am_meas_in_data_frame0.txt"), 1u);
}

// A block side is the picture side divided by 32 and rounded down to an even number: 64 gives 2,
// but 63 gives 1 and then 0. One short side is enough to skip the frame, so each is tried alone.
TEST_F(V3amStageTest, InputsBelowSixtyFourSamplesPassUnchangedWithAWarning) {
    for (const auto& size : {std::make_pair(63, 64), std::make_pair(64, 63)}) {
        const auto input = picture(size.first, size.second, [](int x, int y) { return (x + y) << 10; });
        EXPECT_EQ(run(*input), "") << size.first << "x" << size.second;
        expectPlane([&](int x, int y) { return *input->getPlane(0)->getPixel(x, y); }, "unchanged");
        EXPECT_TRUE(dumpFiles().empty());
    }
    const std::string log = logText();
    EXPECT_NE(log.find("WARNING  | input of 63 x 64 gives a block of 0 x 2 samples: no 3A statistics this frame"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("input of 64 x 63 gives a block of 2 x 0 samples"), std::string::npos);
}

TEST_F(V3amStageTest, BlackFrameKeepsGainOneAndStaysBlack) {
    // An average of 0 is 50 below the target and so unstable, yet it gives no usable ratio of
    // target to average; the gain has to stay at 1.
    const std::string trace = run(*picture(64, 64, [](int, int) { return 0; }));
    EXPECT_NE(trace.find("\nAE Unstable\n\nAE gain applied:  1.000000.\n"), std::string::npos) << trace;
    expectPlane([](int, int) { return 0; }, "black");
}

TEST_F(V3amStageTest, SampleFilesThatCannotBeCreatedAreReportedAndTheFrameGoesOn) {
    const auto input = flatMosaic(64, 64);
    // The plan and the stage get the same directory, which does not exist, so the names agree and
    // creating the files is what fails.
    planSamples(0, 0, scratch.file("missing/dir"));
    const std::string trace = run(*input, nullptr, scratch.file("missing/dir"));
    const std::string log = logText();
    EXPECT_NE(log.find("ERROR    | cannot create " + scratch.file("missing/dir/") + kDataFile), std::string::npos)
        << log;
    EXPECT_NE(log.find("cannot create " + scratch.file("missing/dir/") + kValidFile), std::string::npos);
    // The blocks are 2 x 2 here, with one sample per channel. R gives (400 x 32768) >> 13 = 1600,
    // then (1600 x 32768) >> 19 = 100; with 150, 50 and 200 the average is exactly 125. The
    // full-HD run gets 124 because its inverse 1092 is rounded down.
    EXPECT_NE(trace.find("\nAE STATS: average:  125.000000"), std::string::npos);
    EXPECT_EQ(output().getPixel(0, 0)[0], static_cast<int32_t>(1600 * 2.27f) << 8);
}

}  // namespace
}  // namespace algmod
