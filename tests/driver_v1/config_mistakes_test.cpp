// What each program tells of a configured value it does not take as written: one line
// naming the key, its line and what the run takes, the run going on; and a refusal of a
// number followed by more text, naming its key and line. One frame of a small raw input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::runProgram;
using driver_test::ScratchDir;
using driver_test::writeFile;

// Tells which program a row applies to. kBoth is for rows only; the list of binaries in the test
// carries kCurrent or kEarlier, and a row is skipped when it names the other one.
enum Programs { kBoth, kCurrent, kEarlier };

// One configuration mistake with the message and exit status it must lead to. The expected line
// number is not stored: it is worked out from the finished configuration text, so rows need no
// change when the base grows or shrinks.
struct MistakeRow {
    const char* name;
    Programs programs;
    // Non-empty text opens with its own section header, because the base ends inside [HDR0] and a
    // bare key would land there.
    const char* lines;       // added to the configuration (a later key replaces an earlier one)
    // Given with its line break, so that the whole line goes and no blank one stays behind.
    const char* dropped;     // a line of the base configuration left out, or ""
    // Searched for as a part of the output, so it may stop before the message ends, as several
    // rows do. It must hold "] KEY =", from which the key is cut to find its line.
    const char* told;        // the message, after "KIND: FILE:LINE: "; or, holding "@", with the line's
                             // place "c.ini:N" for the "@" (each told once)
    const char* kind;        // "warning" or "error"
    // The exact exit status, or -1 where any status other than 0 will do.
    int status;
};

constexpr const char* kBase =
    "[read]\noutputname = o\nwidth = 16\nheight = 16\nframes = 1\n[HDR0]\nfilename = in.raw\nbit = 12\n";

// The numbers tell masking from saturation: 300 in a byte leaves 300 - 256 = 44 and 1000 leaves
// 1000 - 768 = 232, while an edge strength of 200 stops at 128. The step rows need a distance that
// is a power of 2 from 2 to 2048: 30 - 18 = 12 is none, and 4114 - 18 = 4096 is one but too large.
// A changed default of the keys quoted in brackets, such as demoire_edge_t2 (56), changes the
// expected text too.
const MistakeRow kRows[] = {
    // A register field that keeps the low bits.
    {"a Bayer pattern past its field", kBoth, "[read]\nbayer_pattern = 5\n", "",
     "[read] bayer_pattern = 5 is outside 0..3; the register takes 1", "warning", 0},
    {"a Bayer pattern whose field keeps its high bit", kBoth, "[read]\nbayer_pattern = 6\n", "",
     "[read] bayer_pattern = 6 is outside 0..3; the register takes 2", "warning", 0},
    {"a negative Bayer pattern", kCurrent, "[read]\nbayer_pattern = -1\n", "",
     "[read] bayer_pattern = -1 is outside 0..3; the register takes 3", "warning", 0},
    {"a demosaic denoise strength past its 6 bits", kCurrent, "[DEMOSAIC]\ndmsc_denoise_strength = 64\n", "",
     "[DEMOSAIC] dmsc_denoise_strength = 64 is outside 0..63; the register takes 0", "warning", 0},
    {"a sharpening factor past its 9 bits", kCurrent, "[DEMOSAIC]\ndmsc_sharpen_factor_white = 512\n", "",
     "[DEMOSAIC] dmsc_sharpen_factor_white = 512 is outside 0..511; the register takes 0", "warning", 0},
    {"a demosaic threshold past its byte", kBoth, "[DEMOSAIC]\ndemosaic_thr = 300\n", "",
     "[DEMOSAIC] demosaic_thr = 300 is outside 0..255; the register takes 44", "warning", 0},
    {"a filter gain past its 3 bits", kEarlier, "[DEMOSAIC]\nlum_wgt_gain = 9\n", "",
     "[DEMOSAIC] lum_wgt_gain = 9 is outside 0..7; the register takes 1", "warning", 0},
    // A formula that takes the value as written past the range it is made for.
    {"a demosaic threshold whose byte keeps its high bit", kBoth, "[DEMOSAIC]\ndemosaic_thr = 1000\n", "",
     "[DEMOSAIC] demosaic_thr = 1000 is outside 0..255; the register takes 232", "warning", 0},
    {"a negative tone-mapping strength", kCurrent, "[WDR4]\nWDR4_global_strength = -5\n", "",
     "[WDR4] WDR4_global_strength = -5 is outside 0..128; it is used as written (the global curve's gain is "
     "blended in by value / 128",
     "warning", 0},
    {"a tone-mapping strength past the whole gain", kCurrent, "[WDR4]\nWDR4_global_strength = 1000\n", "",
     "[WDR4] WDR4_global_strength = 1000 is outside 0..128; it is used as written", "warning", 0},
    {"a negative edge factor", kEarlier, "[DEMOSAIC]\nwhite_edge_factor = -16\n", "",
     "[DEMOSAIC] white_edge_factor = -16 is outside 0..2147483647; it is used as written (x16 (16 = 1.0): the "
     "filter multiplies bright edges by it; a negative factor turns them over)",
     "warning", 0},
    {"a negative weight of a light", kBoth, "[V3AM]\nV3AM_awb_a = -1\n", "",
     "[V3AM] V3AM_awb_a = -1 is outside 0..3.40282e+38; it is used as written (a negative weight subtracts",
     "warning", 0},
    // A formula that saturates.
    {"an edge strength above the blend's whole", kBoth, "[EDGE_ENHANCEMENT]\nedge_enhan_strength = 200\n", "",
     "[EDGE_ENHANCEMENT] edge_enhan_strength = 200 is outside 0..128; the formula takes 128", "warning", 0},
    {"a flat-area threshold past the bins there are", kCurrent, "[WDR4]\nWDR4_flat_thr = 1024\n", "",
     "[WDR4] WDR4_flat_thr = 1024 is outside -1..20; the formula takes 20", "warning", 0},
    {"a long/short ratio its lower field cannot hold", kBoth, "[STITCHING]\nratioLS = 2\n", "",
     "[STITCHING] ratioLS = 2: 4096 * ratioLS = 8192 does not fit its 12-bit ratio field; 4095 is used", "warning",
     0},
    // A switch given another number.
    {"a switch given 2", kBoth, "[DENOISE3D]\nDenoise3D_enable = 2\n", "",
     "[DENOISE3D] Denoise3D_enable = 2 is not 0 or 1; it is taken as 1 (on)", "warning", 0},
    {"a one-bit switch given 2", kCurrent, "[DEMOSAIC]\ndmsc_sharpen_enable = 2\n", "",
     "[DEMOSAIC] dmsc_sharpen_enable = 2 is not 0 or 1; the register takes bit 0: 0 (off)", "warning", 0},
    {"a switch that is on only at 1", kBoth, "[DPCC]\ndpcc_enable = 2\n", "",
     "[DPCC] dpcc_enable = 2 is not 0 or 1; it is taken as 0 (off)", "warning", 0},
    // A step field that keeps only the power of 2 between two thresholds.
    {"a sharpening threshold off its step", kCurrent, "[DEMOSAIC]\ndmsc_sharpen_t2 = 30\n", "",
     "[DEMOSAIC] dmsc_sharpen_t2 = 30 is not dmsc_sharpen_t1 (18) + 2, 4, 8 ... 2048; the 4-bit step field takes 0: "
     "the ramp ends at dmsc_sharpen_t1 + 1 = 19",
     "warning", 0},
    {"a sharpening threshold past the largest step", kCurrent, "[DEMOSAIC]\ndmsc_sharpen_t2 = 4114\n", "",
     "[DEMOSAIC] dmsc_sharpen_t2 = 4114 is not dmsc_sharpen_t1 (18) + 2, 4, 8 ... 2048", "warning", 0},
    {"a moire threshold off the step from the pattern's", kCurrent,
     "[DEMOSAIC]\ndmsc_demoire_pattern = 50\ndemoire_edge_t2 = 60\n", "",
     "[DEMOSAIC] demoire_edge_t2 = 60 is not demoire_edge_t1 (50) + 2, 4, 8 ... 2048", "warning", 0},
    {"a base threshold that moves the default step", kCurrent, "[DEMOSAIC]\ndemoire_edge_t1 = 30\n", "",
     "[DEMOSAIC] demoire_edge_t1 = 30 leaves demoire_edge_t2 (56) off demoire_edge_t1 + 2, 4, 8 ... 2048; the "
     "4-bit step field takes 0: the ramp ends at demoire_edge_t1 + 1 = 31",
     "warning", 0},
    // A key another key leaves without effect.
    {"a luma gain the firmware gains override", kBoth, "[EDGE_ENHANCEMENT]\nedge_enhan_y_gain = 5000\n", "",
     "[EDGE_ENHANCEMENT] edge_enhan_y_gain = 5000 has no effect while [EDGE_ENHANCEMENT] EE_y_up_gain_fw and "
     "EE_y_down_gain_fw are above 0; it is not used",
     "warning", 0},
    {"a global strength defog sets to 0", kCurrent, "[DEFOG]\nDEFOG_enable = 1\n[WDR4]\nWDR4_global_strength = 100\n",
     "", "[WDR4] WDR4_global_strength = 100 has no effect while [DEFOG] DEFOG_enable is not 0; it is not used",
     "warning", 0},
    {"a moire transition while the moire weight is off", kCurrent, "[DEMOSAIC]\ndmsc_demoire_trans = 5\n", "",
     "[DEMOSAIC] dmsc_demoire_trans = 5 has no effect while [DEMOSAIC] dmsc_demoire_strength is 0; it is not used",
     "warning", 0},
    {"a pregamma strength the filter only prints", kCurrent, "[DENOISE2D]\npregamma_strength = 100\n", "",
     "[DENOISE2D] pregamma_strength = 100 has no effect on the picture: the 2-D denoise stage of pipeline_sim only "
     "prints its field; it is not used for the picture",
     "warning", 0},
    // An empty number is 0, not the default.
    {"an empty red gain", kBoth, "[AWB_gain]\nawb_gain_r =\n", "",
     "[AWB_gain] awb_gain_r = is empty; it is taken as 0, not as the default 1.0", "warning", 0},
    {"an empty matrix coefficient", kBoth, "[CCM]\ncc_coeff4 =\n", "",
     "[CCM] cc_coeff4 = is empty; it is taken as 0, not as the default 1.0", "warning", 0},
    // A number followed by more text is refused; a name is taken whole.
    {"a gamma followed by another", kBoth, "[GAMMA]\ngamma_value = 1.8 2.2\n", "",
     "[GAMMA] gamma_value = 1.8 2.2 cannot be read as a number", "error", 10},
    {"a frame count followed by another", kBoth, "[read]\nframes = 1 2\n", "",
     "[read] frames = 1 2 cannot be read as an integer", "error", 10},
    {"a video name with what looks like a comment", kBoth,
     "[read]\ndump_yuv_video = 1\nyuv_video_filename = v.yuv   # video\n", "",
     "[read] yuv_video_filename = v.yuv   # video holds '#' after a blank; the configuration has no comments "
     "after a value: the whole text is the name",
     "warning", 0},
    {"an output name with what looks like a comment", kBoth, "[read]\noutputname = shot ; my output\n", "",
     "[read] outputname = shot ; my output holds ';' after a blank; the configuration has no comments after a "
     "value: the whole text is the name",
     "warning", 0},
    // A refusal names the key whose value is wrong.
    {"a case directory that is a file", kBoth, "[read]\ndump_case_enable = 1\ncase_directory = in0.raw\n", "",
     "error: the directory in0.raw of [read] case_directory = in0.raw (@) cannot be made", "error", -1},
    {"a headerless input without a width", kBoth, "", "width = 16\n",
     "[HDR0] filename = in.raw: a headerless input is read at the frame size of [read] width and height; [read] "
     "width is not set",
     "error", -1},
};

// The 16 x 16 12-bit input in0.raw.
void writeInput() {
    std::ofstream out("in0.raw", std::ios::binary);
    // 16 x 16 samples of two bytes each, 512 bytes in all; the file has no header, so its size
    // must agree with the width and height in the base configuration.
    for (int k = 0; k < 256; ++k) {
        // The mask keeps the samples within the 12 bits the configuration states: k = 42 gives
        // 4074, and k = 43 gives 4171, which wraps to 75. The pattern is fixed, so all runs read
        // the same picture.
        const uint16_t v = static_cast<uint16_t>((k * 97) & 0xFFF);
        out.write(reinterpret_cast<const char*>(&v), 2);
    }
}

// Builds the text in the order the line numbers depend on: first the base loses its dropped line,
// then the row's lines go to the end.
std::string configurationOf(const MistakeRow& row) {
    std::string base = kBase;
    if (row.dropped[0] != '\0') driver_test::replaceOnce(base, row.dropped, "");
    // At the end, so that a key the base already has, such as frames or outputname, takes the
    // row's value.
    return base + row.lines;
}

// Counts the places where `part` begins in `text`, overlapping ones included. `part` must not be
// empty, since an empty one is found at every position.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The line of the configuration's text that holds `key` last, 1-based.
int lineOfLast(const std::string& configuration, const std::string& statement) {
    // The key lies between the first "] " and the first " =". In "[read] frames = 1 2" these are
    // at 5 and 13, so the key starts at 7 and has 13 - 5 - 2 = 6 characters. Text ahead of the
    // section, as in the case_directory row, does no harm.
    const std::string key = statement.substr(statement.find("] ") + 2, statement.find(" =") - statement.find("] ") - 2);
    // `found` stays 0 when no line holds the key, a number no real line has.
    int line = 0, found = 0;
    size_t start = 0;
    while (start < configuration.size()) {
        ++line;
        const size_t end = configuration.find('\n', start);
        // The match is tied to the line's start and needs a blank or "=" after the key, so
        // filename is not found in yuv_video_filename, nor a key in a longer one that begins with
        // it. Section headers are not looked at: a row must not repeat its key later under another
        // section.
        if (configuration.compare(start, key.size() + 1, key + " ") == 0 ||
            configuration.compare(start, key.size() + 1, key + "=") == 0)
            found = line;
        // A last line without a line break ends the loop by moving `start` to the end of the text.
        start = end == std::string::npos ? configuration.size() : end + 1;
    }
    return found;
}

// Runs each row with the programs it names and wants the full message exactly once. A warning
// printed and then repeated in the summary counts 2 - 1 = 1, and a message the summary does not
// repeat counts 1 - 0. The difference cannot drop below zero, because each summary match contains
// the message itself.
TEST(ConfigMistakes, EachValueNotTakenAsWrittenIsToldOnceWithItsKeyAndLine) {
    const std::vector<std::pair<Programs, const char*>> binaries = {{kCurrent, PIPELINE_SIM_BINARY},
                                                                    {kEarlier, PIPELINE_SIM_V1_BINARY}};
    for (const MistakeRow& row : kRows) {
        for (const auto& [program, binary] : binaries) {
            if (row.programs != kBoth && row.programs != program) continue;
            SCOPED_TRACE(std::string(row.name) + ", " + binary);
            // Made anew for each run, and before the input and configuration are written under
            // relative names, so one program's output files are not there for the next.
            ScratchDir scratch;
            writeInput();
            const std::string configuration = configurationOf(row);
            writeFile("c.ini", configuration);
            const driver_test::ProgramRun run = runProgram(binary, {"-pf", "c.ini"}, 0, 120);
            std::string told = row.told;
            // Must be worked out while `told` still has its original wording and from the same
            // text that was written to c.ini.
            const std::string place = "c.ini:" + std::to_string(lineOfLast(configuration, told));
            // A row with "@" already spells out its whole line and only gets the place filled in.
            // The others get kind and place in front, for example "warning: c.ini:10: [read]
            // bayer_pattern = 5 is outside 0..3; the register takes 1".
            if (!driver_test::replaceOnce(told, "@", place)) told = std::string(row.kind) + ": " + place + ": " + told;
            // The frame's closing summary repeats its first warning.
            EXPECT_EQ(countOf(run.output, told) - countOf(run.output, "First warning was:\n" + told), 1u)
                << run.output;
            // The warning rows expect 0, which shows that the run went on to its end after the
            // message; a number followed by more text must end with 10.
            if (row.status >= 0) {
                EXPECT_EQ(run.exitStatus, row.status) << run.output;
            } else {
                EXPECT_NE(run.exitStatus, 0) << run.output;
            }
        }
    }
}

}  // namespace
