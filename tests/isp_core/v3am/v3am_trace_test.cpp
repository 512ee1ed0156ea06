// 3A firmware simulation: the console trace of one fixed result record, line for line.
#include "isp_core/v3am/src/default/v3am_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace v3am {
namespace {

std::string zeroRow() {
    std::string row;
    for (int i = 0; i < kShadingGrid; ++i) row += "0.000  ";
    return row + "\n";
}

// The fields set here differ from their defaults where a line has to show them; the input
// exposure, the target and the other shading cells keep the defaults, so changing a default in
// FirmwareResult changes the expected text too. The exposure values fit together: 100 - 50 = 50,
// 50 / 100 = 0.5 and 0.02 x 0.5 = 0.01.
FirmwareResult fixedResult() {
    FirmwareResult r;
    r.exposure.average = 100.0f;
    r.exposure.delta = 50.0f;
    r.exposure.saturatedFraction = 0.25f;
    r.exposure.stable = false;
    r.exposure.gainBeforeLimit = 0.5f;
    r.exposure.outputTime = 0.01f;
    r.exposure.outputAnalogGain = 1.0f;
    r.exposure.outputDigitalGain = 1.0f;
    WhiteBalanceResult& awb = r.whiteBalance;
    awb.meanR = 40.0f;
    awb.meanG = 100.0f;
    awb.meanB = 40.0f;
    awb.rGain = 2.5f;
    awb.bGain = 2.5f;
    awb.whitePoints = 1024;
    awb.best = 2;
    awb.bestDistance = 0.5f;
    awb.matched = {2.5f, 1.0f, 1.0f, 2.5f};
    awb.delta = 2.125f;
    awb.stable = false;
    awb.weights = {0.25f, 0.0f, 0.5f, 0.25f, 0.0f, 0.0f};
    awb.applied = {2.5f, 1.0f, 1.0f, 2.5f};
    r.colourMatrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The indices are channel, row and column, so the value must appear as the first cell under
    // channel 1.
    r.shading[1][0][0] = 1.5f;
    return r;
}

TEST(V3amTrace, InitialisationLines) {
    // The window's first field is printed as Conf and the other six on the Window line; the
    // pattern is passed separately.
    EXPECT_EQ(initialisationTrace({1, 0, 0, 60, 32, 1092, 2048}, 3),
              "\n\nV3AM firmware initialization.\n\nInformation\n\nConf:1\n\nBayer pattern:3\n"
              "\nWindow: 0, 0, 60, 32, 1092, 2048\n");
}

TEST(V3amTrace, FixedRecordPrintsEveryLine) {
    std::string expected =
        "\n\nV3AM firmware start.\n"
        "\nInput Exposure time:0.020000, Analog gain:1.000000, Digital Gain:1.000000, AE target:50.000000\n"
        "\nAE start.\n"
        "\nAE Setting: target value: 50.000000, stable range: 15.000000, converge step number: 1.000000, "
        "saturation enable:1, saturation max percent:0.150000\n"
        "\nAE STATS: average:  100.000000, delta: 50.000000, saturation precent:0.250000 \n"
        "\nAE Unstable\n"
        "\nAE gain applied:  0.500000.\n\nAE output exposure time: 0.010000, analog gain:1.000000, digital "
        "gain:1.000000. \n"
        "\nAE finished.\n\n"
        "\nAWB start.\n"
        "\nAWB stats: r:40.000000, g:100.000000, b:40.000000, gr:2.500000, gb:2.500000, white point count:1024 \n"
        "\nAWB Best matched light source: 2, CWF, 2.086000, 2.361000\n"
        "\nAWB Current light source: 2.500000, 2.500000, Distance: 0.500000\n"
        "\nAWB gain: r 2.500000, gr 1.000000, gb 1.000000, b 2.500000\n"
        "\nAWB delta compared to last result:2.125000\n"
        "\nAWB unstable.\n"
        "\nAWB light source weight: 0.250  0.000  0.500  0.250  0.000  0.000  \n"
        "\nAWB gain applied: r 2.500000, gr 1.000000, gb 1.000000, b 2.500000\n"
        "\nAWB finished.\n\n"
        "\nCCM start.\n"
        "1.000  2.000  3.000  \n4.000  5.000  6.000  \n7.000  8.000  9.000  \n"
        "\nCCM finished.\n"
        "\nLSC start.\n";
    for (int channel = 0; channel < 4; ++channel) {
        expected += "channel " + std::to_string(channel) + ":\n";
        for (int row = 0; row < kShadingGrid; ++row)
            expected += channel == 1 && row == 0 ? "1.500  " + zeroRow().substr(7) : zeroRow();
    }
    expected +=
        "\nLSC finished.\n"
        "\nSimulation start.\n"
        "\ntest before: 1.000000, 2.000000, 3.000000, 4.000000\n"
        "\nfinal gain: 2.500000, 1.000000, 1.000000, 2.500000\n"
        "\ntest after: 2.000000, 2.000000, 3.000000, 8.000000\n"
        "\nSimulation finished.\n\n"
        "\nV3AM finished.\n\n\n";
    // The sums are printed as means per quad, divided by the count of 100 and by 16: 1600 / 100 /
    // 16 = 1 and 12800 / 100 / 16 = 8. The first sum doubles although its gain is 2.5, so a trace
    // that worked out the second line from the gains would fail.
    const SimulationSums sums = {{1600, 3200, 4800, 6400}, {3200, 3200, 4800, 12800}};
    EXPECT_EQ(firmwareTrace(fixedResult(), {2.5f, 1.0f, 1.0f, 2.5f}, sums, 100), expected);
}

// Only the two flags change. The delta of 50 is still far outside the stable range of 15, which
// shows that the trace follows the flags and does not judge stability again.
TEST(V3amTrace, StableExposureAndWhiteBalanceLines) {
    FirmwareResult r = fixedResult();
    r.exposure.stable = true;
    r.whiteBalance.stable = true;
    const std::string text = firmwareTrace(r, {1, 1, 1, 1}, {}, 1);
    // The text runs straight from the stable line to the finish, so the lines for the applied gain
    // and the output exposure must be absent as well.
    EXPECT_NE(text.find("\nAE STATS: average:  100.000000, delta: 50.000000, saturation precent:0.250000 \n"
                        "\nAE stable: 1.000000\n\nAE finished.\n\n"),
              std::string::npos);
    EXPECT_EQ(text.find("AE Unstable"), std::string::npos);
    EXPECT_NE(text.find("\nAWB delta compared to last result:2.125000\n\nAWB stable.\n\nAWB light source weight: "),
              std::string::npos);
}

}  // namespace
}  // namespace v3am
