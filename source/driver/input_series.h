// Input series and per-frame file names: the file type of an input by its extension, the
// name of frame N of a series, the exposure and white-balance file names beside the input,
// the register-log and input-dump names of the dump case, and the size an input-dump name
// carries.
#pragma once

#include <string>

// The configuration section of each exposure's input series, HDR0 first.
constexpr const char* kExposureSections[3] = {"HDR0", "HDR1", "HDR2"};

enum class InputFileType {
    Text,        // ".txt": an input dump; refused as an input
    Pgm,         // ".pgm"
    Vaw,         // ".vaw"
    Dng,         // ".dng"
    Headerless,  // ".raw", ".bayer": samples only, size and depth from the configuration
    Unknown,     // no '.' or any other extension
};

// The configured name from its last '.' on ("" without a '.').
std::string inputExtension(const std::string& name);

// The file type of an extension, compared exactly (case included).
InputFileType inputFileTypeOf(const std::string& extension);

// The extensions of the types an input may have, for messages: ".raw, .bayer, ...".
std::string inputExtensionList();

// Frame N of a series: the configured name with its last four characters removed,
// followed by N and the extension. quirk: the four characters assume a three-letter
// extension, so "in.raw" gives "in7.raw" but "in.bayer" gives "in.b7.bayer".
std::string seriesFileName(const std::string& configuredName, int frame);

// Files beside frame N's input (the frame-N name with its last four characters removed):
// "<base>_frame<N>_exposure_infor.txt" and "<base>_frame<N>_awb_cc.txt".
std::string exposureFileName(const std::string& frameName, int frame);
std::string awbCcFileName(const std::string& frameName, int frame);

// Dump-case file names, without the case directory.
std::string registerLogFileName(int frame);  // "dump_isp0_sensor0_register_frame<N>.txt"
// The register log of the frame `frameIndex` of the run (`frame` counted from start_frame):
// the first is opened with the configuration and numbered 0, the others by their frame.
std::string frameRegisterLogName(int frameIndex, int frame);
// "env_isp0_sensor0_hdr<e>_<w>x<h>_frame<i>.txt", width and height in lower-case hex.
std::string inputDumpFileName(int exposure, int width, int height, int frameIndex);
// The input dump's name around its size, which is known only when the frame is loaded:
// "env_isp0_sensor0_hdr<e>_" and "_frame<i>.txt".
struct InputDumpNameParts {
    std::string beforeSize;
    std::string afterSize;
};
InputDumpNameParts inputDumpNameParts(int exposure, int frameIndex);

// Reads the size an input-dump name carries ("..._<w>x<h>_<tail>", hexadecimal; any
// character that is not a hex digit is skipped). Returns false, leaving width and height
// unchanged, for a name without that pattern or with a part longer than 31 characters.
bool parseSizeFromFileName(const std::string& name, int* width, int* height);
