// Both programs on a calibrated configuration: the calibration reader's trace and messages
// reach standard output exactly, without a line break, and the driver's own lines follow
// them in order. The calibration has one resolution, a "sensor" entry with an "AF" child
// (named on the console only) and an unknown child, which the current program reports and
// reads past, while the earlier one stops there and refuses the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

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

struct ProgramCase {
    const char* name;
    const char* binary;
    // The reader's whole text and the driver's text right after it.
    std::string readerText;
    std::string driverTextAfter;
};

// Runs `binary` in the working directory with standard output alone captured.
std::string standardOutputOf(const char* binary, int& status) {
    const std::string command = std::string("'") + binary + "' -pf config.ini </dev/null >stdout.txt 2>/dev/null";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return readFile("stdout.txt");
}

TEST(CalibrationTrace, TheReadersTextReachesStandardOutputInOrder) {
    const ProgramCase cases[] = {
        // Reads past the unknown child and goes on to the frame (whose white balance then
        // finds no profile in so small a calibration and ends the run).
        {"current program", PIPELINE_SIM_BINARY,
         kUpToTheUnknownChild + "CalibDb::parseEntrySensor (exit)CalibDb::CreateCalibDb (exit)",
         "Load the raw image: frame0.raw\n"},
        // Stops at the unknown child (no exit texts) and refuses the file.
        {"earlier program", PIPELINE_SIM_V1_BINARY, kUpToTheUnknownChild,
         "error: the calibration file calib.xml could not be read completely\n"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeFile("config.ini", kConfig);
        writeFile("calib.xml", kCalibration);
        writeFile("frame0.raw", std::string(64 * 48 * 2, '\0'));
        int status = -1;
        const std::string output = standardOutputOf(c.binary, status);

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
    }
}

}  // namespace
