// The catalogue of the configuration, section by section in reading order.
#include "driver/config_catalogue.h"

#include "driver/pipeline_chain_table.h"

namespace {

constexpr Parameters::ValueKind kInt = Parameters::ValueKind::Integer;
constexpr Parameters::ValueKind kNum = Parameters::ValueKind::Number;
constexpr Parameters::ValueKind kText = Parameters::ValueKind::Text;
constexpr Parameters::ValueKind kSwitch = Parameters::ValueKind::Switch;
constexpr ConfigPrograms kBoth = ConfigPrograms::Both;
constexpr ConfigPrograms kCurrent = ConfigPrograms::CurrentOnly;
constexpr ConfigPrograms kEarlier = ConfigPrograms::EarlierOnly;
constexpr ConfigReader kStage = ConfigReader::Stage;

// Texts many rows share.
constexpr const char* kOnOff = "0 off, other values on";
constexpr const char* kBit0 = "bit 0 used";
constexpr const char* kGain = "x (1.0 = unity)";
constexpr const char* kInputUnit = "20-bit sample units (12-bit value << 8)";
constexpr const char* kExposureGainRange =
    "clamped to 0..3.996, with a warning; refused (status 10) beyond -8388608..8388607";
constexpr const char* kDenoiseStrengthRange = "0..127; above 127 used as 127, with a warning; below 0 refused (status 10)";
constexpr const char* kAberrationRange =
    "above -16.0625 and below 16 (x16 in a 9-bit signed field); refused (status 10) otherwise";
constexpr const char* kPictureDepthRange = "8, the BMP picture being 8-bit RGB; other values refused (status 10)";
constexpr const char* kSwitchRange = "1, true, yes, on, y; 0, false, no, off, n; others refused (status 10)";
constexpr const char* kHeaderlessDepth =
    "sample depth of a headerless input (.raw, .bayer): 1..32, each sample little-endian in 1 byte up to 8 bits, "
    "2 bytes for 9..16 and 4 bytes for 17..32 (a 20-bit series takes 4 bytes a sample). A sample past the depth "
    "(12-bit values in the top bits of 16-bit words with bit = 12) is clipped (above 16 bits it loses its higher "
    "bits), with a warning naming the largest sample and the depth that holds it. PGM, VAW and DNG inputs bring "
    "their own depth (see the input depths above)";
constexpr const char* kSeriesTypes =
    ".raw/.bayer, .pgm, .vaw or .dng, in lower case; any other name is refused (status 10)";
constexpr const char* kHeaderlessDepthRange = "1..32 for a headerless input; refused (status 10) otherwise";

// Ranges of values the registers and formulas take as written (ConfigOutside).
constexpr double kFloatMax = 3.40282346638528859811704183484516925e+38;  // a single-precision value's largest
constexpr double kFloatExact = 16777216;  // 2^24: above it a single-precision number skips integers
constexpr double kWord = 4294967295.0;     // a whole 32-bit register word
constexpr ConfigRange masked(double highest, const char* note = "") {
    return {ConfigOutside::Masked, 0, highest, note};
}
constexpr ConfigRange saturated(double lowest, double highest, const char* note = "", const ConfigIdle* idle = nullptr) {
    return {ConfigOutside::Saturated, lowest, highest, note, idle};
}
constexpr ConfigRange asWritten(double lowest, double highest, const char* what, const ConfigIdle* idle = nullptr) {
    return {ConfigOutside::AsWritten, lowest, highest, what, idle};
}
constexpr ConfigRange onOff(const char* note = "", const ConfigIdle* idle = nullptr) {
    return {ConfigOutside::Switch, 0, 1, note, idle};
}
constexpr ConfigRange bit0(const char* note = "") { return {ConfigOutside::SwitchBit0, 0, 1, note}; }
constexpr ConfigRange oneIsOn() { return {ConfigOutside::SwitchOne, 0, 1}; }
constexpr ConfigRange described(const char* text, const ConfigIdle* idle) {
    return {ConfigOutside::Described, 0, 0, text, idle};
}
// A single-precision value the stage keeps: beyond the float range it is infinite.
constexpr const char* kFloatNote = "beyond 3.40282e+38 the single-precision value is infinite";
constexpr ConfigRange floatValue(const char* what = kFloatNote) { return asWritten(0, kFloatMax, what); }
// A field the stage computes with whole while the register log shows it masked.
constexpr const char* kLogField16 = "the picture uses the whole value; the 16-bit field of the register log keeps value & 65535";

// A key a step key is measured from (ConfigOutside::Step).
constexpr ConfigRange stepAbove(const char* base) { return {ConfigOutside::Step, 0, 0, base}; }

constexpr double kDoubleMax = 1.79769313486231570815e+308;  // a double's largest
// The transitions of the stitching: the start and end fields on the white level's scale.
constexpr const char* kStartAboveWhiteCurrent =
    "the transition starts at round(white level x value): above 1 past every sample, leaving the longer exposure "
    "alone (a start field past 4095 is written 4095); below 0 the start field, compared unsigned, takes 4095, as "
    "above 1";
constexpr const char* kStartAboveWhiteEarlier =
    "the transition starts at round(white level x value): above 1 past every sample, leaving the longer exposure "
    "alone (a start field past 4095 is written 4095); below 0 it starts below black";
constexpr const char* kEndCurrent =
    "the transition ends at white level x value, at least 0.02 above its start (a nearer end is taken as the start "
    "+ 0.02); above 1 it ends past the white level";
constexpr const char* kEndEarlier =
    "the transition ends at white level x value, at least 0.01 above its start (a nearer end is taken as the start "
    "+ 0.01); above 1 it ends past the white level";
// A limit of the earlier tone mapping's frame update.
constexpr const char* kWdr3LimitNote =
    "a limit of the value the frame update computes from the frame's statistics (0..128 at most): the smaller of "
    "the two is used, so a larger limit leaves that value; a negative limit is used as written by the stage, while "
    "with WDR3_use_driver the firmware's 8-bit field keeps value & 255; defog replaces it while the stage programs "
    "itself";
// The 3A simulation's weight of the white points nearest one light.
constexpr const char* kLightWeightNote =
    "a negative weight subtracts those white points, and white points weighing 10 or less in all give the D50 "
    "gains; beyond 3.40282e+38 the single-precision value is infinite";
constexpr const char* kDenoise2dStrengthRange =
    "0..127; above 127 used as 127, with a warning; below 0 refused (status 10). pipeline_sim's filter averages only "
    "blocks as alike as the sigma allows: at a sigma of 1 or less (sigma 0 with sensorGain below 2.1875) only blocks "
    "whose 16 luma cell differences sum to 47 or less, so a picture with noise comes back unchanged at any strength";

// Keys under whose values other keys cannot change the picture.
constexpr ConfigIdleWhen kIsZero = ConfigIdleWhen::Zero;
constexpr ConfigIdle kResizeOff = {"RESIZE", {"resize_enable", nullptr}, kIsZero};
constexpr ConfigIdle kFirmwareLumaGains = {"EDGE_ENHANCEMENT", {"EE_y_up_gain_fw", "EE_y_down_gain_fw"},
                                           ConfigIdleWhen::AboveZero};
constexpr ConfigIdle kStitchingOff = {"STITCHING", {"stitching_enable", nullptr}, kIsZero};
constexpr ConfigIdle kDenoise3dOff = {"DENOISE3D", {"Denoise3D_enable", nullptr}, kIsZero};
constexpr ConfigIdle kDenoise2dOff = {"DENOISE2D", {"DENOISE2D_enable", nullptr}, kIsZero};
constexpr ConfigIdle kFilterCacOff = {"DEMOSAIC", {"cac_enable", nullptr}, kIsZero};
constexpr ConfigIdle kFalseColourOff = {"DEMOSAIC", {"false_color_remove_en", nullptr}, kIsZero};
constexpr ConfigIdle kMotionOff = {"STITCHING", {"stitching_motion_enable", nullptr}, kIsZero};
// Moire strength 0 writes the transition field 0 whatever the transition key says.
constexpr ConfigIdle kDemoireOff = {"DEMOSAIC", {"dmsc_demoire_strength", nullptr}, kIsZero};
// Defog sets the Bayer tone mapping's global strength to 0 at every frame start.
constexpr ConfigIdle kDefogOn = {"DEFOG", {"DEFOG_enable", nullptr}, ConfigIdleWhen::NotZero};
constexpr ConfigIdle kDenoise2dPrintsIt = {nullptr, {nullptr, nullptr}, ConfigIdleWhen::Always,
                                           "the 2-D denoise stage of pipeline_sim only prints its field"};
constexpr ConfigIdle kV3amPrintsIt = {nullptr, {nullptr, nullptr}, ConfigIdleWhen::Always,
                                      "the 3A simulation only prints it in its exposure lines"};

const std::vector<ConfigSection> kSections = {
    {"read", "run: output name, frame size and count, dump case, YUV video, Bayer pattern"},
    {"HDR0", "input of the first (long) exposure"},
    {"HDR1", "input of the second exposure (HDR stitching)"},
    {"HDR2", "input of the third exposure (HDR stitching)"},
    {"RESIZE", "main-path resizer"},
    {"SENSOR", "sensor: gain, exposure time, calibration file and firmware switches"},
    {"STITCHING", "HDR stitching of two or three exposures"},
    {"EDGE_ENHANCEMENT", "edge enhancement"},
    {"WDR4", "Bayer block tone mapping and its firmware", kCurrent},
    {"WDR3", "Bayer block tone mapping and its firmware (earlier version)", kEarlier},
    {"DENOISE3D", "temporal (3-D) denoise"},
    {"DENOISE2D", "2-D block-matching denoise"},
    {"GWDR", "global tone curve chosen by sensor gain"},
    {"DRC", "dynamic-range compression of stitched data"},
    {"BLS", "black-level subtraction"},
    {"AWB_gain", "white-balance gains"},
    {"CCM", "colour-correction matrix"},
    {"DPCC", "defect-pixel correction"},
    {"GAMMA", "output gamma"},
    {"V3AM", "combined 3A statistics stage and its firmware simulation"},
    {"CPROC", "colour processing: contrast, saturation, brightness, hue of the 8-bit YCbCr picture"},
    {"CNR", "chroma noise reduction"},
    {"CNR2", "block-matching chroma noise reduction"},
    {"DEMOSAIC", "demosaic, sharpening and chromatic-aberration correction"},
    {"DEFOG", "defog setting of tone mapping and colour processing"},
    {"Green_Balance", "green equilibration"},
    {"VSM", "video-stabilisation measurement window"},
    {"AE", "auto-exposure control"},
    {"imagewriteConverter", "conversion of the picture before the BMP is written"},
};

const std::vector<ConfigKey> kKeys = {
    // read
    {"read", "outputname", kText, "(empty)", "", "", "names the pictures (`NAME_frame<N>_out0001.bmp`, N counting the frames run from 0 whatever `start_frame` is) and the report (`NAME.rpt`); an empty name gives `_frame0_out0001.bmp` and the hidden `.rpt`, with a warning"},
    {"read", "width", kInt, "0", "refused below 0", "pixels", "frame width of headerless inputs; PGM, VAW and DNG inputs bring their own, but a resize needs it set for every input and, when it scales, to the input's own width (another one is refused, status 10)"},
    {"read", "height", kInt, "0", "refused below 0", "pixels", "frame height of headerless inputs; PGM, VAW and DNG inputs bring their own, but a resize needs it set for every input and, when it scales, to the input's own height (another one is refused, status 10)"},
    {"read", "frames", kInt, "1", "refused below 1", "frames", "number of frames to run"},
    {"read", "start_frame", kInt, "0", "refused below 0, and when start_frame + frames - 1 passes 2147483647", "", "number of the first frame in the names of the inputs, the exposure and white-balance records and the register logs after the first; the pictures, the first register log, the input dumps and the memory-interface and 3A dumps count the frames run from 0, so a sequence run in chunks in one directory replaces them chunk by chunk"},
    {"read", "dump_case_enable", kInt, "0", onOff(), "", "writes the dump case: register log per frame, input dumps, block list and memory-interface dumps (1 also gives the default directory ./case/)"},
    {"read", "case_directory", kText, "(empty; ./case/ when dump_case_enable is 1)", "", "", "directory of the dump case"},
    {"read", "dump_yuv_video", kInt, "0", onOff(), "", "non-zero appends every frame to the YUV video"},
    {"read", "yuv_video_filename", kText, "(empty)", "", "", "name of the YUV video (planar 8-bit 4:2:0)"},
    {"read", "bayer_pattern", kInt, "0", masked(3, "a larger value also sets ISP_ACQ_PROP bits above the pattern field"), "code: 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR", "colour of the top-left 2x2 cell of the mosaic"},
    // HDR0..HDR2
    {"HDR0", "filename", kText, "(empty)", kSeriesTypes, "", "input series name: frame start_frame + k (the k-th frame run, from 0) reads the name with its last four characters replaced by that number (in.raw gives in7.raw)"},
    {"HDR0", "bit", kInt, "0", kHeaderlessDepthRange, "bits", kHeaderlessDepth},
    {"HDR1", "filename", kText, "(empty)", kSeriesTypes, "", "input series of the second exposure; empty: no such exposure"},
    {"HDR1", "bit", kInt, "0", kHeaderlessDepthRange, "bits", kHeaderlessDepth},
    {"HDR2", "filename", kText, "(empty)", kSeriesTypes, "", "input series of the third exposure; empty: no such exposure"},
    {"HDR2", "bit", kInt, "0", kHeaderlessDepthRange, "bits", kHeaderlessDepth},
    // RESIZE
    {"RESIZE", "resize_enable", kInt, "0", onOff(), "", "non-zero scales the picture to width_out x height_out; the scale is set from [read] width and height, so both must be set, also for an input that brings its own size, and, when a size is scaled, match that size (refused otherwise, status 10)"},
    {"RESIZE", "width_out", kInt, "500", described("refused when a size of 1 meets a different one", &kResizeOff), "pixels", "output width (read only with resize_enable)"},
    {"RESIZE", "height_out", kInt, "500", described("refused when a size of 1 meets a different one", &kResizeOff), "pixels", "output height (read only with resize_enable)"},
    // SENSOR
    {"SENSOR", "sensor_type", kInt, "0", asWritten(0, 1, "another value loads the calibration as 1 does, but leaves the colour matrix and the exposure gains to the firmware whatever cc_enable and awb_enable say"), "", "non-zero: a sensor with calibration data; loads calib_xml_file and runs the white-balance, lens-shading, denoise and chromatic-aberration firmware"},
    {"SENSOR", "sensorGain", kNum, "8.0", floatValue("a negative gain is taken as written by the gain-driven choices; beyond 3.40282e+38 the single-precision value is infinite"), kGain, "analog sensor gain (ISO / 100); chooses the 2-D denoise sigma and tone curve; a DNG input replaces it"},
    {"SENSOR", "integration_time", kNum, "0.016", floatValue(), "seconds", "exposure time, for the exposure file and the white-balance firmware; a DNG input replaces it"},
    {"SENSOR", "calib_xml_file", kText, "(empty)", "status 10 when missing with a sensor_type", "", "calibration database (XML), loaded when sensor_type is not 0; a relative name is taken from the working directory, not from the configuration file's folder"},
    {"SENSOR", "cac_enable", kInt, "0", onOff(), kOnOff, "chromatic-aberration firmware (with a sensor_type)"},
    {"SENSOR", "adpf_enable", kInt, "0", onOff(), kOnOff, "denoise pre-filter firmware on frame 0 (with a sensor_type); 0 switches the pre-filter off"},
    {"SENSOR", "lsc_enable", kInt, "0", onOff(), kOnOff, "lens-shading tables from the calibration (with a sensor_type)"},
    {"SENSOR", "awb_enable", kInt, "0", onOff(), kOnOff, "auto white balance (with a sensor_type)"},
    {"SENSOR", "cc_enable", kInt, "0", onOff(), kOnOff, "colour-correction matrix from the calibration (with a sensor_type)"},
    {"SENSOR", "cpd_expand_enable", kInt, "0", bit0("an even value other than 0 still programs the expand curve"), kBit0, "programs the companding expand curve"},
    {"SENSOR", "cpd_compress_enable", kInt, "0", bit0("an even value other than 0 still programs the compress curve"), kBit0, "programs the companding compress curve"},
    // STITCHING
    {"STITCHING", "stitching_enable", kInt, "0", bit0("an even value other than 0 still sets the HDR bits and runs the stitching, with the control bit off"), kBit0, "combines the exposures of HDR0..HDR2 into one frame"},
    {"STITCHING", "stitching_mode", kInt, "0", masked(3), "", "stitching mode field"},
    {"STITCHING", "hdr_sensor_type", kInt, "0", asWritten(0, 6, "the HDR mode word takes it whole, but the stitching has no layout for another mode and combines no exposure"), "", "HDR mode word of the stitching (3..6: sensor types with a long/short ratio)", kCurrent},
    {"STITCHING", "sensor_type", kInt, "0", described("0..6 with stitching_enable, else status 10", &kStitchingOff), "", "HDR mode word of the stitching (this section's own, apart from [SENSOR])", kEarlier},
    {"STITCHING", "ls_extend_bit", kInt, "-1", asWritten(-1, 31, "any negative value lets the exposure ratios derive the extension; above 31 refused (status 10) with stitching_enable"), "bits", "range extension of the long/short combination", kCurrent},
    {"STITCHING", "vs_extend_bit", kInt, "-1", asWritten(-1, 31, "any negative value lets the exposure ratios derive the extension; above 31 refused (status 10) with stitching_enable"), "bits", "range extension of the very-short combination", kCurrent},
    {"STITCHING", "extend_bit", kInt, "0", "clamped to 0..10, with a warning", "bits", "range extension of the stitched data", kEarlier},
    {"STITCHING", "stitching_motion_enable", kInt, "0", onOff(), "", "motion detection between the exposures", kCurrent},
    {"STITCHING", "stitching_motion_thr", kInt, "0", asWritten(0, 65535, "motion is where the 5x5 mean difference of the two greys exceeds value x grey / 16: at 0 wherever they differ, below 0 everywhere; above 65535 as at 65535, no difference reaching it", &kMotionOff), "", "motion threshold (a factor of the grey)", kCurrent},
    {"STITCHING", "stitching_VS_dark_thr", kInt, "0", saturated(0, 4096, "where motion is found, a very-short gamma grey (0..4095) below it keeps the base exposure: at 0 nowhere, at 4096 everywhere", &kMotionOff), "", "dark threshold of the very-short exposure", kCurrent},
    {"STITCHING", "ratioLS", kNum, "0.5", "positive; any other value keeps the default, with a warning; a 12-bit ratio field past 4095 is written 4095, with a warning", "ratio", "exposure ratio long / short"},
    {"STITCHING", "ratioLSVS", kNum, "2.0", "positive; any other value keeps the default, with a warning; a 12-bit ratio field past 4095 is written 4095, with a warning", "ratio", "exposure ratio short / very short (divided by ratioLS when base_frame is 1)"},
    {"STITCHING", "base_frame", kInt, "0", oneIsOn(), "", "1: ratioLSVS is given relative to the long exposure"},
    {"STITCHING", "transLStart", kNum, "0.2", asWritten(0, 1, kStartAboveWhiteCurrent), "fraction of full scale", "start of the long-to-short transition", kCurrent},
    {"STITCHING", "transLStart", kNum, "0.2", asWritten(0, 1, kStartAboveWhiteEarlier), "fraction of full scale", "start of the long-to-short transition", kEarlier},
    {"STITCHING", "transLEnd", kNum, "0.9", asWritten(0, 1, kEndCurrent), "fraction of full scale", "end of the long-to-short transition", kCurrent},
    {"STITCHING", "transLEnd", kNum, "0.9", asWritten(0, 1, kEndEarlier), "fraction of full scale", "end of the long-to-short transition", kEarlier},
    {"STITCHING", "transVSStart", kNum, "0.95", asWritten(0, 1, kStartAboveWhiteCurrent), "fraction of full scale", "start of the short-to-very-short transition", kCurrent},
    {"STITCHING", "transVSStart", kNum, "0.9", asWritten(0, 1, kStartAboveWhiteEarlier), "fraction of full scale", "start of the short-to-very-short transition", kEarlier},
    {"STITCHING", "transVSEnd", kNum, "1.0", asWritten(0, 1, kEndCurrent), "fraction of full scale", "end of the short-to-very-short transition", kCurrent},
    {"STITCHING", "transVSEnd", kNum, "0.95", asWritten(0, 1, kEndEarlier), "fraction of full scale", "end of the short-to-very-short transition", kEarlier},
    {"STITCHING", "transVSStart2", kNum, "0.0", asWritten(0, 0.19, "the stitching takes at most transVSEnd2 - 0.01; below 0 the transition starts below black"), "fraction of full scale", "start of the second very-short transition", kCurrent},
    {"STITCHING", "transVSEnd2", kNum, "0.1", asWritten(0.01, 0.2, "the stitching takes at most 0.2; below 0.01 the transition ends below black"), "fraction of full scale", "end of the second very-short transition", kCurrent},
    {"STITCHING", "hdr_awb_gain_r_0", kNum, "1.0", kExposureGainRange, kGain, "red gain of exposure 0 (unless the white-balance firmware owns it)"},
    {"STITCHING", "hdr_awb_gain_b_0", kNum, "1.0", kExposureGainRange, kGain, "blue gain of exposure 0"},
    {"STITCHING", "hdr_awb_gain_g_0", kNum, "1.0", kExposureGainRange, kGain, "green gain of exposure 0"},
    {"STITCHING", "hdr_awb_gain_r_1", kNum, "1.0", kExposureGainRange, kGain, "red gain of exposure 1"},
    {"STITCHING", "hdr_awb_gain_b_1", kNum, "1.0", kExposureGainRange, kGain, "blue gain of exposure 1"},
    {"STITCHING", "hdr_awb_gain_g_1", kNum, "1.0", kExposureGainRange, kGain, "green gain of exposure 1"},
    {"STITCHING", "hdr_awb_gain_r_2", kNum, "1.0", kExposureGainRange, kGain, "red gain of exposure 2"},
    {"STITCHING", "hdr_awb_gain_b_2", kNum, "1.0", kExposureGainRange, kGain, "blue gain of exposure 2"},
    {"STITCHING", "hdr_awb_gain_g_2", kNum, "1.0", kExposureGainRange, kGain, "green gain of exposure 2"},
    // EDGE_ENHANCEMENT
    {"EDGE_ENHANCEMENT", "edge_enhan_enable", kInt, "0", onOff(), kOnOff, "edge enhancement on"},
    {"EDGE_ENHANCEMENT", "edge_enhan_strength", kInt, "128", saturated(0, 128, "the blend of enhanced and original picture: 128 is all enhanced; the 8-bit field of the register log keeps value & 255"), "", "strength"},
    {"EDGE_ENHANCEMENT", "edge_enhan_uv_gain", kInt, "512", asWritten(0, 65535, kLogField16), "", "chroma gain"},
    {"EDGE_ENHANCEMENT", "edge_enhan_y_gain", kInt, "10000", asWritten(0, 65535, kLogField16, &kFirmwareLumaGains), "", "luma gain"},
    {"EDGE_ENHANCEMENT", "edge_enhan_more_detail", kInt, "1800", asWritten(0, 65535, kLogField16), "", "detail level"},
    {"EDGE_ENHANCEMENT", "EE_y_up_gain_fw", kInt, "10000", asWritten(0, 65535, "0 or less: edge_enhan_y_gain is used instead; the picture uses the whole value, the 16-bit field of the register log keeps value & 65535"), "", "gain of brightening edges"},
    {"EDGE_ENHANCEMENT", "EE_y_down_gain_fw", kInt, "10000", asWritten(0, 65535, "0 or less: edge_enhan_y_gain is used instead; the picture uses the whole value, the 16-bit field of the register log keeps value & 65535"), "", "gain of darkening edges"},
    {"EDGE_ENHANCEMENT", "EE_contrast", kNum, "1.0", asWritten(0.0001, kFloatMax, "the exponent of the luma curve; 0.0001 itself and any smaller or negative value give a flat curve (every luma mid-grey); beyond 3.40282e+38 the single-precision value is infinite"), kGain, "contrast curve", kCurrent},
    {"EDGE_ENHANCEMENT", "EE_saturation", kNum, "1.0", asWritten(0, 2097151, "a negative factor turns the chroma over; a larger one saturates the curve's 32-bit points from 2097152 on"), kGain, "saturation curve", kCurrent},
    {"EDGE_ENHANCEMENT", "EE_saturation_dark", kNum, "0.0", asWritten(0, 1, "the saturation falls towards both ends of the luma by value x the distance from mid-grey (1 reaching 0 at the ends): above 1 it is 0, grey, before the ends; a negative value raises it there"), "", "saturation of dark and bright areas", kCurrent},
    // WDR4
    {"WDR4", "WDR4_enable", kInt, "1", onOff("the control register takes the value whole"), kOnOff, "Bayer block tone mapping on (the default)", kCurrent},
    {"WDR4", "WDR4_global_strength", kInt, "64", asWritten(0, 128, "the global curve's gain is blended in by value / 128 (0 none, 128 all), beyond 0..128 extrapolated, the 32-bit product wrapping for large values; the firmware's 8-bit field in the register log keeps min(its own value, value) & 255", &kDefogOn), "", "global strength of the tone mapping and limit of its firmware", kCurrent},
    {"WDR4", "WDR4_use_driver", kInt, "0", onOff(), "", "non-zero: the firmware programs the tone mapping every frame; 0: the stage programs itself", kCurrent},
    {"WDR4", "WDR4_high_strength", kInt, "60", asWritten(0, 128, "the blend of the gained sample (0) and the unchanged one (128); beyond 0..128 it extrapolates, a negative result taken as the largest sample"), "", "strength in bright areas", kCurrent},
    {"WDR4", "WDR4_low_strength", kInt, "4 (90 with stitching)", asWritten(0, 256, "without stitching it caps the gain at min(256, value) / 128, so above 256 as 256 and below 0 a negative cap; with stitching it mixes the linear grey into the pre-gamma one by (value + exposure ratio) / 256, a sum above 256 taken as 240 (as 256 when the ratio alone reaches 256), a negative one extrapolating"), "", "strength in dark areas; without stitching it steers the linear curve", kCurrent},
    {"WDR4", "WDR4_strength", kInt, "128", asWritten(0, 128, "the blend of the tone-mapped (128) and the linear path (0); beyond 0..128 it extrapolates, a negative result taken as the largest sample", &kStitchingOff), "", "overall strength (read only with stitching; 128 without)", kCurrent},
    {"WDR4", "WDR4_contrast", kInt, "128", asWritten(-1024, 1024, "added to the gamma curve's share of each block curve, whose sum above 1024 (the equalised histogram alone) is taken as 1024: from 1024 up every block takes the equalised histogram; a sum below 0 extrapolates past the gamma curve"), "", "contrast", kCurrent},
    {"WDR4", "WDR4_flat_strength", kInt, "1", asWritten(0, 2099194, "a flat block's histogram bin keeps value parts of itself against 4 of each neighbour; a negative value takes it from the neighbours (-8 leaves the bin unsmoothed), and above 2099194 the 32-bit sum can wrap"), "", "strength in flat areas", kCurrent},
    {"WDR4", "WDR4_flat_thr", kInt, "1", saturated(-1, 20, "a block whose cumulative histogram rises over more of its 20 bins than this is smoothed, any other is flat: at 20 every block is flat, at -1 none"), "", "threshold of flat areas", kCurrent},
    // WDR3
    {"WDR3", "WDR3_enable", kInt, "1", onOff("the control register takes the value whole"), kOnOff, "Bayer block tone mapping on (the default)", kEarlier},
    {"WDR3", "WDR3_strength_fw", kInt, "84", asWritten(0, 255, kWdr3LimitNote), "", "strength limit of the tone mapping's frame update", kEarlier},
    {"WDR3", "WDR3_max_gain_fw", kInt, "32", asWritten(0, 255, kWdr3LimitNote), "", "largest gain of the tone mapping's frame update", kEarlier},
    {"WDR3", "WDR3_global_strength_fw", kInt, "64", asWritten(0, 128, "the stage blends the global curve's gain in by value / 128 (0 none, 128 all), beyond 0..128 extrapolated, and defog makes it 0; with WDR3_use_driver the firmware writes min(128 - the frame's contrast, value) & 255 into the 8-bit field the stage reads"), "", "global strength of the tone mapping", kEarlier},
    {"WDR3", "WDR3_use_driver", kInt, "0", onOff(), "", "non-zero: the firmware programs the tone mapping; 0: the stage programs itself every frame", kEarlier},
    // DENOISE3D
    {"DENOISE3D", "Denoise3D_enable", kInt, "0", onOff(), kOnOff, "temporal denoise on (the stage always runs; off, its strengths are 0)"},
    {"DENOISE3D", "strength", kInt, "100", asWritten(0, 255, "the blend uses the whole value; the 8-bit field of the register words keeps value & 255", &kDenoise3dOff), "", "strength (read only when enabled)"},
    {"DENOISE3D", "thr_edge_inv_factor", kInt, "0", asWritten(0, kFloatExact, "a factor of the single-precision gain term: a negative one inverts the threshold, a larger one rounds", &kDenoise3dOff), "", "edge threshold factor (read only when enabled)"},
    {"DENOISE3D", "thr_motion_inv_factor", kInt, "64", asWritten(0, kFloatExact, "a factor of the single-precision gain term: a negative one inverts the threshold, a larger one rounds", &kDenoise3dOff), "", "motion threshold factor (read only when enabled)"},
    {"DENOISE3D", "DENOISE3D_thr_delta_t_factor", kInt, "16", asWritten(0, kFloatExact, "a factor of the single-precision gain term: a negative one inverts the threshold, a larger one rounds", &kDenoise3dOff), "", "temporal difference factor (read only when enabled)"},
    // DENOISE2D
    {"DENOISE2D", "DENOISE2D_enable", kInt, "0", onOff(), kOnOff, "2-D denoise on"},
    {"DENOISE2D", "sigma", kNum, "0.0", asWritten(0, kDoubleMax, "0, or less than 0.00001 either side, derives it from sensorGain; a negative one acts as its size, save that below -2.75 its weight registers are computed rather than the fixed table"), "", "noise sigma; 0 derives it from sensorGain"},
    {"DENOISE2D", "pregamma_strength", kInt, "127 (0 with Bayer tone mapping on)", described(kDenoiseStrengthRange, &kDenoise2dPrintsIt), "", "strength before gamma, written to its register field", kCurrent},
    {"DENOISE2D", "pregamma_strength", kInt, "127 (0 with Bayer tone mapping on)", described("0..127; above 127 used as 127, with a warning; below 0 refused (status 10); only 0 and not 0 differ: 1..127 apply the pregamma curves alike", &kDenoise2dOff), "", "pregamma curves before the filter (0 off)", kEarlier},
    {"DENOISE2D", "strength", kInt, "80", described(kDenoise2dStrengthRange, &kDenoise2dOff), "", "share of the filtered picture, in 128ths"},
    // GWDR, DRC
    {"GWDR", "GWDR_enable", kInt, "0", onOff(), kOnOff, "chooses a global tone curve by sensorGain every frame"},
    {"DRC", "drc_enable", kInt, "0", oneIsOn(), kOnOff, "compression of stitched data"},
    {"DRC", "drc_bri", kInt, "0", asWritten(0, 2147483647, "the weight of the longest exposure in the fusion, the next taking (value + 1) / 2 and the shorter ones 1: 0 leaves the two longer ones out, a negative value weighs them negatively"), "", "brightness"},
    {"DRC", "drc_2dol_extend_bit", kInt, "0", saturated(0, 8, "the extension is added to the shift and the sum capped at 8"), "bits", "range extension of two-exposure data"},
    // BLS
    {"BLS", "bls_a", kInt, "0", "clamped to -1048576..1048575, with a warning (not with stitching on: stitched data has no black level)", kInputUnit, "black level of the top-left sample of each 2x2 cell (a 12-bit level of 128 is 32768)"},
    {"BLS", "bls_b", kInt, "0", "clamped to -1048576..1048575, with a warning (not with stitching on: stitched data has no black level)", kInputUnit, "black level of the top-right sample"},
    {"BLS", "bls_c", kInt, "0", "clamped to -1048576..1048575, with a warning (not with stitching on: stitched data has no black level)", kInputUnit, "black level of the bottom-left sample"},
    {"BLS", "bls_d", kInt, "0", "clamped to -1048576..1048575, with a warning (not with stitching on: stitched data has no black level)", kInputUnit, "black level of the bottom-right sample"},
    // AWB_gain
    {"AWB_gain", "awb_gain_g", kNum, "1.0", "clamped to 0..3.996, with a warning", kGain, "green gain (both greens unless set apart)"},
    {"AWB_gain", "awb_gain_gb", kNum, "awb_gain_g", "clamped to 0..3.996, with a warning", kGain, "gain of the green beside blue"},
    {"AWB_gain", "awb_gain_gr", kNum, "awb_gain_g", "clamped to 0..3.996, with a warning", kGain, "gain of the green beside red"},
    {"AWB_gain", "awb_gain_r", kNum, "1.0", "clamped to 0..3.996, with a warning", kGain, "red gain"},
    {"AWB_gain", "awb_gain_b", kNum, "1.0", "clamped to 0..3.996, with a warning", kGain, "blue gain"},
    // CCM
    {"CCM", "cc_coeff0", kNum, "1.0", "clamped to -8..7.992, with a warning", "x (1.0 = unity)", "matrix row 1: red from red"},
    {"CCM", "cc_coeff1", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 1: red from green"},
    {"CCM", "cc_coeff2", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 1: red from blue"},
    {"CCM", "cc_coeff3", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 2: green from red"},
    {"CCM", "cc_coeff4", kNum, "1.0", "clamped to -8..7.992, with a warning", "x", "row 2: green from green"},
    {"CCM", "cc_coeff5", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 2: green from blue"},
    {"CCM", "cc_coeff6", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 3: blue from red"},
    {"CCM", "cc_coeff7", kNum, "0.0", "clamped to -8..7.992, with a warning", "x", "row 3: blue from green"},
    {"CCM", "cc_coeff8", kNum, "1.0", "clamped to -8..7.992, with a warning", "x", "row 3: blue from blue"},
    {"CCM", "cc_offset_r", kNum, "0.0", "truncated; clamped to -2048..2047, with a warning; refused (status 10) beyond -2147483648..2147483647", "12-bit levels", "red offset"},
    {"CCM", "cc_offset_g", kNum, "0.0", "truncated; clamped to -2048..2047, with a warning; refused (status 10) beyond -2147483648..2147483647", "12-bit levels", "green offset"},
    {"CCM", "cc_offset_b", kNum, "0.0", "truncated; clamped to -2048..2047, with a warning; refused (status 10) beyond -2147483648..2147483647", "12-bit levels", "blue offset"},
    // DPCC
    {"DPCC", "dpcc_enable", kInt, "1", oneIsOn(), "1 on, other values off", "defect-pixel correction (on by default)"},
    {"DPCC", "dp_data_fileName", kText, "(empty)", "", "", "file name the defect-pixel stage keeps for its table (read by the stage)", kBoth, kStage},
    // GAMMA
    {"GAMMA", "gamma_value", kNum, "1.0", "a finite number above 0; refused (status 10) otherwise", "exponent", "output gamma: each of the 17 curve points is (x / 4096) to the power 1 / gamma_value; 1.0 is linear (no curve), 2.2 for a display"},
    // V3AM
    {"V3AM", "V3AM_enable", kInt, "0", onOff(), kOnOff, "statistics and firmware simulation of the 3A stage: the simulation multiplies the picture by the white-balance gains it finds from its own table of lights (V3AM_awb_*), not from the chart or a calibration, so a neutral chart turns magenta"},
    {"V3AM", "V3AM_ae_time", kNum, "0.02", asWritten(0, kFloatMax, kFloatNote, &kV3amPrintsIt), "seconds", "starting exposure time"},
    {"V3AM", "V3AM_ae_again", kNum, "1.0", asWritten(0, kFloatMax, kFloatNote, &kV3amPrintsIt), kGain, "starting analog gain"},
    {"V3AM", "V3AM_ae_dgain", kNum, "1.0", asWritten(0, kFloatMax, kFloatNote, &kV3amPrintsIt), kGain, "starting digital gain"},
    {"V3AM", "V3AM_ae_target", kNum, "50.0", floatValue("the picture is multiplied by target / mean when the two differ by more than 15 and the quotient exceeds 1, so a target below the mean + 15, a negative one too, leaves it; beyond 3.40282e+38 the single-precision value is infinite"), "mean level", "exposure target: the simulation prints the gain that reaches it (\"AE gain applied\") and multiplies the picture by it only when it is above 1, so a target below the picture's mean changes only the printed gain"},
    {"V3AM", "V3AM_awb_d50", kNum, "1.0", floatValue(kLightWeightNote), "weight", "weight of illumination D50"},
    {"V3AM", "V3AM_awb_d65", kNum, "1.0", floatValue(kLightWeightNote), "weight", "weight of illumination D65"},
    {"V3AM", "V3AM_awb_tl84", kNum, "1.0", floatValue(kLightWeightNote), "weight", "weight of illumination TL84"},
    {"V3AM", "V3AM_awb_cwf", kNum, "1.0", floatValue(kLightWeightNote), "weight", "weight of illumination CWF"},
    {"V3AM", "V3AM_awb_a", kNum, "1.0", floatValue(kLightWeightNote), "weight", "weight of illumination A"},
    {"V3AM", "V3AM_awb_h", kNum, "0.2", floatValue(kLightWeightNote), "weight", "weight of illumination H"},
    // CPROC
    {"CPROC", "cproc_enable", kInt, "0", bit0("the bits above bit 0 are ORed into ISP_CPROC_CTRL"), "0 off, 1 on", "colour processing on"},
    {"CPROC", "contrast", kNum, "1.0", "clamped to 0..1.992, with a warning", kGain, "luma gain about 0, not about mid-grey: Y' = Y x contrast + bright (0.5 halves the mean, 1.5 brightens by half)"},
    {"CPROC", "saturation", kNum, "1.0", "clamped to 0..1.992, with a warning", kGain, "chroma gain about neutral: Cb - 128 and Cr - 128 are multiplied by it (0 gives grey)"},
    {"CPROC", "bright", kNum, "0.0", "truncated; clamped to -128..127, with a warning", "8-bit levels", "offset added to luma after the contrast gain"},
    {"CPROC", "hue", kNum, "0.0", "-90..87; clamped, with a warning", "degrees (the 8-bit code is about 1.46 a degree above 0, 1.42 below)", "turns the chroma pair (Cb - 128, Cr - 128) by this angle, a positive one from Cr toward Cb; luma stays"},
    // CNR, CNR2
    {"CNR", "cnr_threshold", kNum, "0.2", "0..0.999969; a larger or a negative value is used as 0.999969 (the largest 15-bit code), with a warning", "fraction of full scale", "chroma noise threshold"},
    {"CNR2", "cnr2_enable", kInt, "0", onOff(), kOnOff, "block-matching chroma noise reduction on"},
    {"CNR2", "cnr2_strength", kInt, "128", saturated(0, 120, "the blend keeps at least 8/128 of the original"), "", "strength"},
    {"CNR2", "cnr2_max_noise_level", kInt, "10000", asWritten(1, kFloatExact, "0 or less gives every match the weight 0; above 16777216 the single-precision level rounds"), "", "largest noise level"},
    // DEMOSAIC, both programs
    {"DEMOSAIC", "isp_demosaic_enable", kInt, "1", onOff(), "0 bypass, other values on", "demosaic on (bypassed with 0)"},
    {"DEMOSAIC", "demosaic_thr", kInt, "4", masked(255), "", "direction threshold"},
    {"DEMOSAIC", "cac_enable", kInt, "0", onOff(), kOnOff, "chromatic-aberration correction of the filter block (this section's own, apart from [SENSOR])"},
    {"DEMOSAIC", "a_red", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "red shift polynomial, term a (read with cac_enable)"},
    {"DEMOSAIC", "b_red", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "red shift polynomial, term b"},
    {"DEMOSAIC", "c_red", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "red shift polynomial, term c"},
    {"DEMOSAIC", "a_blue", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "blue shift polynomial, term a"},
    {"DEMOSAIC", "b_blue", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "blue shift polynomial, term b"},
    {"DEMOSAIC", "c_blue", kNum, "0.0", described(kAberrationRange, &kFilterCacOff), "", "blue shift polynomial, term c"},
    // DEMOSAIC, current program
    {"DEMOSAIC", "dmsc_sharpen_enable", kInt, "1", bit0(), kBit0, "sharpening", kCurrent},
    {"DEMOSAIC", "dmsc_denoise_strength", kInt, "0", masked(63), "", "denoise strength", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_enable", kInt, "1", bit0(), kBit0, "moire removal", kCurrent},
    {"DEMOSAIC", "dmsc_depurle_enable", kInt, "1", bit0(), kBit0, "purple-fringe removal (the key is spelled so)", kCurrent},
    {"DEMOSAIC", "dmsc_skin_enable", kInt, "0", bit0(), kBit0, "skin protection", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_enable", kInt, "0", bit0(), kBit0, "line sharpening", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_size", kInt, "8", masked(31), "", "sharpening size", kCurrent},
    {"DEMOSAIC", "dmsc_dir_thr_min", kInt, "0", masked(4095), "", "direction threshold, low", kCurrent},
    {"DEMOSAIC", "dmsc_dir_thr_max", kInt, "0", masked(4095), "", "direction threshold, high", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_strength", kInt, "0", asWritten(-2, 10, "the 8-bit weight field takes (200 - 20 x value) & 255 (0 switches the weight off), and wraps beyond -2..10"), "", "moire strength; 0 switches the moire weight off", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_trans", kInt, "2", asWritten(-2, 13, "the 4-bit transition field takes (value + 2) & 15, and wraps beyond -2..13", &kDemoireOff), "", "moire transition", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_r1", kInt, "0", masked(511), "", "moire r1", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_r2", kInt, "256", masked(511), "", "moire r2", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_pattern", kInt, "40", masked(511, "the default of demoire_edge_t1, whose 9-bit field keeps value & 511"), "", "moire pattern threshold; the default of the edge thresholds", kCurrent},
    {"DEMOSAIC", "demoire_edge_t1", kInt, "dmsc_demoire_pattern", masked(511), "", "moire edge threshold 1", kCurrent},
    {"DEMOSAIC", "demoire_edge_t2", kInt, "dmsc_demoire_pattern + 16", stepAbove("demoire_edge_t1"), "", "moire edge threshold 2: the end of the ramp from demoire_edge_t1", kCurrent},
    {"DEMOSAIC", "demoire_edge_r1", kInt, "250", masked(511), "", "moire edge r1", kCurrent},
    {"DEMOSAIC", "demoire_edge_r2", kInt, "0", masked(511), "", "moire edge r2", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_sat_shrink", kInt, "8", masked(63), "", "moire saturation shrink", kCurrent},
    {"DEMOSAIC", "dmsc_demoire_area_thr", kInt, "15", masked(63), "", "moire area threshold", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_factor_white", kInt, "50", masked(511), "", "sharpening of bright edges", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_factor_black", kInt, "50", masked(511), "", "sharpening of dark edges", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_clip_white", kInt, "1000", masked(2047), "", "clip of bright edges", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_clip_black", kInt, "1000", masked(2047), "", "clip of dark edges", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_t1", kInt, "18", masked(2047), "", "sharpening threshold 1", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_t2", kInt, "26", stepAbove("dmsc_sharpen_t1"), "", "sharpening threshold 2: the end of the ramp from dmsc_sharpen_t1", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_t3", kInt, "26", masked(2047), "", "sharpening threshold 3", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_t4", kInt, "34", stepAbove("dmsc_sharpen_t3"), "", "sharpening threshold 4: the end of the ramp from dmsc_sharpen_t3", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_r1", kInt, "0", masked(511), "", "sharpening r1", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_r2", kInt, "128", masked(511), "", "sharpening r2", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_r3", kInt, "256", masked(511), "", "sharpening r3", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_strength", kInt, "8", masked(4095), "", "line sharpening strength", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_thr", kInt, "24", masked(1023), "", "line sharpening threshold", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_thr_shift1", kInt, "3", masked(15), "", "line threshold shift", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_r1", kInt, "0", masked(511), "", "line sharpening r1", kCurrent},
    {"DEMOSAIC", "dmsc_sharpen_line_r2", kInt, "256", masked(511), "", "line sharpening r2", kCurrent},
    {"DEMOSAIC", "dmsc_depurple_strength", kInt, "0", asWritten(-9, 11, "the 8-bit level field takes (-116 - 12 x value) & 255: 140 at 0, 12 less a step; it wraps beyond -9..11"), "", "purple-fringe strength", kCurrent},
    {"DEMOSAIC", "dmsc_depurple_sat_shrink", kInt, "8", masked(15), "", "purple-fringe saturation shrink", kCurrent},
    {"DEMOSAIC", "dmsc_depurple_cbcr_mode", kInt, "3", masked(3), "", "purple-fringe chroma mode", kCurrent},
    {"DEMOSAIC", "dmsc_skin_cb_thr_min", kInt, "0", asWritten(-2047, 2048, "the 12-bit field takes (value + 2047) & 4095, and wraps beyond -2047..2048"), "", "skin Cb threshold, low", kCurrent},
    {"DEMOSAIC", "dmsc_skin_cb_thr_max", kInt, "0", asWritten(-2047, 2048, "the 12-bit field takes (value + 2047) & 4095, and wraps beyond -2047..2048"), "", "skin Cb threshold, high", kCurrent},
    {"DEMOSAIC", "dmsc_skin_cr_thr_min", kInt, "0", asWritten(-2047, 2048, "the 12-bit field takes (value + 2047) & 4095, and wraps beyond -2047..2048"), "", "skin Cr threshold, low", kCurrent},
    {"DEMOSAIC", "dmsc_skin_cr_thr_max", kInt, "0", asWritten(-2047, 2048, "the 12-bit field takes (value + 2047) & 4095, and wraps beyond -2047..2048"), "", "skin Cr threshold, high", kCurrent},
    {"DEMOSAIC", "dmsc_skin_y_thr_min", kInt, "0", masked(4095), "", "skin luma threshold, low", kCurrent},
    {"DEMOSAIC", "dmsc_skin_y_thr_max", kInt, "4095", masked(4095), "", "skin luma threshold, high", kCurrent},
    // DEMOSAIC, earlier program
    {"DEMOSAIC", "white_edge_factor", kInt, "16", asWritten(0, 2147483647, "x16 (16 = 1.0): the filter multiplies bright edges by it; a negative factor turns them over"), "", "bright edge factor", kEarlier},
    {"DEMOSAIC", "black_edge_factor", kInt, "16", asWritten(0, 2147483647, "x16 (16 = 1.0): the filter multiplies dark edges by it; a negative factor turns them over"), "", "dark edge factor", kEarlier},
    {"DEMOSAIC", "filt_denoise_level", kInt, "2", "0..10; other values take the default, with a warning", "level", "filter denoise level; chooses the thresholds below", kEarlier},
    {"DEMOSAIC", "filt_sharpen_level", kInt, "3", "0..10; other values take the default, with a warning", "level", "filter sharpen level; chooses the factors below", kEarlier},
    {"DEMOSAIC", "isp_filt_thresh_sh0", kInt, "from filt_denoise_level", masked(1023, "19 at filt_sharpen_level 8 and 9, with a warning when set otherwise"), "", "sharpness threshold 0", kEarlier},
    {"DEMOSAIC", "isp_filt_thresh_sh1", kInt, "from filt_denoise_level", masked(1023, "at most 138 at filt_sharpen_level 8 and 9, with a warning when set above"), "", "sharpness threshold 1", kEarlier},
    {"DEMOSAIC", "isp_filt_thresh_bl0", kInt, "from filt_denoise_level", masked(1023), "", "blur threshold 0", kEarlier},
    {"DEMOSAIC", "isp_filt_thresh_bl1", kInt, "from filt_denoise_level", masked(1023), "", "blur threshold 1", kEarlier},
    {"DEMOSAIC", "stage1_select", kInt, "from filt_denoise_level", masked(15), "", "first-stage filter selection", kEarlier},
    {"DEMOSAIC", "chr_v_mode", kInt, "from filt_denoise_level", masked(3), "", "vertical chroma filter mode", kEarlier},
    {"DEMOSAIC", "chr_h_mode", kInt, "from filt_denoise_level", masked(3), "", "horizontal chroma filter mode", kEarlier},
    {"DEMOSAIC", "isp_filt_fac_sh0", kInt, "from filt_sharpen_level", masked(63), "", "sharpening factor sh0", kEarlier},
    {"DEMOSAIC", "isp_filt_fac_sh1", kInt, "from filt_sharpen_level", masked(63), "", "sharpening factor sh1", kEarlier},
    {"DEMOSAIC", "isp_filt_fac_mid", kInt, "from filt_sharpen_level", masked(63), "", "sharpening factor mid", kEarlier},
    {"DEMOSAIC", "isp_filt_fac_bl0", kInt, "from filt_sharpen_level", masked(63, "softened at filt_denoise_level 8..10 with filt_sharpen_level 5 or more, with a warning when set"), "", "sharpening factor bl0", kEarlier},
    {"DEMOSAIC", "isp_filt_fac_bl1", kInt, "from filt_sharpen_level", masked(63, "softened at filt_denoise_level 8..10 with filt_sharpen_level 5 or more, with a warning when set"), "", "sharpening factor bl1", kEarlier},
    {"DEMOSAIC", "filt_enable", kInt, "1", "0..1, clamped with a warning", "", "filter on", kEarlier},
    {"DEMOSAIC", "lum_wgt_min", kInt, "64", masked(255), "", "luminance weight minimum", kEarlier},
    {"DEMOSAIC", "lum_wgt_gain", kInt, "3", masked(7), "", "luminance weight gain", kEarlier},
    {"DEMOSAIC", "lum_wgt_k", kInt, "32", masked(255), "", "luminance weight knee", kEarlier},
    {"DEMOSAIC", "false_color_remove_en", kInt, "0", "0..1, clamped with a warning", "", "false-colour removal", kEarlier},
    {"DEMOSAIC", "false_color_detect_thresh", kInt, "5", described("0..63, clamped with a warning", &kFalseColourOff), "", "false-colour detection threshold (read when enabled)", kEarlier},
    {"DEMOSAIC", "false_color_proc_thresh", kInt, "5", described("0..63, clamped with a warning", &kFalseColourOff), "", "false-colour processing threshold (read when enabled)", kEarlier},
    {"DEMOSAIC", "false_color_removal_level", kInt, "8", described("0..127, clamped with a warning", &kFalseColourOff), "", "false-colour removal level (read when enabled)", kEarlier},
    // DEFOG, Green_Balance, VSM, AE
    {"DEFOG", "DEFOG_enable", kInt, "0", onOff(), kOnOff, "defog: limits the tone mapping by gain and raises contrast and brightness"},
    {"Green_Balance", "green_balance_enable", kInt, "0", oneIsOn(), kOnOff, "green equilibration on"},
    {"Green_Balance", "green_balance_thr", kNum, "0.5", asWritten(0, kFloatMax, "0 or less equilibrates no green; beyond 3.40282e+38 the single-precision value is infinite"), "", "green equilibration threshold"},
    {"VSM", "vsm_meas_en", kInt, "0", bit0("the mode register takes value | value << 1: bit 1, the interrupt, follows bit 0 and higher bits are kept"), kBit0, "measurement (and its interrupt) on"},
    {"VSM", "vsm_h_offs", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "pixels", "window left edge"},
    {"VSM", "vsm_v_offs", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "pixels", "window top edge"},
    {"VSM", "vsm_h_size", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "pixels", "window width"},
    {"VSM", "vsm_v_size", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "pixels", "window height"},
    {"VSM", "vsm_h_segments", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "", "horizontal segments"},
    {"VSM", "vsm_v_segments", kInt, "0", masked(kWord, "the register takes the whole 32-bit word"), "", "vertical segments"},
    {"AE", "hist_mode", kInt, "1", onOff(), "", "histogram mode of the exposure control"},
    {"AE", "set_point", kInt, "80", asWritten(0, 255, "the mean level of the 8-bit luma the control aims at: beyond 0..255 no mean reaches it"), "mean level", "exposure set point"},
    {"AE", "ae_enable", kInt, "0", oneIsOn(), "", "auto exposure: adjusts the digital gain before frames 2, 4, 6 ..."},
    // The picture writer's conversion
    {"imagewriteConverter", "format", kText, "RGB", "RGB or P_COLOR_RGB (any case), the BMP picture being 8-bit RGB; other names (gray, 444, p420, i420, p422, i422, rgbx ...) refused (status 10)", "", "colour format of the converted picture (read by the picture writer)", kBoth, kStage},
    {"imagewriteConverter", "interlaced", kSwitch, "0", "0, false, no, off, n, the BMP picture being progressive; 1, true, yes, on, y and other values refused (status 10)", "", "interlaced picture", kBoth, kStage},
    {"imagewriteConverter", "bits", kInt, "8", kPictureDepthRange, "bits", "luma and chroma depth", kBoth, kStage},
    {"imagewriteConverter", "lumaBits", kInt, "8", kPictureDepthRange, "bits", "luma depth", kBoth, kStage},
    {"imagewriteConverter", "chromaBits", kInt, "8", kPictureDepthRange, "bits", "chroma depth", kBoth, kStage},
};

const std::vector<ConfigKey> kLoggingKeys = {
    {"", "logFile", kText, "(none)", "", "", "file the logger writes its lines to", kBoth, kStage},
    {"", "logLevel", kText, "MESSAGE", "FATAL, ERROR, WARNING, CONFIG, OUTPUT, MESSAGE, INFO, DEBUG, DEBUG2 (first letter counts), DEFAULT or empty (keep the level); others refused (status 10)", "", "lines up to this level are printed", kBoth, kStage},
    {"", "logEnableStdout", kSwitch, "1", kSwitchRange, "", "lines also go to standard output", kBoth, kStage},
    {"", "xtraDmplogFile", kText, "(none)", "", "", "[main] only: second file that receives every line", kBoth, kStage},
    {"", "fatalityLevel", kText, "FATAL", "as logLevel", "", "[main] only: a line at this level or below stops the frame (status 6)", kBoth, kStage},
};

// The loggers that read their section, besides the stages: the run's defaults, the data
// reader, the picture writer and its conversion, and the main resizer's own logger.
const std::vector<std::string> kFixedLoggerNames = {
    "main", "dataReader", "imagewrite", "imagewriteConverter", "IspResize",
};

const std::vector<std::string> kPerImageBlocks = {"LSC", "AwbGain", "DPCC", "DPF"};

}  // namespace

const char* configProgramName(ConfigPrograms programs) {
    switch (programs) {
        case ConfigPrograms::CurrentOnly: return "pipeline_sim";
        case ConfigPrograms::EarlierOnly: return "pipeline_sim_v1";
        case ConfigPrograms::Both: break;
    }
    return "";
}

bool configProgramReads(ConfigPrograms running, ConfigPrograms programs) {
    return programs == ConfigPrograms::Both || programs == running;
}

const std::vector<ConfigSection>& configSections() { return kSections; }
const std::vector<ConfigKey>& configKeys() { return kKeys; }
const std::vector<ConfigKey>& loggingKeys() { return kLoggingKeys; }
const std::vector<std::string>& perImageSectionBlocks() { return kPerImageBlocks; }

std::vector<std::string> loggerSectionNames() {
    std::vector<std::string> names = kFixedLoggerNames;
    for (const StageRow& row : bayerChainRows()) names.emplace_back(row.name);
    for (const StageRow& row : mainPathRows()) names.emplace_back(row.name);
    return names;
}
