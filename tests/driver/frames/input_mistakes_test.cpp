// Whole runs of pipeline_sim on inputs it cannot take as they were meant: samples past the
// depth they are taken at, an input of another size than the resize was set for, input
// names and depths the configuration gets wrong, an empty output name, a FIFO nobody reads
// and an input looked for beside a configuration kept elsewhere. Each row is the real
// program in a child, on small files the row makes, and what the run says about it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "../loaders/dng_test_writer.h"
#include "driver/shared/run_status.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

// A frame no stage warns about for its size, so a run's summary counts only the warnings
// of the row.
constexpr int kSide = 32;
constexpr size_t kSamples = kSide * kSide;
const std::string kFrame = "[read]\nwidth = 32\nheight = 32\n";  // lines 1-3
const std::string kCleanSummary = "0 error(s), 0 warning(s)";
const std::string kOneWarning = "0 error(s), 1 warning(s)";
constexpr unsigned kTimeLimitSeconds = 60;

struct InputCase {
    const char* name;
    std::string config;                // written as cfg.ini unless the row's setUp places it
    std::function<void()> setUp;       // writes the row's inputs
    int status;
    std::vector<std::string> present;  // each stands in the output (standard output and error)
    std::vector<std::string> absent = {};  // none stands in it
    std::vector<std::string> arguments = {"-pf", "cfg.ini"};
};

void runCases(const std::vector<InputCase>& cases) {
    for (const InputCase& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        ASSERT_FALSE(scratch.path().empty());
        writeFile("cfg.ini", row.config);
        row.setUp();
        const driver_test::ProgramRun run =
            driver_test::runProgram(PIPELINE_SIM_BINARY, row.arguments, 0, kTimeLimitSeconds);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        for (const std::string& text : row.present)
            EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\n" << run.output;
        for (const std::string& text : row.absent)
            EXPECT_EQ(run.output.find(text), std::string::npos) << "unexpected: " << text << "\n" << run.output;
    }
}

// 12-bit samples of a grey card, with `odd` at sample 5 when it is not 0.
std::vector<uint16_t> greySamples(uint16_t odd = 0) {
    std::vector<uint16_t> samples(kSamples, 0x123);
    if (odd != 0) samples[5] = odd;
    return samples;
}

void writeDngFrame(std::optional<uint32_t> whiteLevel, uint16_t odd) {
    loader_test::TestDng dng;
    dng.width = kSide;
    dng.height = kSide;
    dng.samples = greySamples(odd);
    dng.whiteLevel = whiteLevel;
    const std::vector<uint8_t> bytes = loader_test::writeTestDng(dng);
    writeFile("img0.dng", std::string(bytes.begin(), bytes.end()));
}

// Samples past the depth: one warning per input naming the largest sample, where the
// depth comes from and what takes the samples whole; none for samples inside it.
std::vector<InputCase> depthCases() {
    const std::string headerless = kFrame + "[HDR0]\nfilename = in.raw\nbit = 12\n";  // bit on line 6
    const std::string warning = "warning: frame 0: the HDR0 input ";
    return {
        {"12-bit samples with bit = 12", headerless,
         [] { writeFile("in0.raw", rawSamples16(greySamples(0xFFF))); }, 0, {kCleanSummary}, {"holds samples up to"}},
        {"12-bit samples in the top bits of 16-bit words with bit = 12", headerless,
         [] { writeFile("in0.raw", rawSamples16(greySamples(0xFFF0))); }, 0,
         {warning + "in0.raw holds samples up to 65520, past 4095, the largest of the 12 bits it is taken at "
                    "(cfg.ini:6: [HDR0] bit = 12): larger samples are clipped to 4095; [HDR0] bit = 16 takes them "
                    "whole\n",
          kOneWarning}},
        {"a 14-bit DNG", kFrame + "[HDR0]\nfilename = img.dng\n", [] { writeDngFrame(16383, 16380); }, 0,
         {warning + "img0.dng holds samples up to 16380, past 4095, the largest of the 12 bits it is taken at (a "
                    "DNG's samples are taken at 12 bits; its white level is 16383): larger samples are clipped to "
                    "4095; its samples as a headerless .raw with [HDR0] bit = 14 are taken whole\n",
          kOneWarning}},
        {"a DNG of 12-bit samples", kFrame + "[HDR0]\nfilename = img.dng\n", [] { writeDngFrame(4095, 4095); }, 0,
         {kCleanSummary}, {"holds samples up to"}},
        {"a DNG without a white level", kFrame + "[HDR0]\nfilename = img.dng\n",
         [] { writeDngFrame(std::nullopt, 5000); }, 0,
         {"its white level is 65535): larger samples are clipped to 4095; its samples as a headerless .raw with "
          "[HDR0] bit = 16 are taken whole\n"}},
        {"a PGM of a sample past its maximum value's depth", kFrame + "[HDR0]\nfilename = in.pgm\n",
         [] { writeFile("in0.pgm", pgmFile(kSide, kSide, 4095, greySamples(5000))); }, 0,
         {warning + "in0.pgm holds samples up to 5000, past 4095, the largest of the 12 bits it is taken at (from "
                    "its maximum value 4095): larger samples are clipped to 4095; a maximum value of 5000 or more "
                    "takes them whole\n",
          kOneWarning}},
        {"a PGM of samples up to its maximum value", kFrame + "[HDR0]\nfilename = in.pgm\n",
         [] { writeFile("in0.pgm", pgmFile(kSide, kSide, 4095, greySamples(4095))); }, 0, {kCleanSummary},
         {"holds samples up to"}},
        {"a 20-bit VAW of a wider word", kFrame + "[HDR0]\nfilename = in.vaw\n",
         [] {
             std::vector<uint32_t> words(kSamples, 0x12345);
             words[7] = 0x400000;
             writeFile("in0.vaw", vawFile32(kSide, kSide, 20, words));
         },
         0,
         {warning + "in0.vaw holds samples up to 4194304, past 1048575, the largest of the 20 bits it is taken at "
                    "(from its header): larger samples lose their bits from bit 20 up; a header depth of 23 takes "
                    "them whole\n"}},
    };
}

TEST(InputMistakes, SamplesPastTheirDepthAreNamedOncePerInput) { runCases(depthCases()); }

// An input that brings its own size against the frame size the resize scales were set for.
TEST(InputMistakes, AResizeOfAnInputOfAnotherSizeIsRefused) {
    const std::string resize = "[HDR0]\nfilename = in.pgm\n[RESIZE]\nresize_enable = 1\nwidth_out = 4\n"
                               "height_out = 4\n";  // lines 4-9 behind a frame of lines 1-3
    const auto pgm8 = [] { writeFile("in0.pgm", pgmFile(8, 8, 4095, std::vector<uint16_t>(64, 0x123))); };
    runCases({
        {"a PGM of 8x8 with [read] 16x16", "[read]\nwidth = 16\nheight = 16\n" + resize, pgm8,
         kStatusConfiguration,
         {"error: cfg.ini:7: [RESIZE] resize_enable = 1: the resize scales are set for the 16x16 frame of [read] "
          "width = 16 (cfg.ini:2) and [read] height = 16 (cfg.ini:3), but the HDR0 input in0.pgm of frame 0 is 8x8; "
          "set width = 8 and height = 8\n"}},
        {"a PGM of 16x8 with [read] 16x16", "[read]\nwidth = 16\nheight = 16\n" + resize,
         [] { writeFile("in0.pgm", pgmFile(16, 8, 4095, std::vector<uint16_t>(128, 0x123))); }, kStatusConfiguration,
         {"16x16 frame of [read] width = 16 (cfg.ini:2) and [read] height = 16 (cfg.ini:3), but the HDR0 input in0.pgm "
          "of frame 0 is 16x8; set width = 16 and height = 8\n"}},
        {"a PGM of 8x8 with [read] 8x8", "[read]\nwidth = 8\nheight = 8\n" + resize, pgm8, 0, {}, {"error:"}},
        {"a PGM of 8x8 with [read] 4x4 and a resize that scales nothing", "[read]\nwidth = 4\nheight = 4\n" + resize,
         pgm8, 0, {}, {"error:"}},
    });
}

// Refusals of an input's name and depth start with the file, the line and the key.
TEST(InputMistakes, RefusedInputNamesAndDepthsNameTheirKeyAndLine) {
    const auto grey = [] { writeFile("in0.raw", rawSamples16(greySamples())); };
    const std::string types = "(.raw, .bayer, .pgm, .vaw, .dng)\n";
    const auto named = [&](const std::string& name) { return kFrame + "[HDR0]\nfilename = " + name + "\nbit = 12\n"; };
    runCases({
        {"a headerless input without bit", kFrame + "[HDR0]\nfilename = in.raw\n", grey, kStatusConfiguration,
         {"error: cfg.ini:5: [HDR0] filename = in.raw: a headerless input is read at the depth of [HDR0] bit, "
          "which is not set (1..32)\n"}},
        {"a headerless input of bit = 40", kFrame + "[HDR0]\nfilename = in.raw\nbit = 40\n", grey,
         kStatusConfiguration,
         {"error: cfg.ini:6: [HDR0] bit = 40: the depth of the headerless input in.raw must lie in 1..32\n"}},
        {"a headerless input of bit = 32, the largest depth", kFrame + "[HDR0]\nfilename = in.raw\nbit = 32\n",
         [] { writeFile("in0.raw", std::string(4 * kSamples, '\x01')); }, 0, {}, {"error:"}},
        {"a headerless second exposure of bit = 0",
         kFrame + "[HDR0]\nfilename = in.raw\nbit = 12\n[HDR1]\nfilename = in.raw\nbit = 0\n", grey,
         kStatusConfiguration,
         {"error: cfg.ini:9: [HDR1] bit = 0: the depth of the headerless input in.raw must lie in 1..32\n"}},
        {"an upper-case extension", named("scene.RAW"), [] {}, kStatusConfiguration,
         {"error: cfg.ini:5: [HDR0] filename = scene.RAW: file type '.RAW' is not supported: types are told by "
          "their extension in lower case " + types}},
        {"a TIFF", named("scene.tif"), [] {}, kStatusConfiguration,
         {"error: cfg.ini:5: [HDR0] filename = scene.tif: file type '.tif' is not supported " + types}},
        {"no extension", named("scene"), [] {}, kStatusConfiguration,
         {"error: cfg.ini:5: [HDR0] filename = scene: the name has no extension to tell its file type " + types}},
        {"an input dump", named("dump.txt"), [] {}, kStatusConfiguration,
         {"Raw data file type 'txt' is not suported!",
          "error: cfg.ini:5: [HDR0] filename = dump.txt: file type '.txt' is an input dump, not an input " + types}},
    });
}

// A socket file at `name`, as a server leaves it: opening it fails with ENXIO, as a FIFO
// without a reader does.
void bindSocketAt(const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// Names that lead to files nobody looks for, outputs nobody reads, inputs looked for in
// another directory than the user thought.
TEST(InputMistakes, NamesThatSurpriseAreExplained) {
    const std::string input = "[HDR0]\nfilename = in.raw\nbit = 12\n";
    const auto grey = [] { writeFile("in0.raw", rawSamples16(greySamples())); };
    const std::string emptyName = "warning: cfg.ini:4: [read] outputname is empty: the pictures are named "
                                  "_frame0_out0001.bmp";
    const std::string hint = "; names are looked up in the working directory /tmp/driver_test_";
    InputCase withReport{"an empty outputname with -rpt", kFrame + "outputname =\n" + input, grey, 0,
                         {emptyName + " and the report .rpt, a hidden file; set outputname to name them\n",
                          kOneWarning}};
    withReport.arguments = {"-pf", "cfg.ini", "-rpt"};
    InputCase elsewhere{"a missing input named relative to a configuration in another directory", "",
                        [&] {
                            ASSERT_EQ(mkdir("conf", 0755), 0);
                            writeFile("conf/cfg.ini", kFrame + input);
                            writeFile("conf/in0.raw", rawSamples16(greySamples()));
                        },
                        kStatusConfiguration,
                        {"error: frame 0: cannot load the HDR0 input in0.raw: No such file or directory; [HDR0] "
                         "filename = in.raw (conf/cfg.ini:5) reads in0.raw for frame 0" + hint,
                         ", not beside the configuration\n"}};
    elsewhere.arguments = {"-pf", "conf/cfg.ini"};
    // An absolute name is looked up nowhere else: no hint.
    InputCase absolute{"a missing input named absolute, the configuration in another directory", "",
                       [&] {
                           ASSERT_EQ(mkdir("conf", 0755), 0);
                           char here[4096];
                           ASSERT_NE(getcwd(here, sizeof here), nullptr);
                           writeFile("conf/cfg.ini", kFrame + "[HDR0]\nfilename = " + here + "/in.raw\nbit = 12\n");
                       },
                       kStatusConfiguration, {"/in0.raw for frame 0\n"}, {hint}};
    absolute.arguments = {"-pf", "conf/cfg.ini"};
    // The name is there, as a link to no file: it was looked up where the user put it.
    InputCase dangling{"an input that is a link to no file, the configuration in another directory", "",
                       [&] {
                           ASSERT_EQ(mkdir("conf", 0755), 0);
                           writeFile("conf/cfg.ini", kFrame + input);
                           ASSERT_EQ(symlink("absent.raw", "in0.raw"), 0);
                       },
                       kStatusConfiguration, {"reads in0.raw for frame 0\n"}, {hint}};
    dangling.arguments = {"-pf", "conf/cfg.ini"};
    runCases({
        {"an empty outputname", kFrame + "outputname =\n" + input, grey, 0,
         {emptyName + "; set outputname to name them\n", kOneWarning}, {".rpt"}},
        withReport,
        {"an outputname", kFrame + "outputname = out\n" + input, grey, 0, {kCleanSummary}, {"outputname"}},
        {"a video FIFO without a reader", kFrame + "dump_yuv_video = 1\nyuv_video_filename = video.yuv\n" + input,
         [&] {
             grey();
             ASSERT_EQ(mkfifo("video.yuv", 0644), 0);
         },
         kStatusOutputFailed, {"error: cannot write video.yuv: no process is reading FIFO video.yuv\n"},
         {"No such device or address"}},
        {"a video on a socket", kFrame + "dump_yuv_video = 1\nyuv_video_filename = video.yuv\n" + input,
         [&] {
             grey();
             bindSocketAt("video.yuv");
         },
         kStatusOutputFailed, {"error: cannot write video.yuv: No such device or address\n"}, {"FIFO"}},
        elsewhere,
        absolute,
        dangling,
        {"a missing input beside a configuration in the working directory", kFrame + input, [] {},
         kStatusConfiguration, {"reads in0.raw for frame 0\n"}, {hint}},
    });
}

}  // namespace
}  // namespace frame_test
