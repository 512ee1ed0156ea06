// Both programs on a calibrated configuration: the calibration reader's trace and messages
// reach standard output exactly, without a line break, and the driver's own lines follow
// them in order; the diagnostics go to standard error, and where the two streams meet
// each starts a line although the trace before it ends without one. The calibration has
// one resolution, a "sensor" entry with an "AF" child (named on the console only) and an
// unknown child, which the current program reports and reads past, while the earlier one
// stops there and refuses the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::readFile;
using driver_test::ScratchDir;
using driver_test::writeFile;

constexpr const char* kCalibration =
    "<matfile><header><resolution type=\"cell\" size=\"[1 1]\"><cell>"
    "<name type=\"char\" size=\"[1 5]\">64x48</name>"
    "<width type=\"double\" size=\"[1 1]\">[64]</width>"
    "<height type=\"double\" size=\"[1 1]\">[48]</height>"
    "<id type=\"double\" size=\"[1 1]\">1</id>"
    "</cell></resolution></header>"
    "<sensor><AF/><NOISE/></sensor></matfile>";

constexpr const char* kConfig =
    "[read]\noutputname = out\nwidth = 64\nheight = 48\nframes = 1\n"
    "[HDR0]\nfilename = frame.raw\nbit = 12\n"
    "[SENSOR]\nsensor_type = 1\ncalib_xml_file = calib.xml\n";

// The reader's text up to the unknown child: every step's name with " (enter)" as it
// starts and " (exit)" as it ends well, the console-only "tag: AF", then the unknown
// child's message.
const std::string kUpToTheUnknownChild =
    "CalibDb::CreateCalibDb (enter)"
    "CalibDb::parseEntryHeader (enter)"
    "CalibDb::parseEntryCell (enter)"
    "CalibDb::parseEntryResolution (enter)"
    "CalibDb::parseEntryResolution (exit)"
    "CalibDb::parseEntryCell (exit)"
    "CalibDb::parseEntryHeader (exit)"
    "CalibDb::parseEntrySensor (enter)"
    "tag: AF"
    "parse error in header section (unknow tag: NOISE)";

const std::string kReaderDiagnostic = "calib.xml:1: parse error in header section (unknow tag: NOISE)\n";

struct ProgramCase {
    const char* name;
    const char* binary;
    // The reader's whole text and the driver's text right after it.
    std::string readerText;
    std::string driverTextAfter;
    // The diagnostics, in order: the reader's line and the run's "error:" line.
    std::vector<std::string> diagnostics;
};

// Runs `binary` in the working directory with `redirections`; returns the exit status.
int runWith(const char* binary, const std::string& redirections) {
    const std::string command = std::string("'") + binary + "' -pf config.ini </dev/null " + redirections;
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(CalibrationTrace, TheReadersTextReachesStandardOutputInOrder) {
    const ProgramCase cases[] = {
        // Reads past the unknown child and goes on to the frame (whose white balance then
        // finds no profile in so small a calibration and ends the run).
        {"current program", PIPELINE_SIM_BINARY,
         kUpToTheUnknownChild + "CalibDb::parseEntrySensor (exit)CalibDb::CreateCalibDb (exit)",
         "Load the raw image: frame0.raw\n",
         {kReaderDiagnostic, "error: awbDriver: no AWB globals for resolution 64x48 (status 2)\n"}},
        // Stops at the unknown child (no exit texts) and refuses the file.
        {"earlier program", PIPELINE_SIM_V1_BINARY, kUpToTheUnknownChild,
         "\n-----------------Run simulator failed!",
         {kReaderDiagnostic, "error: the calibration file calib.xml could not be read completely\n"}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeFile("config.ini", kConfig);
        writeFile("calib.xml", kCalibration);
        writeFile("frame0.raw", std::string(64 * 48 * 2, '\0'));
        const int status = runWith(c.binary, ">stdout.txt 2>stderr.txt");
        const std::string output = readFile("stdout.txt");

        // The reader's text starts a line and appears once.
        const size_t start = output.find("CalibDb::");
        ASSERT_NE(start, std::string::npos) << output;
        EXPECT_TRUE(start == 0 || output[start - 1] == '\n') << output;
        EXPECT_EQ(output.find("CalibDb::CreateCalibDb (enter)", start + 1), std::string::npos) << output;
        EXPECT_EQ(output.compare(start, c.readerText.size(), c.readerText), 0) << output.substr(start);
        // What follows is the driver's, never more of the reader's.
        const std::string after = output.substr(start + c.readerText.size());
        EXPECT_EQ(after.rfind("CalibDb::", 0), std::string::npos) << after;
        EXPECT_EQ(after.rfind(c.driverTextAfter, 0), 0u) << after;
        EXPECT_GT(status, 0) << output;

        const std::string diagnostics = readFile("stderr.txt");
        size_t from = 0;
        for (const std::string& line : c.diagnostics) {
            const size_t at = diagnostics.find(line, from);
            EXPECT_TRUE(at != std::string::npos && (at == 0 || diagnostics[at - 1] == '\n'))
                << "missing or out of order: " << line << diagnostics;
            if (at != std::string::npos) from = at + line.size();
        }
        // Both streams into one file: each diagnostic starts a line.
        runWith(c.binary, ">both.txt 2>&1");
        const std::string both = readFile("both.txt");
        for (const std::string& line : c.diagnostics) {
            const size_t at = both.find(line);
            ASSERT_NE(at, std::string::npos) << line << both;
            EXPECT_EQ(both[at - 1], '\n') << line << both;
        }
    }
}

}  // namespace
