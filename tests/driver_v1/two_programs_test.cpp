// Both programs on one frame of one configuration (no firmware loop): their register logs
// differ only in the rows the earlier program writes differently: the DEMOSAIC registers,
// the order of the stitching ratio words, where the 2-D denoise weights go, and the
// register print of its Bayer tone mapping, which programs itself. Both programs also
// stitch a flat two-exposure series to the picture worked out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::fileExists;
using driver_test::readFile;
using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

uint32_t addressOf(const std::string& line) { return static_cast<uint32_t>(std::stoul(line.substr(2, 8), nullptr, 16)); }

// A stage's register print: "0 %08x  %08x ".
bool isStagePrint(const std::string& line) { return line.size() == 21 && line.compare(10, 2, "  ") == 0; }

bool inRange(uint32_t a, uint32_t first, uint32_t last) { return a >= first && a <= last; }

// The register print of the earlier Bayer tone mapping (its WDR3 words); the other stages
// of the chain print the same lines in both programs.
bool isToneMappingPrint(const std::string& line) {
    return isStagePrint(line) && inRange(addressOf(line), 0x3500, 0x3604);
}

// The rows the programs write differently.
bool differs(const std::string& line) {
    if (isToneMappingPrint(line)) return true;
    const uint32_t a = addressOf(line);
    return inRange(a, 0x3E00, 0x3E40) || a == 0x05A4 || inRange(a, 0x2500, 0x254C) || inRange(a, 0x3344, 0x3350) ||
           inRange(a, 0x3A08, 0x3AC4);
}

std::vector<std::string> withAddressesIn(const std::vector<std::string>& log, uint32_t first, uint32_t last) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (!isStagePrint(line) && inRange(addressOf(line), first, last)) out.push_back(line);
    return out;
}

class TwoPrograms : public ::testing::Test {
protected:
    // Writes a 64 x 48 12-bit frame: a ramp with texture.
    void writeInput(const std::string& path) {
        std::ofstream out(path, std::ios::binary);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint16_t v = static_cast<uint16_t>((x * 60 + y * 7 + (x * y) % 13 * 9) & 0xFFF);
                out.write(reinterpret_cast<const char*>(&v), 2);
            }
    }

    // Runs `binary` on `config` in its own directory `name` with `calibration` as
    // "calib.xml"; returns the exit status and keeps the frame log and the console.
    int run(const char* binary, const std::string& name, std::string& registerLog, const char* config = kConfig,
            const std::string& calibration = "") {
        mkdir(name.c_str(), 0755);
        writeInput(name + "/frame0.raw");
        writeFile(name + "/config.ini", config);
        if (!calibration.empty()) writeFile(name + "/calib.xml", calibration);
        if (chdir(name.c_str()) != 0) return -1;
        const driver_test::ProgramRun result = runProgram(binary, {"-pf", "config.ini"});
        registerLog = readFile("case/dump_isp0_sensor0_register_frame0.txt");
        console_ = result.output;
        return chdir("..") == 0 ? result.exitStatus : -1;
    }

    static constexpr const char* kConfig =
        "[read]\noutputname = out\nwidth = 64\nheight = 48\nframes = 1\nbayer_pattern = 1\n"
        "dump_case_enable = 1\ncase_directory = case\n"
        "[HDR0]\nfilename = frame.raw\nbit = 12\n"
        "[SENSOR]\nsensor_type = 0\nsensorGain = 2.0\n"
        "[DENOISE2D]\nDENOISE2D_enable = 1\nsigma = 2.0\n"
        "[DEMOSAIC]\nfilt_sharpen_level = 5\ndmsc_sharpen_t1 = 20\n"
        "[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\nEE_contrast = 1.5\n";

    driver_test::ScratchDir scratch_;
    std::string console_;
};

TEST_F(TwoPrograms, RegisterLogsDifferOnlyInTheEarlierProgramsRows) {
    std::string current, earlier;
    ASSERT_EQ(run(PIPELINE_SIM_BINARY, "current", current), 0);
    ASSERT_EQ(run(PIPELINE_SIM_V1_BINARY, "earlier", earlier), 0);
    const std::vector<std::string> a = lines(current), b = lines(earlier);
    ASSERT_GT(a.size(), 100u);
    // Only the current program creates the demosaic debug files at start.
    EXPECT_TRUE(fileExists("current/debugFile_3.txt"));
    EXPECT_FALSE(fileExists("earlier/debugFile_1.txt"));

    std::vector<std::string> sameA, sameB;
    for (const std::string& line : a)
        if (!differs(line)) sameA.push_back(line);
    for (const std::string& line : b)
        if (!differs(line)) sameB.push_back(line);
    EXPECT_EQ(sameA, sameB);

    // The current program: its demosaic registers and the programmed weight words; the
    // earlier one: its filter's, the active weight words, and its stage's register print.
    EXPECT_EQ(withAddressesIn(a, 0x3E00, 0x3E40).size(), 17u);
    EXPECT_TRUE(withAddressesIn(b, 0x3E00, 0x3E40).empty());
    EXPECT_TRUE(withAddressesIn(a, 0x2500, 0x254C).empty());
    EXPECT_EQ(withAddressesIn(b, 0x2500, 0x254C).size(), 12u);
    EXPECT_EQ(withAddressesIn(a, 0x3A08, 0x3A64).size(), 24u);
    EXPECT_TRUE(withAddressesIn(a, 0x3A68, 0x3AC4).empty());
    EXPECT_TRUE(withAddressesIn(b, 0x3A08, 0x3A64).empty());
    EXPECT_EQ(withAddressesIn(b, 0x3A68, 0x3AC4).front(), "0 00003a68 26e1efff");
    int prints = 0;
    for (const std::string& line : b) prints += isToneMappingPrint(line) ? 1 : 0;
    EXPECT_EQ(prints, 66);

    // The ratio words in the order each program writes them.
    auto order = [](const std::vector<std::string>& log) {
        std::vector<uint32_t> out;
        for (const std::string& line : withAddressesIn(log, 0x3344, 0x3350)) out.push_back(addressOf(line));
        return out;
    };
    EXPECT_EQ(order(a), (std::vector<uint32_t>{0x3344, 0x3348, 0x334C, 0x3350}));
    EXPECT_EQ(order(b), (std::vector<uint32_t>{0x3344, 0x334C, 0x3348, 0x3350}));
}

// The bundled example through the earlier program: two frames with its [WDR3] section,
// the Bayer tone mapping programming itself on both, no demosaic debug files and no
// warning.
TEST_F(TwoPrograms, TheEarlierProgramRunsTheBundledExample) {
    const std::string source = PIPELINE_SOURCE_DIR;
    ASSERT_EQ(std::system(("perl '" + source + "/examples/make_example_input.pl' >/dev/null").c_str()), 0);
    const driver_test::ProgramRun result =
        runProgram(PIPELINE_SIM_V1_BINARY, {"-pf", source + "/examples/example_v1.ini"});
    const std::string& console = result.output;
    ASSERT_EQ(result.exitStatus, 0) << console;
    EXPECT_NE(console.find("isp processing 1 frame..."), std::string::npos) << console;
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
    EXPECT_EQ(console.find("warning:"), std::string::npos) << console;
    EXPECT_EQ(console.find("Wrong block size"), std::string::npos) << console;
    for (const char* frame : {"0", "1"}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(readFile(std::string("chart_frame") + frame + "_out0001.bmp").size(), 54u + 640u * 3u * 480u);
        int prints = 0;
        for (const std::string& line : lines(readFile(std::string("case/dump_isp0_sensor0_register_frame") + frame + ".txt")))
            prints += isToneMappingPrint(line) ? 1 : 0;
        EXPECT_EQ(prints, 66);
    }
    EXPECT_FALSE(fileExists("debugFile_1.txt"));
}

// Both programs answer "--help" with their own name and exit 0; a misspelling is named
// by both, and each names the section only the other program reads.
TEST_F(TwoPrograms, BothProgramsHelpAndNameMisspellings) {
    writeFile("cfg.ini", "[read]\nframes = 0\n[WDR3]\nWDR3_enable = 1\n[WDR4]\nWDR4_enable = 1\n[GAMMA]\n"
                         "gama_value = 2.2\n");
    struct Program {
        const char* binary;
        std::string name;
        std::string otherSection;
    };
    for (const Program& program : {Program{PIPELINE_SIM_BINARY, "pipeline_sim", "warning: cfg.ini:3: [WDR3] is read "
                                                                                 "only by pipeline_sim_v1\n"},
                                   Program{PIPELINE_SIM_V1_BINARY, "pipeline_sim_v1", "warning: cfg.ini:5: [WDR4] is "
                                                                                      "read only by pipeline_sim\n"}}) {
        SCOPED_TRACE(program.name);
        const driver_test::ProgramRun help = runProgram(program.binary, {"--help"});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.output.rfind("Usage: " + program.name + " -pf CONFIG.ini [-rpt]\n", 0), 0u) << help.output;
        const driver_test::ProgramRun run = runProgram(program.binary, {"-pf", "cfg.ini"});
        EXPECT_NE(run.output.find("warning: cfg.ini:8: unknown key 'gama_value' in [GAMMA]; did you mean "
                                  "'gamma_value'?\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(program.otherSection), std::string::npos) << run.output;
        size_t mentions = 0;
        for (size_t at = run.output.find("WDR"); at != std::string::npos; at = run.output.find("WDR", at + 1)) ++mentions;
        EXPECT_EQ(mentions, 1u) << "only the other program's section is named\n" << run.output;
    }
}

// A calibration file that does not read whole is refused in both programs before any
// frame: "HDR" under "sensor" is unknown to the earlier program and ends its read; a
// failing entry ends both.
TEST_F(TwoPrograms, ACalibrationFileReadInPartEndsTheRun) {
    const char* config = "[read]\nwidth = 64\nheight = 48\n[HDR0]\nfilename = frame.raw\nbit = 12\n"
                         "[SENSOR]\nsensor_type = 1\ncalib_xml_file = calib.xml\n";
    const std::string withHdr = "<matfile><sensor><HDR/></sensor></matfile>";
    const std::string badBls = "<matfile><sensor><BLS type=\"cell\" size=\"[1 1]\"><cell><Foo/></cell></BLS>"
                               "</sensor></matfile>";
    const std::string refused = "error: the calibration file calib.xml could not be read completely\n";
    struct Case {
        const char* binary;
        const std::string& calibration;
        const char* message;
        int status;
    } cases[] = {
        {PIPELINE_SIM_V1_BINARY, withHdr, refused.c_str(), 10},
        // The current program reads it whole; its white balance then finds no resolution.
        {PIPELINE_SIM_BINARY, withHdr, "error: awbDriver: no resolution 64x48 in the calibration store (status 2)", 14},
        {PIPELINE_SIM_V1_BINARY, badBls, refused.c_str(), 10},
        {PIPELINE_SIM_BINARY, badBls, refused.c_str(), 10},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string log;
        SCOPED_TRACE(c.binary + std::string(" ") + c.calibration);
        EXPECT_EQ(run(c.binary, "calib" + std::to_string(n++), log, config, c.calibration), c.status);
        EXPECT_NE(console_.find(c.message), std::string::npos) << console_;
        EXPECT_NE(console_.find("Run simulator failed"), std::string::npos) << console_;
        EXPECT_EQ(console_.find("isp processing"), std::string::npos) << console_;
    }
}

// A flat 64 x 64 12-bit exposure.
std::string flatRaw(uint16_t value) {
    std::string bytes;
    for (int i = 0; i < 64 * 64; ++i) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

// Bytes of a 64 x 64 BMP's pixel data that are not `value` (the header is 54 bytes).
size_t pictureBytesNotEqual(const std::string& bmp, uint8_t value) {
    if (bmp.size() != 54u + 64u * 64u * 3u) return bmp.size() + 1;
    size_t count = 0;
    for (size_t i = 54; i < bmp.size(); ++i) count += static_cast<uint8_t>(bmp[i]) != value ? 1 : 0;
    return count;
}

// A flat two-exposure series in HDR mode 3, L = 1024 = 4 x S (S = 256), ratioLS 0.25.
// The current program has no long-short combiner: its three-exposure layout takes the
// long and short exposures into LS at the S scale, and with ratioLSVS 1 the very-short
// scale is the S scale too; at this grey the very-short weight is 0, so the absent third
// exposure does not enter. The earlier program's long-short layout ([STITCHING]
// sensor_type 4) blends S << 8 and L x 0.25 << 8, which are equal, so every blend weight
// (all short, all long, the default transition) gives the same frame. Either way the
// stitched frame is 256 << 8 = 65536 on 20 bits, which the chain carries to a flat BMP 16
// (tone mapping to 12-bit 256, gamma segment 256..384 to 64, OUT_IF 64, Cproc 16). The
// current program's long-short layout is not supported: it writes the output offsets
// alone, a black picture. Only the earlier program prints its "################STITCH" line.
TEST(TwoProgramsStitching, FlatTwoExposureSeriesStitchesToTheShortScale) {
    struct Case {
        const char* name;
        const char* binary;
        std::string stitching;  // keys after stitching_enable = 1 and ratioLS = 0.25
        uint8_t picture;
        bool earlierStitchLine;
        const char* message;  // "" when none
    };
    const Case cases[] = {
        {"current program, long and short in the three-exposure layout", PIPELINE_SIM_BINARY, "ratioLSVS = 1\n",
         16, false, ""},
        {"earlier program, long-short layout", PIPELINE_SIM_V1_BINARY, "sensor_type = 4\n", 16, true, ""},
        {"earlier program, long-short, all short weight", PIPELINE_SIM_V1_BINARY,
         "sensor_type = 4\ntransLStart = 0.0\ntransLEnd = 0.01\n", 16, true, ""},
        {"earlier program, long-short, all long weight", PIPELINE_SIM_V1_BINARY,
         "sensor_type = 4\ntransLStart = 0.9\ntransLEnd = 0.95\n", 16, true, ""},
        {"current program, long-short layout", PIPELINE_SIM_BINARY, "hdr_sensor_type = 4\n", 0, false,
         "Don't support the format of HDR combine!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeFile("l0.raw", flatRaw(1024));
        writeFile("s0.raw", flatRaw(256));
        writeFile("cfg.ini", "[read]\noutputname = hdr\nwidth = 64\nheight = 64\nframes = 1\n"
                             "[HDR0]\nfilename = l.raw\nbit = 12\n[HDR1]\nfilename = s.raw\nbit = 12\n"
                             "[STITCHING]\nstitching_enable = 1\nratioLS = 0.25\n" + c.stitching);
        const driver_test::ProgramRun run = runProgram(c.binary, {"-pf", "cfg.ini"});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(pictureBytesNotEqual(readFile("hdr_frame0_out0001.bmp"), c.picture), 0u);
        EXPECT_EQ(run.output.find("################STITCH") != std::string::npos, c.earlierStitchLine)
            << run.output;
        if (*c.message != '\0') {
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        }
    }
}

}  // namespace
