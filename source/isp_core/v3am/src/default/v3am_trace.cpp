// 3A firmware simulation (3AM): console trace. Every "%f" takes a float widened to double.
#include "isp_core/v3am/src/default/v3am_trace.h"

#include <cstdio>

#include "vpp_core/string_format.h"

namespace v3am {
namespace {

// The firmware's AE settings, printed only.
constexpr double kAeStableRange = 15.0;
constexpr double kAeStepCount = 1.0;
constexpr int kAeSaturationEnable = 1;
constexpr double kAeSaturationMax = 0.15;
// A 12-bit mean of 1600 prints as 100.0, the same figure the statistics give for the equal 10-bit
// level 400 (400 / 4).
constexpr double kQuarterScale = 0.0625;  // 12-bit sums to the 8-bit scale of the statistics

// Each value is followed by two spaces, the last one too, so a row ends in two spaces and a
// newline: 0.5 is written as "0.500  ".
void appendRow(std::string& text, const float* values, int count) {
    for (int i = 0; i < count; ++i) appendFormat(text, "%3.3f  ", values[i]);
    text += "\n";
}

// Writes the settings and measured values in either case, but the gain and the output exposure
// only when the exposure is unstable.
void appendExposure(std::string& text, const FirmwareValues& values, const ExposureResult& ae) {
    text += "\nAE start.\n";
    appendFormat(text,
            "\nAE Setting: target value: %f, stable range: %f, converge step number: %f, saturation enable:%d, "
            "saturation max percent:%f\n",
            values.target, kAeStableRange, kAeStepCount, kAeSaturationEnable, kAeSaturationMax);
    appendFormat(text, "\nAE STATS: average:  %f, delta: %f, saturation precent:%f \n", ae.average, ae.delta,
            ae.saturatedFraction);
    if (ae.stable) {
        // The figure is the literal 1.0, not a field of the result.
        appendFormat(text, "\nAE stable: %f\n", 1.0);
    } else {
        text += "\nAE Unstable\n";
        // Prints the gain before its lower limit: a computed 0.8 appears here as 0.8 although the
        // gain put on the picture is 1.0.
        appendFormat(text, "\nAE gain applied:  %f.\n\nAE output exposure time: %f, analog gain:%f, digital gain:%f. \n",
                ae.gainBeforeLimit, ae.outputTime, ae.outputAnalogGain, ae.outputDigitalGain);
    }
    text += "\nAE finished.\n\n";
}

void appendWhiteBalance(std::string& text, const WhiteBalanceResult& awb) {
    text += "\nAWB start.\n";
    // The labels gr and gb on this line carry the red and blue gains rGain and bGain; they are not
    // the two green channels, as they are in the gain lines below.
    appendFormat(text, "\nAWB stats: r:%f, g:%f, b:%f, gr:%f, gb:%f, white point count:%d \n", awb.meanR, awb.meanG,
            awb.meanB, awb.rGain, awb.bGain, awb.whitePoints);
    // awb.best is used as a table index without a check, so it must lie within 0..kLightSources -
    // 1.
    const LightSource& best = kLightSourceTable[awb.best];
    appendFormat(text, "\nAWB Best matched light source: %d, %s, %f, %f\n", awb.best, best.name, best.rGain, best.bGain);
    appendFormat(text, "\nAWB Current light source: %f, %f, Distance: %f\n", awb.rGain, awb.bGain, awb.bestDistance);
    // These are the gains after the pull towards the best source; the set after normalisation
    // follows at the end of the section as "gain applied".
    appendFormat(text, "\nAWB gain: r %f, gr %f, gb %f, b %f\n", awb.matched[0], awb.matched[1], awb.matched[2],
            awb.matched[3]);
    appendFormat(text, "\nAWB delta compared to last result:%f\n", awb.delta);
    text += awb.stable ? "\nAWB stable.\n" : "\nAWB unstable.\n";
    text += "\nAWB light source weight: ";
    appendRow(text, awb.weights.data(), kLightSources);
    appendFormat(text, "\nAWB gain applied: r %f, gr %f, gb %f, b %f\n", awb.applied[0], awb.applied[1], awb.applied[2],
            awb.applied[3]);
    text += "\nAWB finished.\n\n";
}

void appendColourAndShading(std::string& text, const FirmwareResult& result) {
    text += "\nCCM start.\n";
    // The matrix is row-major, so the three rows start at elements 0, 3 and 6.
    for (int row = 0; row < 3; ++row) appendRow(text, &result.colourMatrix[3 * row], 3);
    text += "\nCCM finished.\n";
    text += "\nLSC start.\n";
    for (int channel = 0; channel < kShadingChannels; ++channel) {
        appendFormat(text, "channel %d:\n", channel);
        // Writes 17 lines of 17 gains for each channel.
        for (const auto& row : result.shading[channel]) appendRow(text, row.data(), kShadingGrid);
    }
    text += "\nLSC finished.\n";
}

void appendQuadLine(std::string& text, const char* label, const QuadValues& values, int pixels) {
    // The sum is divided by the sample count in float and only then scaled in double, so pixels
    // must not be 0. A sum of 6400 over 4 samples is 1600 at 12 bits and prints as 100.0.
    appendFormat(text, "\n%s: %f, %f, %f, %f\n", label, values[0] / static_cast<float>(pixels) * kQuarterScale,
            values[1] / static_cast<float>(pixels) * kQuarterScale,
            values[2] / static_cast<float>(pixels) * kQuarterScale,
            values[3] / static_cast<float>(pixels) * kQuarterScale);
}

}  // namespace

// The inverses are printed as raw Q0.16 integers, so a block width of 64 shows 1024 as its
// inverse.
std::string initialisationTrace(const BlockWindow& window, int patternCode) {
    std::string text = "\n\nV3AM firmware initialization.\n\nInformation\n";
    appendFormat(text, "\nConf:%d\n", window.enable);
    appendFormat(text, "\nBayer pattern:%d\n", patternCode);
    appendFormat(text, "\nWindow: %d, %d, %d, %d, %d, %d\n", window.hOffset, window.vOffset, window.blockWidth,
            window.blockHeight, window.hInverse, window.vInverse);
    return text;
}

// Builds the whole text in the order of the firmware's stages and returns it; nothing is printed
// here.
std::string firmwareTrace(const FirmwareResult& result, const QuadValues& gains, const SimulationSums& sums,
                          int pixels) {
    const FirmwareValues& values = result.values;
    std::string text = "\n\nV3AM firmware start.\n";
    appendFormat(text, "\nInput Exposure time:%f, Analog gain:%f, Digital Gain:%f, AE target:%f\n", values.time,
            values.analogGain, values.digitalGain, values.target);
    appendExposure(text, values, result.exposure);
    appendWhiteBalance(text, result.whiteBalance);
    appendColourAndShading(text, result);
    text += "\nSimulation start.\n";
    appendQuadLine(text, "test before", sums.before, pixels);
    // Printed between the two mean lines and in the same quad order, so each mean before times its
    // gain can be compared with the mean after. They differ where results were truncated or
    // limited to 0xFFF.
    appendFormat(text, "\nfinal gain: %f, %f, %f, %f\n", gains[0], gains[1], gains[2], gains[3]);
    appendQuadLine(text, "test after", sums.after, pixels);
    text += "\nSimulation finished.\n\n\nV3AM finished.\n\n\n";
    return text;
}

}  // namespace v3am
