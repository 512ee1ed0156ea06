// The words of a key's range.
#include "driver/config_range_text.h"

#include <cmath>
#include <cstdio>

namespace {

// Puts a key's range into words in layers: configRangeText takes the bounds and the fate of other
// values from outsideText, adds the row's own note in brackets, then the condition under which the
// key is idle. Bounds are spelled by rangeNumberText, so a limit reads the same in the range and
// in the mask text. Nothing is kept between calls.
constexpr const char* kNamed = ", with a warning";

// The range and what becomes of the values outside it, by how the program takes them.
std::string outsideText(const ConfigRange& r) {
    const std::string bounds = rangeBoundsText(r);
    switch (r.outside) {
        case ConfigOutside::Described: return r.text;
        case ConfigOutside::Masked:
            // The upper bound doubles as the mask: with a highest value of 1023, a set value of
            // 1025 is described as becoming 1.
            return bounds + "; other values masked to the field (the register takes value & " +
                   rangeNumberText(r.highest) + ")" + kNamed;
        case ConfigOutside::Saturated: return bounds + "; other values taken as the nearer end" + kNamed;
        case ConfigOutside::AsWritten: return bounds + "; other values used as written" + kNamed;
        case ConfigOutside::Switch: return std::string("0 off, 1 on; other values taken as on (1)") + kNamed;
        case ConfigOutside::SwitchBit0:
            return std::string("0 off, 1 on; of other values the register takes bit 0 (odd on, even off)") + kNamed;
        case ConfigOutside::SwitchOne: return std::string("1 on, 0 off; other values taken as off (0)") + kNamed;
        // Here r.text is the base number, not a note. Base + 8 gives step 3 and base + 2048 gives
        // step 11, which still fits four bits.
        case ConfigOutside::Step:
            return std::string(r.text) + " + 2, 4, 8 ... 2048 (the 4-bit step field keeps log2(value - " + r.text +
                   ")); any other value is taken as " + r.text + " + 1 (step 0)" + kNamed;
    }
    return "";
}

}  // namespace

std::string rangeNumberText(double value) {
    char text[40];
    // Plain "%g" would print 4294967295 as 4.29497e+09. Infinity and NaN fail this test and take
    // the "%g" branch.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%g", value);
    }
    return text;
}

std::string rangeBoundsText(const ConfigRange& range) {
    return rangeNumberText(range.lowest) + ".." + rangeNumberText(range.highest);
}

std::string idleConditionText(const ConfigIdle& idle) {
    if (idle.when == ConfigIdleWhen::Always) return std::string("on the picture: ") + idle.why;
    std::string keys = idle.keys[0];
    if (idle.keys[1] != nullptr) keys += std::string(" and ") + idle.keys[1];
    const bool two = idle.keys[1] != nullptr;
    // Indexed by the numeric value of ConfigIdleWhen, so the order must follow the enumerators;
    // Always has returned before this point.
    static const char* const kHolds[] = {"0", "above 0", "not 0", "not 1"};
    return std::string("while [") + idle.section + "] " + keys + (two ? " are " : " is ") +
           kHolds[static_cast<int>(idle.when)];
}

std::string configRangeText(const ConfigRange& range) {
    std::string text = outsideText(range);
    // Described and Step have already used range.text in their wording, so adding it again would
    // print it twice.
    const bool noted = range.outside != ConfigOutside::Described && range.outside != ConfigOutside::Step;
    if (noted && range.text[0] != '\0') text += " (" + std::string(range.text) + ")";
    if (range.idle != nullptr)
        text += (text.empty() ? "" : "; ") + std::string("no effect ") + idleConditionText(*range.idle) +
                (range.idle->when == ConfigIdleWhen::Always ? " (a value set is named in a warning)"
                                                             : " (a value set then is named in a warning)");
    return text;
}
