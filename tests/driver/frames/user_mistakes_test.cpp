// Whole runs of both programs on the mistakes people make in a configuration and its
// inputs: each mistake is named (file, line, key, value, reason) with the status it
// deserves, in a child process, one row per mistake.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "../loaders/dng_test_writer.h"
#include "driver/shared/run_status.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

// Four columns by four rows make 16 samples, exactly what runMistakes puts into in0.raw, so a row
// that keeps this frame draws no warning about too many or too few samples.
const std::string kFrame = "width = 4\nheight = 4\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";
// Long enough for a program that hangs to be told apart from one that ends.
constexpr unsigned kTimeLimitSeconds = 60;

// Rows are filled in by position, and the members with defaults come last so that most rows can
// stop after the expected lines. A row that needs another program or other arguments has to spell
// out the members before them too, which is why some rows pass an empty `[] {}` as setUp.
struct MistakeCase {
    const char* name;
    std::string config;              // written as cfg.ini
    int status;                      // the program's exit status
    // Searched as plain substrings, so an entry may be a fragment or may span several lines
    // through embedded line breaks. An empty list leaves the exit status as the only check on what
    // the program reports.
    std::vector<std::string> lines;  // each stands in the output (standard output and error)
    // Runs after the standard in0.raw and cfg.ini are in place, so it can add files or replace
    // those two. An ASSERT inside it returns from this function alone; the failure is recorded and
    // the program is still started.
    std::function<void()> setUp = [] {};
    const char* program = PIPELINE_SIM_BINARY;
    std::vector<std::string> arguments = {"-pf", "cfg.ini"};
    bool writesNothing = false;  // the directory holds after the run only what it held before
};

// The names in the working directory.
std::set<std::string> directoryNames() {
    // A set, because readdir promises no order and two listings are compared for equality. The
    // entries "." and ".." are in both listings and therefore cancel out.
    std::set<std::string> names;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Takes every row through the same steps: scratch directory, standard files, the row's own setUp,
// a listing, the run, then the checks. The checks are EXPECTs, so a row that fails does not keep
// the later rows from running, and the trace tells which row and program a failure belongs to.
void runMistakes(const std::vector<MistakeCase>& cases) {
    for (const MistakeCase& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " (" + row.program + ")");
        // Made anew for each row, so files from one run cannot satisfy or disturb the next. It has
        // to live until the last check, since the inputs and both listings use names relative to
        // the working directory.
        driver_test::ScratchDir scratch;
        // Sixteen samples of 0x123 = 291, which fits the 12 bits that kInput announces. Rows about
        // a raw file that is too long or too short change the configured frame size and leave this
        // file alone.
        writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(16, 0x123)));
        writeFile("cfg.ini", row.config);
        row.setUp();
        // Taken after setUp, so the inputs, the configuration and whatever the row itself created
        // count as present before the run.
        const std::set<std::string> before = directoryNames();
        // The time limit turns a program that hangs on a bad value into a failed row instead of a
        // test that does not end.
        const driver_test::ProgramRun run = runProgram(row.program, row.arguments, 0, kTimeLimitSeconds);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        if (row.writesNothing) {
            // Compares names and not contents: it shows that the run left no new file behind and
            // removed none.
            EXPECT_EQ(directoryNames(), before);
        }
        // Each text is looked up on its own over the whole output, so the order of the entries is
        // not checked. A text that ends in a line break also pins the end of the message, which a
        // bare fragment does not.
        for (const std::string& line : row.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

// Values: a value that breaks its register is refused, one that is clamped or replaced
// is named with the value used.
std::vector<MistakeCase> valueMistakes() {
    const std::string head = "[read]\n" + kFrame + kInput;  // lines 1-6
    // The count is 1 because each row breaks a single value. Not every refused row looks for this
    // closing line; the others rely on the named value and the exit status.
    const char* const refused = "error: cfg.ini: 1 value(s) cannot be used; the configuration is refused";
    // A frame large enough that no stage warns about its size: the summary then counts
    // the clamp's warning alone.
    const std::string cleanHead = "[read]\nwidth = 32\nheight = 32\n" + kInput;  // lines 1-6
    // Replaces the 16-sample in0.raw by 32 * 32 = 1024 samples. With the short file the program
    // would also warn about the absent samples, and the summary would no longer say "1
    // warning(s)".
    const auto cleanInput = [] { writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(32 * 32, 0x123))); };
    return {
        {"gamma below 0 would overflow the curve's 10-bit points", head + "[GAMMA]\ngamma_value = -2\n", 10,
         {"error: cfg.ini:8: [GAMMA] gamma_value = -2: must be a finite number above 0", refused}},
        {"gamma 0 would darken the picture to black", head + "[GAMMA]\ngamma_value = 0\n", 10,
         {"error: cfg.ini:8: [GAMMA] gamma_value = 0: must be a finite number above 0"}},
        {"aberration term too wide for its 9-bit field", head + "[DEMOSAIC]\ncac_enable = 1\nc_red = 20\n", 10,
         {"error: cfg.ini:9: [DEMOSAIC] c_red = 20: must be above -16.0625 and below 16"}},
        {"logger switch that is no switch", head + "[main]\nlogEnableStdout = maybe\n", 10,
         {"error: cfg.ini:8: [main] logEnableStdout = maybe cannot be read as a switch"}},
        {"log level that names no level", head + "[main]\nlogLevel = verbose\n", 10,
         {"error: cfg.ini:8: [main] logLevel = verbose cannot be read as a log level"}},
        {"fatality level given as a number", head + "[main]\nfatalityLevel = 3\n", 10,
         {"error: cfg.ini:8: [main] fatalityLevel = 3 cannot be read as a log level"}},
        {"picture depth that is no number", head + "[imagewriteConverter]\nbits = abc\n", 10,
         {"error: cfg.ini:8: [imagewriteConverter] bits = abc cannot be read as an integer", refused}},
        {"interlacing that is no switch", head + "[imagewriteConverter]\ninterlaced = maybe\n", 10,
         {"error: cfg.ini:8: [imagewriteConverter] interlaced = maybe cannot be read as a switch"}},
        {"clamped white-balance gain", cleanHead + "[AWB_gain]\nawb_gain_r = 5\n", 0,
         {"warning: cfg.ini:8: [AWB_gain] awb_gain_r = 5 is outside 0..3.996; 3.996 is used",
          "0 error(s), 1 warning(s), 4 lines total"},
         cleanInput},
        {"earlier program's filter level outside its table", cleanHead + "[DEMOSAIC]\nfilt_denoise_level = 15\n", 0,
         {"warning: cfg.ini:8: [DEMOSAIC] filt_denoise_level = 15 is outside 0..10; the default 2 is used",
          "0 error(s), 1 warning(s), 4 lines total"},
         cleanInput, PIPELINE_SIM_V1_BINARY},
        {"earlier program's HDR mode outside 0..6", head + "[STITCHING]\nstitching_enable = 1\nsensor_type = 9\n", 10,
         {"error: cfg.ini:9: [STITCHING] sensor_type = 9: not an HDR mode 0..6\n", refused}, [] {},
         PIPELINE_SIM_V1_BINARY},
        {"earlier program's black level that leaves the stitching no range",
         head + "[BLS]\nbls_a = 2000000\n[STITCHING]\nstitching_enable = 1\n", 10,
         {"error: cfg.ini:8: [BLS] bls_a = 2000000: leaves the stitching no range (at most 1048575)\n", refused}, [] {},
         PIPELINE_SIM_V1_BINARY},
    };
}

// Conversion targets the BMP picture (8-bit RGB, progressive) cannot hold, refused by both
// programs at configuration, before any file is written.
std::vector<MistakeCase> pictureTargetMistakes() {
    const std::string head = "[read]\n" + kFrame + kInput + "[imagewriteConverter]\n";  // lines 1-7
    // The middle part shared by all the messages: before it stands the offending "key = value",
    // after it the value that the key must have.
    const std::string bmp = ": the BMP picture is 8-bit RGB and progressive; ";
    const std::string rgb = "format must be RGB (or P_COLOR_RGB, any case)";
    // The message is kept without the "error: cfg.ini:8: [imagewriteConverter] " prefix and the
    // line break, which are added when the row is built.
    struct Target {
        const char* name;
        const char* line;  // line 8
        std::string message;
    };
    // The rgbx row matters because a comparison of the first three letters alone would accept it.
    // The others each change one property of the target: colour format, sample depth or
    // interlacing.
    const std::vector<Target> targets = {
        {"a grey picture", "format = gray", "format = gray" + bmp + rgb},
        {"a planar 4:2:0 picture", "format = p420", "format = p420" + bmp + rgb},
        {"a format name that only starts like RGB", "format = rgbx", "format = rgbx" + bmp + rgb},
        {"a 10-bit picture", "bits = 10", "bits = 10" + bmp + "bits must be 8"},
        {"a 16-bit luma", "lumaBits = 16", "lumaBits = 16" + bmp + "lumaBits must be 8"},
        {"an interlaced picture", "interlaced = 1",
         "interlaced = 1" + bmp + "interlaced must be off (0, false, no, off, n)"},
    };
    std::vector<MistakeCase> rows;
    // Six refused targets and one accepted target for each of the two programs give 14 rows, so
    // both programs are held to the same wording.
    for (const char* program : {PIPELINE_SIM_BINARY, PIPELINE_SIM_V1_BINARY}) {
        for (const Target& target : targets) {
            MistakeCase row{target.name, head + target.line + "\n", kStatusConfiguration,
                            {"error: cfg.ini:8: [imagewriteConverter] " + target.message + "\n"}};
            row.program = program;
            // An exit status alone would not show whether the refusal came before or after an
            // output was opened; the comparison of the directory listings does.
            row.writesNothing = true;
            rows.push_back(row);
        }
        // The counterpart of the refusals: the same three keys with values the BMP can hold, in
        // mixed case and with "off" for the switch. It shows that the value is refused and not the
        // presence of the key. writesNothing stays false, since a run that succeeds writes its
        // pictures.
        MistakeCase accepted{"the BMP's own target in the spellings accepted",
                             head + "format = P_color_RGB\nbits = 8\ninterlaced = off\n", 0, {}};
        accepted.program = program;
        rows.push_back(accepted);
    }
    return rows;
}

// A DNG of the test writer's 32x24 ramp with a colour filter of the given plane colours
// (0 R, 1 G, 2 B, row by row), as frame 0 of the series img.dng.
void writeDngFrame(std::vector<uint8_t> pattern) {
    // Everything but the pattern stays at the writer's defaults, so the warning about the pattern
    // is the one thing a row provokes on purpose.
    loader_test::TestDng dng;
    dng.cfaPattern = std::move(pattern);
    const std::vector<uint8_t> bytes = loader_test::writeTestDng(dng);
    // The 0 in the name is the frame number that the program inserts into img.dng. Building the
    // string from two iterators keeps the zero bytes of the binary file, where construction from a
    // character pointer would stop at the first one.
    writeFile("img0.dng", std::string(bytes.begin(), bytes.end()));
}

// Inputs that do not fit the configuration, names in the wrong place, and messages
// that give their reason.
std::vector<MistakeCase> inputAndNameMistakes() {
    // Lines 1-6; a row's own lines start at 7.
    const std::string frame = "[read]\n" + kFrame + kInput;
    // Starts with the quote that closes the argument's name, so "warning: argument '-v" followed
    // by this gives the whole line.
    const std::string ignored = "' is ignored; see --help\n";
    std::vector<MistakeCase> rows = {
        // Inputs that do not fit.
        {"a headerless raw of more samples than the frame", "[read]\nwidth = 4\nheight = 2\n" + kInput, 0,
         {"warning: in0.raw holds 16 samples, more than the 8 samples of the configured 4x2 frame; only the first 8 "
          "are read\n"}},
        {"a headerless raw of fewer samples than the frame, counted in the summary",
         "[read]\nwidth = 32\nheight = 32\n" + kInput, 0,
         {"warning: in0.raw holds 16 of the 1024 samples its frame announces; the rest are 0\n",
          "0 error(s), 1 warning(s), 4 lines total"}},
        {"a headerless raw of fewer samples than the frame, in the earlier program",
         "[read]\nwidth = 32\nheight = 32\n" + kInput, 0,
         {"warning: in0.raw holds 16 of the 1024 samples its frame announces; the rest are 0\n",
          "0 error(s), 1 warning(s), 4 lines total"},
         [] {}, PIPELINE_SIM_V1_BINARY},
        {"a DNG of another pattern than bayer_pattern", "[read]\nbayer_pattern = 3\n[HDR0]\nfilename = img.dng\n", 0,
         {"warning: frame 0: the HDR0 input img0.dng has the colour filter pattern RGGB, but [read] bayer_pattern = 3 "
          "(BGGR, cfg.ini:2) develops it; bayer_pattern = 0 matches the file\n"},
         [] { writeDngFrame({0, 1, 1, 2}); }},
        {"a DNG of another pattern than the default one", "[read]\n[HDR0]\nfilename = img.dng\n", 0,
         {"warning: frame 0: the HDR0 input img0.dng has the colour filter pattern GBRG, but [read] bayer_pattern = 0 "
          "(RGGB, the default) develops it; bayer_pattern = 2 matches the file\n"},
         [] { writeDngFrame({1, 2, 0, 1}); }},
        // Names in the wrong place.
        {"the earlier program's section in pipeline_sim", frame + "[WDR3]\nWDR3_enable = 0\n", 0,
         {"warning: cfg.ini:7: [WDR3] is read only by pipeline_sim_v1\n"}},
        {"the current program's section in pipeline_sim_v1", frame + "[WDR4]\nWDR4_enable = 0\n", 0,
         {"warning: cfg.ini:7: [WDR4] is read only by pipeline_sim\n"}, [] {}, PIPELINE_SIM_V1_BINARY},
        {"a key of another section", frame + "[CCM]\ngamma_value = 2.2\n", 0,
         {"warning: cfg.ini:8: unknown key 'gamma_value' in [CCM]; 'gamma_value' is a key of [GAMMA]\n"}},
        {"a line without '='", frame + "[GAMMA]\ngamma_value : 2.2\n", 0,
         {"warning: cfg.ini:8: 'gamma_value : 2.2' has no '=' and is not read\n"}},
        // Messages with their reason.
        {"a missing input", "[read]\n" + kFrame + "[HDR0]\nfilename = chrt.raw\nbit = 12\n", kStatusConfiguration,
         {"Can NOT Load the bayer raw image: chrt0.raw\n",
          "error: frame 0: cannot load the HDR0 input chrt0.raw: No such file or directory; [HDR0] filename = chrt.raw "
          "(cfg.ini:5) reads chrt0.raw for frame 0\n"}},
        {"a directory as input", "[read]\n" + kFrame + "[HDR0]\nfilename = dir.raw\nbit = 12\n",
         kStatusConfiguration,
         {"error: frame 0: cannot load the HDR0 input dir0.raw: Is a directory; [HDR0] filename = dir.raw (cfg.ini:5) "
          "reads dir0.raw for frame 0\n"},
         [] { ASSERT_EQ(mkdir("dir0.raw", 0755), 0); }},
        {"a directory as configuration", "", kStatusConfiguration,
         {"error:somedir is not exist.\nerror: somedir: Is a directory\n"}, [] { ASSERT_EQ(mkdir("somedir", 0755), 0); },
         PIPELINE_SIM_BINARY, {"-pf", "somedir"}},
        {"--pf for -pf", frame, kStatusConfiguration,
         {"warning: argument '--pf" + ignored, "warning: argument 'cfg.ini" + ignored,
          "error: is not exist.\nerror: no configuration file is given: -pf CONFIG.ini names it\n"},
         [] {}, PIPELINE_SIM_BINARY, {"--pf", "cfg.ini"}},
        {"an unknown option", frame, 0, {"warning: argument '-v" + ignored}, [] {}, PIPELINE_SIM_BINARY,
         {"-pf", "cfg.ini", "-v"}},
        {"no arguments", frame, kStatusUsage,
         {"\n Usage: pipeline_sim.exe -pf isp_confile_name.txt\n",
          "'pipeline_sim --help' lists the options, the files a run writes and the exit statuses.\n"},
         [] {}, PIPELINE_SIM_BINARY, {}},
        {"a calibration file relative to the working directory",
         frame + "[SENSOR]\nsensor_type = 1\ncalib_xml_file = calib/sample.xml\n", kStatusConfiguration,
         {"error:calib/sample.xml is not exist.\nerror: calib/sample.xml: No such file or directory\n",
          "error: cfg.ini:9: [SENSOR] calib_xml_file = calib/sample.xml is looked up in the working directory "
          "/tmp/driver_test_"}},
        {"a negative output width", frame + "[RESIZE]\nresize_enable = 1\nwidth_out = -5\nheight_out = 4\n",
         kStatusConfiguration,
         {"error: cfg.ini:9: [RESIZE] width_out = -5: gives the resize scale MRSZ_SCALE_HY = 0xfffe0001 for [read] "
          "width = 4, outside 1..0xFFFF; width_out must lie in 1..196609\n"}},
        {"a resize of a DNG without the configured frame size",
         "[read]\n[HDR0]\nfilename = img.dng\n[RESIZE]\nresize_enable = 1\n", kStatusConfiguration,
         {"error: cfg.ini:5: [RESIZE] resize_enable = 1: resizing needs the frame size: set [read] width and height, "
          "also for an input that brings its own size\n"},
         [] { writeDngFrame({0, 1, 1, 2}); }},
        {"a stitching extension above 31", frame + "[STITCHING]\nstitching_enable = 1\nls_extend_bit = 32\n",
         kStatusConfiguration,
         {"error: cfg.ini:9: [STITCHING] ls_extend_bit = 32: more than the stitching supports: 0..31 bits, or a "
          "negative value to let the exposure ratios derive the extension\n"}},
    };
    return rows;
}

// Frame counts and sizes no run can use: refused in both programs with their line, before
// the report or any other file is made.
std::vector<MistakeCase> frameKeyMistakes() {
    // Joined to the message of each key in one expected text, so this line has to follow the error
    // directly, with nothing printed in between.
    const char* const refused = "error: cfg.ini: 1 value(s) cannot be used; the configuration is refused\n";
    struct Key {
        const char* name;
        std::string config;
        std::string message;
    };
    const std::vector<Key> keys = {
        {"no frames", "[read]\nframes = 0\n", "cfg.ini:2: [read] frames = 0: the run would produce no output"},
        {"a negative first frame", "[read]\nstart_frame = -2\n",
         "cfg.ini:2: [read] start_frame = -2: frame numbers start at 0 or above"},
        {"a last frame number past 2147483647", "[read]\nframes = 3\nstart_frame = 2147483646\n",
         "cfg.ini:3: [read] start_frame = 2147483646: with 3 frames the last frame number passes 2147483647"},
        {"a negative height", "[read]\nheight = -4\n",
         "cfg.ini:2: [read] height = -4: a frame size cannot be negative"},
    };
    std::vector<MistakeCase> rows;
    for (const char* program : {PIPELINE_SIM_BINARY, PIPELINE_SIM_V1_BINARY}) {
        for (const Key& key : keys) {
            // outputname still belongs to [read], as kInput opens the next section. kFrame is left
            // out, so the height under test is not given a second time.
            MistakeCase row{key.name, key.config + "outputname = out\n" + kInput, kStatusConfiguration,
                            {"error: " + key.message + "\n" + refused}};
            row.program = program;
            row.arguments = {"-pf", "cfg.ini", "-rpt"};  // a report the refusal comes before
            // The report requested by -rpt would appear as a new name in the directory if it were
            // started before the values were checked.
            row.writesNothing = true;
            rows.push_back(row);
        }
    }
    return rows;
}

// Mixes two outcomes: refused values end with status 10, while clamped or replaced values end with
// 0 and a warning that states the value used.
TEST(UserMistakes, ValuesThatBreakARegisterAreRefusedAndClampsAreNamed) { runMistakes(valueMistakes()); }

TEST(UserMistakes, FrameCountsAndSizesNoRunCanUseAreRefusedWithTheirLine) { runMistakes(frameKeyMistakes()); }

TEST(UserMistakes, PictureTargetsTheBmpCannotHoldAreRefusedBeforeAnyFile) { runMistakes(pictureTargetMistakes()); }

// Here too some rows end with 0: a mistake that leaves a usable configuration costs a warning, and
// one that leaves nothing to process is an error.
TEST(UserMistakes, InputsNamesAndMessagesSayWhatIsWrong) { runMistakes(inputAndNameMistakes()); }

}  // namespace
}  // namespace frame_test
