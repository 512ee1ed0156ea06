// Input series and per-frame file names.
#include "driver/input_series.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Builds and takes apart file names purely as text; no file is opened here. One table ties
// extensions to input types and serves both the type lookup and the list shown in messages. Names
// that belong to a frame start from the series name: it is cut, numbered, and given its extension
// again, and the result is in turn the base of the exposure and white-balance names. Input-dump
// names carry their size in hexadecimal, which the parser at the end reads back.
struct ExtensionType {
    const char* extension;
    InputFileType type;
};

constexpr ExtensionType kExtensionTypes[] = {
    {".raw", InputFileType::Headerless}, {".bayer", InputFileType::Headerless},
    {".pgm", InputFileType::Pgm},        {".vaw", InputFileType::Vaw},
    {".dng", InputFileType::Dng},        {".txt", InputFileType::Text},
};

// quirk: every per-frame name drops four characters, the length of ".raw".
constexpr size_t kDroppedSuffix = 4;

std::string withoutSuffix(const std::string& name) {
    // A name of four characters or fewer leaves an empty base, so frame 7 of "a.b" becomes "7.b".
    return name.size() > kDroppedSuffix ? name.substr(0, name.size() - kDroppedSuffix) : std::string();
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each hex digit shifts the value by four bits: "780" gives 7, 120, then 1920. Text without a hex
// digit gives 0, and the unsigned arithmetic lets a long number wrap instead of overflowing a
// signed int.
int parseHexSkippingOthers(const std::string& text) {
    unsigned value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit >= 0) value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<int>(value);
}

}  // namespace

std::string inputExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

InputFileType inputFileTypeOf(const std::string& extension) {
    for (const ExtensionType& entry : kExtensionTypes) {
        if (extension == entry.extension) return entry.type;
    }
    return InputFileType::Unknown;
}

std::string inputExtensionList() {
    std::string list;
    for (const ExtensionType& entry : kExtensionTypes) {
        // Text stays in the table so that it is recognised and refused with its own message, but
        // it is not offered as a usable type.
        if (entry.type == InputFileType::Text) continue;
        list += (list.empty() ? "" : ", ") + std::string(entry.extension);
    }
    return list;
}

std::string seriesFileName(const std::string& configuredName, int frame) {
    return withoutSuffix(configuredName) + std::to_string(frame) + inputExtension(configuredName);
}

std::string exposureFileName(const std::string& frameName, int frame) {
    return withoutSuffix(frameName) + "_frame" + std::to_string(frame) + "_exposure_infor.txt";
}

std::string awbCcFileName(const std::string& frameName, int frame) {
    return withoutSuffix(frameName) + "_frame" + std::to_string(frame) + "_awb_cc.txt";
}

std::string registerLogFileName(int frame) {
    return "dump_isp0_sensor0_register_frame" + std::to_string(frame) + ".txt";
}

std::string frameRegisterLogName(int frameIndex, int frame) { return registerLogFileName(frameIndex == 0 ? 0 : frame); }

std::string inputDumpFileName(int exposure, int width, int height, int frameIndex) {
    const InputDumpNameParts parts = inputDumpNameParts(exposure, frameIndex);
    // Two 32-bit values take at most 8 hex digits each, so with the 'x' and the terminator 18
    // characters are enough.
    char size[24];
    std::snprintf(size, sizeof size, "%xx%x", static_cast<unsigned>(width), static_cast<unsigned>(height));
    return parts.beforeSize + size + parts.afterSize;
}

InputDumpNameParts inputDumpNameParts(int exposure, int frameIndex) {
    return {"env_isp0_sensor0_hdr" + std::to_string(exposure) + "_", "_frame" + std::to_string(frameIndex) + ".txt"};
}

bool parseSizeFromFileName(const std::string& name, int* width, int* height) {
    // The size sits before the last '_'-separated part, so the name is read backwards.
    const std::string reversed(name.rbegin(), name.rend());
    char tail[32], heightPart[32], widthPart[32];
    int consumed = 0;
    // Backwards, "hdr0_780x438_frame0.txt" yields the tail "txt.0emarf", then "834" and "087". The
    // %n is not counted in the result, hence 3. An overlong tail or height fails at the '_' or 'x'
    // that must follow it.
    if (std::sscanf(reversed.c_str(), "%31[^_]_%31[^x]x%31[^_]%n", tail, heightPart, widthPart, &consumed) != 3)
        return false;
    // A width part cut at 31 characters is refused like the other two parts.
    const char next = reversed[static_cast<size_t>(consumed)];
    if (next != '\0' && next != '_') return false;
    // The digits are still backwards here: "834" must become "438" before it is read as 1080.
    std::string h(heightPart), w(widthPart);
    std::reverse(h.begin(), h.end());
    std::reverse(w.begin(), w.end());
    *width = parseHexSkippingOthers(w);
    *height = parseHexSkippingOthers(h);
    return true;
}
