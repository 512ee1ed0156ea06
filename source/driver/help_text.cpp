// The help text of both programs.
#include "driver/help_text.h"

#include <cstdio>

#include "driver/run_status_meanings.h"

namespace {

// Assembles the help text as one string: usage lines with the program's name, the fixed option and
// output texts, then a line per entry of runStatusMeanings(). Nothing is printed here; the caller
// gets the string. The exit statuses come from that shared table, but the options and file names
// are plain literals and must be edited by hand when the behaviour changes.
const char* const kOptions =
    "  -pf CONFIG.ini  the INI configuration of the run (required)\n"
    "  -rpt            also write the text report OUTPUTNAME.rpt\n"
    "  -h, --help      print this text and exit\n"
    "\n";

// With start_frame = 5 the first frame has <N> = 0 and <F> = 5, so the two markers are not
// interchangeable in these names. The pieces join into one literal, so each line needs its own \n.
const char* const kOutputs =
    "Every run writes (OUTPUTNAME is [read] outputname; <N> counts the frames run, from 0;\n"
    "<F> is a frame's number in its input's name, start_frame + <N>):\n"
    "  OUTPUTNAME_frame<N>_out0001.bmp        the picture of each frame (24-bit BMP)\n"
    "  <input>_frame<F>_exposure_infor.txt    exposure time and gain, beside each input\n"
    "  3d_denoise.ref, sensor_last*.inf       the temporal denoise's state between frames\n"
    "  debugFile_1.txt .. debugFile_3.txt     the demosaic's debug values (pipeline_sim)\n"
    "Only when asked:\n"
    "  yuv_video_filename                     YUV video, planar 8-bit 4:2:0 (dump_yuv_video = 1)\n"
    "  OUTPUTNAME.rpt                         text report (-rpt)\n"
    "  case_directory/...                     register logs (the first frame's *_frame0.txt, the\n"
    "                                         others' *_frame<F>.txt), input dumps (*_frame<N>.txt)\n"
    "                                         and the block list (dump_case_enable)\n"
    "  dump_isp0_sensorid0_mi_mp_out_data_*   memory-interface contents, *_frame<N>.txt (dump_case_enable)\n"
    "  dump_isp0_sensorid0_3am_meas_in_*      3A samples, *_frame<N>.txt (V3AM_enable)\n"
    "  <input>_frame<F>_awb_cc.txt            white-balance firmware record (sensor_type)\n"
    "  dng_in.dat                             the loaded samples of a DNG input\n"
    "  log files                              a logger's logFile\n"
    "A sequence run in chunks (start_frame) in one directory: each chunk numbers its <N> files\n"
    "from 0 again, and they and its first register log replace the earlier chunk's; give\n"
    "each chunk a directory of its own.\n"
    "\n"
    "Every section and key of the configuration, with defaults, ranges and units:\n"
    "docs/configuration.md in the source tree. Misspelled names, names the other\n"
    "program reads and lines without '=' are named on standard error.\n"
    "\n";

}  // namespace

std::string helpText(const char* programName) {
    // Wrapping the name in std::string makes each + a string concatenation; programName must not
    // be null. The seven spaces put the second usage line under the first, after "Usage: ".
    std::string text = "Usage: " + std::string(programName) + " -pf CONFIG.ini [-rpt]\n" + "       " + programName +
                       " -h | --help\n\n" + kOptions + kOutputs + "Exit status:\n";
    for (const RunStatusMeaning& entry : runStatusMeanings()) {
        // Holds only the status column, cut at 31 characters; the meaning is appended separately
        // and can be any length.
        char line[32];
        // An entry's own statusText is printed unpadded, while numbers are right-aligned to two
        // places: 3 gives "   3  ", 10 gives "  10  ".
        if (entry.statusText != nullptr)
            std::snprintf(line, sizeof line, "  %s  ", entry.statusText);
        else
            std::snprintf(line, sizeof line, "  %2d  ", entry.status);
        text += line;
        text += entry.meaning;
        text += "\n";
    }
    return text;
}
