// White-balance firmware: frame flow, register programming and the "_awb_cc.txt" record.
#include "calib/awb_firmware.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "calib/awb_codes.h"
#include "calib/awb_init.h"
#include "calib/awb_steps.h"
#include "calib/calib_db_store.h"
#include "calib/firmware_registers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/string_format.h"
#include "vpp_core/diagnostics.h"

// Runs the white-balance loop one frame at a time through awbDriver. Frame 0 builds the shared
// awbContext from the calibration store and programs illumination 0; a later frame reads back the
// measurement with the gains and matrix still in the registers, runs kAwbSteps over the context
// and programs the outcome. The context carries damped values from frame to frame, so frame 0 has
// to come first. Both paths end in awbOutputStep, which writes the registers and collects the
// record text that writeRecord sends to awbCcFile.
AwbContext* awbContext = nullptr;
FILE* awbCcFile = nullptr;

namespace {

// White-balance measurement window registers (read by the measurement stage).
constexpr uint32_t kAwbProp = 0x0510;
constexpr uint32_t kAwbHOffs = 0x0514;
constexpr uint32_t kAwbVOffs = 0x0518;
constexpr uint32_t kAwbHSize = 0x051C;
constexpr uint32_t kAwbVSize = 0x0520;
constexpr uint32_t kAwbFrames = 0x0524;
constexpr uint32_t kAwbRef = 0x0528;
constexpr uint32_t kAwbThresh = 0x052C;
constexpr uint32_t kHistogramProperties = 41;
// Multiplies all four gains after the last step, so their ratios stay as estimated and a smallest
// gain of 1.0 is programmed as about 1.016.
constexpr float kGainHeadroom = 1.01638126f;
constexpr int kLscGridSide = 17;

// One string shared by the driver and its helpers. awbFailureReason hands out a reference to it,
// so a caller must copy the text if it is needed after the next awbDriver call, which clears it.
std::string& failureReason() {
    static std::string reason;
    return reason;
}

void appendWindow(std::string* text, const AwbWindow& w) {
    appendFormat(*text, "MaxY =%d\n", w.maxY);
    appendFormat(*text, "MinY =%d\n", w.minY);
    appendFormat(*text, "RefCb=%d\n", w.refCb);
    appendFormat(*text, "RefCr=%d\n", w.refCr);
    appendFormat(*text, "MaxC =%d\n", w.maxC);
    appendFormat(*text, "MinC =%d\n", w.minC);
}

// Gains are indexed red, Gr, Gb, blue. Gr and red take the upper halves of their words, Gb and
// blue the lower ones; readMeasurement unpacks the same layout, so the two must change together.
void writeGains(IspSim* sim, const AwbContext& ctx) {
    const uint32_t gWord = awbGainCode(ctx.gains[1]) << 16 | awbGainCode(ctx.gains[2]);
    const uint32_t rbWord = awbGainCode(ctx.gains[0]) << 16 | awbGainCode(ctx.gains[3]);
    // With stitching, the same two words go to all three exposures, 8 bytes apart: green at
    // offsets 0, 8 and 16, red/blue at 4, 12 and 20.
    if (stitchingActive != 0) {
        for (uint32_t exposure = 0; exposure < 3; ++exposure) {
            writeRegisterLogged(sim, reg::ISP_STITCHING0_EXP0_AWB_GAIN_G + 8u * exposure, gWord);
            writeRegisterLogged(sim, reg::ISP_STITCHING0_EXP0_AWB_GAIN_G + 8u * exposure + 4u, rbWord);
        }
    } else {
        writeRegisterLogged(sim, reg::ISP64_AWB_GAIN_GAIN_G, gWord);
        writeRegisterLogged(sim, reg::ISP64_AWB_GAIN_GAIN_RB, rbWord);
    }
}

// Two 12-bit samples per data-port word, the even one in bits 0-11.
uint32_t samplePair(const uint16_t* table, int k) {
    // Samples 0x123 (even) and 0x456 (odd) pack to 0x456123; bits above the twelfth of either
    // sample are dropped.
    return (static_cast<uint32_t>(table[k + 1]) << 12 & 0xFFFFFFu) | (table[k] & 0xFFFu);
}

// Sends lscApplied, the damped tables, not lscTarget. A row of 17 samples takes nine words per
// table, eight pairs and a single, so each port receives 153 words.
void writeLensShadingTables(IspSim* sim, const AwbContext& ctx) {
    // The data words below carry no position of their own, so the four table addresses go back to
    // 0 before the first sample is written.
    writeRegisterLogged(sim, reg::ISP_LSC_R_TABLE_ADDR, 0);
    writeRegisterLogged(sim, reg::ISP_LSC_GR_TABLE_ADDR, 0);
    writeRegisterLogged(sim, reg::ISP_LSC_B_TABLE_ADDR, 0);
    writeRegisterLogged(sim, reg::ISP_LSC_GB_TABLE_ADDR, 0);
    // Port order: red, greenR, greenB, blue (tables 0, 1, 2, 3 of the context).
    const uint32_t ports[kAwbLscTables] = {reg::ISP_LSC_R_TABLE_DATA, reg::ISP_LSC_GR_TABLE_DATA,
                                           reg::ISP_LSC_GB_TABLE_DATA, reg::ISP_LSC_B_TABLE_DATA};
    for (int row = 0; row < kLscGridSide; ++row) {
        const int start = row * kLscGridSide;
        for (int k = 0; k < kLscGridSide - 1; k += 2) {
            for (int t = 0; t < kAwbLscTables; ++t) writeRegisterLogged(sim, ports[t], samplePair(ctx.lscApplied[t], start + k));
        }
        // The seventeenth sample has no partner in its row and goes out alone with the upper bits
        // zero. Pairing it with the first sample of the next row would shift all that follow.
        for (int t = 0; t < kAwbLscTables; ++t) {
            writeRegisterLogged(sim, ports[t], ctx.lscApplied[t][start + kLscGridSide - 1] & 0xFFFu);
        }
    }
    writeRegisterLogged(sim, reg::ISP_LSC_TABLE_SEL, 0);
}

// Illumination 0's first LSC profile: its tables into target and applied, its sizes and
// gradients programmed. 13 when it has none at the resolution.
int programFirstLensShading(IspSim* sim, AwbContext& ctx) {
    const int r = ctx.resolutionIndex;
    // The range test comes first because resolutionIndex can be -1, and it must not index lscCount
    // then.
    if (r < 0 || r >= static_cast<int>(kCalibLscResolutionSlots) || ctx.lscCount[r][0] == 0) {
        failureReason() = std::string("lsc_enable is set, but illumination ") + ctx.illuminations[0]->name +
                          " has no LSC profile for resolution " + ctx.resolutionName;
        return kCalibDbInvalidArgument;
    }
    // Entry 0 is the profile with the largest vignetting, since takeIllumination sorted the list
    // that way.
    const AwbLscRef& ref = ctx.lsc[r][0][0];
    const CalibDbLscProfile& p = *ref.profile;
    const uint16_t* tables[kAwbLscTables] = {p.LSC_SAMPLES_red, p.LSC_SAMPLES_greenR, p.LSC_SAMPLES_greenB,
                                             p.LSC_SAMPLES_blue};
    // Filling the applied tables as well gives the damping in awbLensShadingAdaptation a real
    // table to start from on the next frame. The samples themselves are sent later, by the output
    // step.
    for (int t = 0; t < kAwbLscTables; ++t) {
        std::copy(tables[t], tables[t] + kCalibLscSamples, ctx.lscTarget[t]);
        std::copy(tables[t], tables[t] + kCalibLscSamples, ctx.lscApplied[t]);
    }
    std::copy(ref.gradients, ref.gradients + 16, ctx.lscGradients);
    // The X sizes take entries 0-7 and the Y sizes 8-15, the same split as the gradients, so each
    // loop below writes four X words followed by four Y words.
    std::copy(p.LSC_SECT_SIZE_X, p.LSC_SECT_SIZE_X + 8, ctx.lscSizes);
    std::copy(p.LSC_SECT_SIZE_Y, p.LSC_SECT_SIZE_Y + 8, ctx.lscSizes + 8);

    writeRegisterLogged(sim, reg::ISP_LSC_CTRL, 1);
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t odd = ctx.lscSizes[2 * i + 1];
        // Sizes are 10-bit fields at bits 0 and 16: an even size of 40 with an odd size of 42
        // gives 0x002A0028. The gradients below use the same layout with 12-bit fields.
        writeRegisterLogged(sim, reg::ISP_LSC_XSIZE_01 + 4u * i, (odd << 16 & 0x3FFFFFFu) | (ctx.lscSizes[2 * i] & 0x3FFu));
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t odd = ctx.lscGradients[2 * i + 1];
        writeRegisterLogged(sim, reg::ISP_LSC_XGRAD_01 + 4u * i,
                            (odd << 16 & 0xFFFFFFFu) | (ctx.lscGradients[2 * i] & 0xFFFu));
    }
    return kCalibDbOk;
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// Gains, matrix and offsets must be numbers before they are coded.
bool resultsFinite(const AwbContext& ctx) {
    return allFinite(ctx.gains, 4) && allFinite(ctx.matrix, 9) && allFinite(ctx.offsets, 3);
}

// A failed write marks the stream; the driver's checked close reports it.
void writeRecord(const std::string& text) {
    // With awb_enable and cc_enable both off the text is empty, and nothing is written to the
    // stream.
    if (awbCcFile && !text.empty()) std::fwrite(text.data(), 1, text.size(), awbCcFile);
}

// Has to run before anything is programmed for the frame: the gains and matrix in the registers
// are those the measured picture was made with, and awbSensorRgb needs exactly these to undo them.
void readMeasurement(const IspSim& sim, AwbContext& ctx) {
    ctx.whiteCount = firmwareRegister(sim, reg::ISP_AWB_WHITE_CNT);
    const uint32_t mean = firmwareRegister(sim, reg::ISP_AWB_MEAN);
    // The narrowing casts pick single bytes: a mean word of 0x00807E82 gives Y 128, Cb 126 and Cr
    // 130.
    ctx.meanY = static_cast<uint8_t>(mean >> 16);
    ctx.meanCb = static_cast<uint8_t>(mean >> 8);
    ctx.meanCr = static_cast<uint8_t>(mean);
    for (int i = 0; i < kAwbHistogramBins; ++i) ctx.bins[i] = firmwareRegister(sim, reg::ISP_HIST_BIN_0 + 4u * i);

    // Exposure 0 stands for all three when stitching, because writeGains gives them identical
    // words.
    const uint32_t gAddress = stitchingActive != 0 ? reg::ISP_STITCHING0_EXP0_AWB_GAIN_G : reg::ISP64_AWB_GAIN_GAIN_G;
    const uint32_t rbAddress = stitchingActive != 0 ? reg::ISP_STITCHING0_EXP0_AWB_GAIN_G + 4u : reg::ISP64_AWB_GAIN_GAIN_RB;
    const uint32_t gWord = firmwareRegister(sim, gAddress);
    const uint32_t rbWord = firmwareRegister(sim, rbAddress);
    ctx.currentGains[0] = awbGainFromCode(rbWord >> 16);
    ctx.currentGains[1] = awbGainFromCode(gWord >> 16);
    ctx.currentGains[2] = awbGainFromCode(gWord);
    ctx.currentGains[3] = awbGainFromCode(rbWord);
    for (int i = 0; i < 9; ++i) ctx.currentMatrix[i] = awbMatrixFromCode(firmwareRegister(sim, reg::COL_CORR_COEFF0 + 4u * i));

    // Below whiteMin gives 1, from whiteMin up to but not including whiteMax gives 3, and whiteMax
    // or more gives 2. awbWindowAdaptation widens its region on 1 and may narrow it on 2.
    if (ctx.whiteCount < ctx.whiteMin) ctx.evaluation = 1;
    else if (ctx.whiteCount < ctx.whiteMax) ctx.evaluation = 3;
    else ctx.evaluation = 2;
}

int initialiseFrame0(IspSim* sim, const CalibDbStore* store) {
    // A repeated frame 0 drops the old context first, so no damping history or filter content
    // leaks into the new run.
    awbRelease();
    // The nothrow form returns null instead of throwing, which lets the failure leave as a status.
    // The empty parentheses matter too: awbInitialise expects a zeroed context and counts its
    // lists up from 0.
    awbContext = new (std::nothrow) AwbContext();
    if (!awbContext) {
        failureReason() = "out of memory for the white-balance state";
        return kCalibDbNoStore;
    }
    AwbContext& ctx = *awbContext;
    const auto width = static_cast<uint16_t>(firmwareRegister(*sim, reg::ISP_ACQ_H_SIZE));
    const auto height = static_cast<uint16_t>(firmwareRegister(*sim, reg::ISP_ACQ_V_SIZE));
    if (const int status = awbInitialise(ctx, store, width, height, &failureReason())) return status;
    // Runs after awbInitialise, which supplies both the values tested and the illumination named
    // in the message.
    if (!resultsFinite(ctx)) {
        failureReason() = std::string("illumination ") + ctx.illuminations[0]->name +
                          ": its manual gains, matrix or offsets are not all numbers";
        return kCalibDbOutOfRange;
    }
    // Static, so the warning appears once per process even when frame 0 is run again.
    static bool warned = false;
    if (!awbHasLscProfiles(ctx) && !warned) {
        warned = true;
        printWarning("awbDriver: not every illumination has LSC profiles for resolution %s: the"
                     " white-balance adaptation fails on every frame (whatever lsc_enable says)",
                     ctx.resolutionName);
    }
    // Must precede the output step, which sends lscApplied whenever lsc_enable is set.
    if (lsc_enable != 0) {
        if (const int status = programFirstLensShading(sim, ctx)) return status;
    }
    std::string text;
    awbOutputStep(sim, ctx, &text);  // its status does not matter on frame 0
    writeRecord(text);
    return kCalibDbOk;
}

void adaptFrame(IspSim* sim, int frameIndex, float integrationTime, float sensorGain) {
    AwbContext& ctx = *awbContext;
    readMeasurement(*sim, ctx);
    ctx.sensorGain = sensorGain;
    ctx.integrationTime = integrationTime;
    // quirk: the estimation runs whatever the switches say; they only gate the output step.
    for (const AwbStep& step : kAwbSteps) {
        // The first failing step ends the frame before any register write. What earlier steps
        // changed in the context stays, such as the exposure filter and the damping coefficient,
        // and the next frame goes on from there.
        if (const int status = step.run(ctx)) {
            std::fflush(stdout);  // the warning follows what the frame printed so far
            printWarning("awbDriver: frame %d: %s failed (status %d); nothing programmed",
                         frameIndex, step.name, status);
            return;
        }
    }
    // This does not build up over frames: awbIlluminationLikelihood computes the gains afresh each
    // time, and filteredGains was taken before the scaling.
    for (float& gain : ctx.gains) gain = gain * kGainHeadroom;
    // Repeats the frame-0 test because the adapted values come from divisions and blends of store
    // data, and the output step is about to turn them into integer codes.
    if (!resultsFinite(ctx)) {
        std::fflush(stdout);
        printWarning("awbDriver: frame %d: a gain, matrix entry or offset is not a number (status 6);"
                     " nothing programmed",
                     frameIndex);
        return;
    }
    std::string text;
    // A status of 6 is not acted on here; the lines collected before the offset check still reach
    // the record.
    awbOutputStep(sim, ctx, &text);
    writeRecord(text);
}

}  // namespace

void awbRelease() {
    // Deleting null does nothing, so a release without a context is harmless. Clearing the pointer
    // is what lets awbDriver recognise a later frame that has no state.
    delete awbContext;
    awbContext = nullptr;
}

const std::string& awbFailureReason() { return failureReason(); }

int awbDriver(IspSim* sim, const CalibDbStore* store, int frameIndex, float integrationTime, float sensorGain) {
    // Cleared before any check, so a reason left by an earlier failure cannot survive a successful
    // call.
    failureReason().clear();
    if (!sim) {
        failureReason() = "no simulator context";
        return kCalibDbNoRecord;
    }
    if (frameIndex == 0) return initialiseFrame0(sim, store);
    if (!awbContext) {
        failureReason() = "no white-balance state (frame 0 did not run)";
        return kCalibDbNoStore;
    }
    adaptFrame(sim, frameIndex, integrationTime, sensorGain);
    return kCalibDbOk;
}

// The writes follow a fixed order: gains, matrix, offset check, offsets, windows, histogram, lens
// shading. awb_enable and cc_enable gate only their own registers and lines, while the measurement
// and histogram windows are programmed even with both off.
int awbOutputStep(IspSim* sim, const AwbContext& ctx, std::string* text) {
    if (awb_enable != 0) {
        writeGains(sim, ctx);
        appendFormat(*text, "[AWB_gain]\n");
        appendFormat(*text, "awb_gain_r=%4.3f\n", static_cast<double>(ctx.gains[0]));
        appendFormat(*text, "awb_gain_b=%4.3f\n", static_cast<double>(ctx.gains[3]));
        // quirk: the record's green gain is Gb; Gr is programmed but not written down.
        appendFormat(*text, "awb_gain_g=%4.3f\n", static_cast<double>(ctx.gains[2]));
        appendFormat(*text, "\n[AWB_MeasWin]\n");
        appendWindow(text, ctx.measWindow);
        appendFormat(*text, "\n[AWB_MeasRes]\n");
        appendFormat(*text, "WhitePixelEvaluation =%d\t", ctx.evaluation);
        appendFormat(*text, "[0:RANGE, 1:MIN, 2:MAX]\n");
        appendFormat(*text, "RegionSize =%f\n", static_cast<double>(ctx.regionSize));
        appendFormat(*text, "RgProj=%f\n", static_cast<double>(ctx.rgProj));
        appendFormat(*text, "\n[AWB_SetWin]\n");
        appendWindow(text, ctx.adaptedWindow);
    }
    if (cc_enable != 0) {
        appendFormat(*text, "[CCM]\n");
        for (int i = 0; i < 9; ++i) appendFormat(*text, "cc_coeff%d=%4.3f\n", i, static_cast<double>(ctx.matrix[i]));
        for (uint32_t i = 0; i < 9; ++i) writeRegisterLogged(sim, reg::COL_CORR_COEFF0 + 4u * i, awbMatrixCode(ctx.matrix[i]));
    }
    // Checked even when cc_enable is off, and only after the gains and matrix have gone out. The
    // negated test also catches NaN; 2047.0 passes and 2047.5 does not.
    for (float offset : ctx.offsets) {
        if (!(offset >= -2048.0f && offset <= 2047.0f)) return kCalibDbOutOfRange;
    }
    if (cc_enable != 0) {
        appendFormat(*text, "cc_offset_r=%4.3f\n", static_cast<double>(ctx.offsets[0]));
        appendFormat(*text, "cc_offset_g=%4.3f\n", static_cast<double>(ctx.offsets[1]));
        appendFormat(*text, "cc_offset_b=%4.3f\n\n", static_cast<double>(ctx.offsets[2]));
        writeRegisterLogged(sim, reg::COL_CORR_OFFSET_R, awbOffsetCode(ctx.offsets[0]));
        writeRegisterLogged(sim, reg::COL_CORR_OFFSET_G, awbOffsetCode(ctx.offsets[1]));
        writeRegisterLogged(sim, reg::COL_CORR_OFFSET_B, awbOffsetCode(ctx.offsets[2]));
    }

    const AwbWindow& w = ctx.adaptedWindow;
    // Both windows follow the output size and offsets read back here, so a changed output window
    // is taken over on the next call.
    const uint32_t outWidth = firmwareRegister(*sim, reg::ISP_OUT_H_SIZE_SHD);
    const uint32_t outHeight = firmwareRegister(*sim, reg::ISP_OUT_V_SIZE_SHD);
    const uint32_t outHOffs = firmwareRegister(*sim, reg::ISP_OUT_H_OFFS_SHD);
    const uint32_t outVOffs = firmwareRegister(*sim, reg::ISP_OUT_V_OFFS_SHD);
    writeRegisterLogged(sim, kAwbProp, w.maxY != 0 ? 6u : 2u);
    // One byte per limit, maxY at the top: maxY 200, minY 30, maxC 20 and minC 16 give 0xC81E1410.
    // The reference word below has Cr above Cb, so Cr 127 and Cb 129 give 0x7F81.
    writeRegisterLogged(sim, kAwbThresh,
                        static_cast<uint32_t>(w.maxY) << 24 | static_cast<uint32_t>(w.minY) << 16 |
                            static_cast<uint32_t>(w.maxC) << 8 | w.minC);
    writeRegisterLogged(sim, kAwbRef, static_cast<uint32_t>(w.refCr) << 8 | w.refCb);
    writeRegisterLogged(sim, kAwbFrames, 0);
    writeRegisterLogged(sim, kAwbHSize, outWidth);
    writeRegisterLogged(sim, kAwbVSize, outHeight);
    writeRegisterLogged(sim, kAwbHOffs, outHOffs);
    writeRegisterLogged(sim, kAwbVOffs, outVOffs);

    writeRegisterLogged(sim, reg::ISP_HIST_PROP, kHistogramProperties);
    // The histogram gets a fifth of the output size in each direction, remainder dropped:
    // 1920x1080 gives 384x216.
    writeRegisterLogged(sim, reg::ISP_HIST_H_SIZE, outWidth / 5u);
    writeRegisterLogged(sim, reg::ISP_HIST_V_SIZE, outHeight / 5u);
    writeRegisterLogged(sim, reg::ISP_HIST_H_OFFS, outHOffs);
    writeRegisterLogged(sim, reg::ISP_HIST_V_OFFS, outVOffs);

    if (lsc_enable != 0) writeLensShadingTables(sim, ctx);
    return kCalibDbOk;
}
