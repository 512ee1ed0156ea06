// An exposure's input series against what the run can read.
#include "driver/input_series_check.h"

#include <cstdio>

#include "driver/config_place.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/string_format.h"

namespace {

// Decides from the name's type and the configuration alone whether a series can be read, without
// opening a file. Types other than headerless pass or fail by type; a headerless input must also
// have a usable size and then a usable depth. When a needed key is absent from the configuration,
// the message points at the filename that requires it; when it is present, at the bad value
// itself.
constexpr int kMaxHeaderlessBits = 32;

// Why the extension of `name` gives no input type.
std::string typeProblem(const std::string& name, InputFileType type) {
    // Called only for Text and Unknown, so whatever gets past the first test has an unrecognised
    // extension. The empty one is handled before its text would be quoted.
    const std::string extension = inputExtension(name);
    const std::string types = " (" + inputExtensionList() + ")";
    if (type == InputFileType::Text) return "file type '.txt' is an input dump, not an input" + types;
    if (extension.empty()) return "the name has no extension to tell its file type" + types;
    // Types are told apart with the case: "scene.RAW" is no raw input.
    if (inputFileTypeOf(lowerCase(extension)) != InputFileType::Unknown)
        return "file type '" + extension + "' is not supported: types are told by their extension in lower case" +
               types;
    return "file type '" + extension + "' is not supported" + types;
}

// The slot indexes the section names and the depths without a check, so it must be 0..2.
bool headerlessDepthUsable(int slot, const std::string& name) {
    const char* section = kExposureSections[slot];
    const int bits = simConfig.exposureBits[slot];
    if (bits >= 1 && bits <= kMaxHeaderlessBits) return true;
    // An empty place means the key was not given, so there is no configured value to quote and the
    // filename is named instead.
    if (configKeyPlace(section, "bit").empty()) {
        printError("%s: a headerless input is read at the depth of [%s] bit, which is not set (1..%d)",
                   configValueStatement(section, "filename", name).c_str(), section, kMaxHeaderlessBits);
    } else {
        printError("%s: the depth of the headerless input %s must lie in 1..%d",
                   configValueStatement(section, "bit", std::to_string(bits)).c_str(), name.c_str(),
                   kMaxHeaderlessBits);
    }
    return false;
}

// A headerless input holds no size: it is read at [read] width x height, each 1 or more.
bool headerlessSizeUsable(int slot, const std::string& name) {
    const struct {
        const char* key;
        int value;
    } kSize[] = {{"width", simConfig.width}, {"height", simConfig.height}};
    // Stops at the first bad value: with width and height both 0, only width is reported.
    for (const auto& size : kSize) {
        if (size.value >= 1) continue;
        if (configKeyPlace("read", size.key).empty()) {
            printError("%s: a headerless input is read at the frame size of [read] width and height; [read] %s is not set",
                       configValueStatement(kExposureSections[slot], "filename", name).c_str(), size.key);
        } else {
            printError("%s: the frame size of the headerless input %s must be 1 or more",
                       configValueStatement("read", size.key, std::to_string(size.value)).c_str(), name.c_str());
        }
        return false;
    }
    return true;
}

}  // namespace

bool inputSeriesUsable(int slot, const std::string& name, InputFileType type) {
    // Size comes first and && stops there, so a series with both a bad size and a bad depth gets
    // one error.
    if (type == InputFileType::Headerless) return headerlessSizeUsable(slot, name) && headerlessDepthUsable(slot, name);
    // Pgm, Vaw and Dng pass on their extension alone; the configured size and depth are not
    // consulted for them.
    if (type != InputFileType::Text && type != InputFileType::Unknown) return true;
    if (type == InputFileType::Text) std::printf("Raw data file type 'txt' is not suported!");
    printError("%s: %s", configValueStatement(kExposureSections[slot], "filename", name).c_str(),
               typeProblem(name, type).c_str());
    return false;
}
