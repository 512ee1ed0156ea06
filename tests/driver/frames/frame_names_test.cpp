// Series and per-frame file names, file types by extension, the size an input-dump name
// carries, and the exposure file's text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/frame_files.h"
#include "driver/input_series.h"

namespace {

// The series name drops its last four characters, then adds the number and the full extension. For
// in.bayer that leaves in.b, giving in.b7.bayer. The other two names again drop four characters,
// now from the numbered name, which leaves in.b7.b.
TEST(InputSeries, NamesFrameNOfASeries) {
    struct Case {
        const char* configured;
        int frame;  // start_frame + frame index
        const char* frameName;
        const char* exposureFile;
        const char* awbCcFile;
    };
    const Case cases[] = {
        {"in.raw", 7, "in7.raw", "in7_frame7_exposure_infor.txt", "in7_frame7_awb_cc.txt"},
        {"in.raw", 0, "in0.raw", "in0_frame0_exposure_infor.txt", "in0_frame0_awb_cc.txt"},
        {"data/seq_.pgm", 12, "data/seq_12.pgm", "data/seq_12_frame12_exposure_infor.txt",
         "data/seq_12_frame12_awb_cc.txt"},
        // start_frame 5, frame index 1: the names carry 6.
        {"shot.dng", 5 + 1, "shot6.dng", "shot6_frame6_exposure_infor.txt", "shot6_frame6_awb_cc.txt"},
        {"a.vaw", 10, "a10.vaw", "a10_frame10_exposure_infor.txt", "a10_frame10_awb_cc.txt"},
        // quirk: four characters are dropped whatever the extension's length.
        {"in.bayer", 7, "in.b7.bayer", "in.b7.b_frame7_exposure_infor.txt", "in.b7.b_frame7_awb_cc.txt"},
        {".raw", 3, "3.raw", "3_frame3_exposure_infor.txt", "3_frame3_awb_cc.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        // The later names are built from this result, not from the configured name, so the frame
        // number appears in them twice: in7_frame7.
        const std::string frameName = seriesFileName(c.configured, c.frame);
        EXPECT_EQ(frameName, c.frameName);
        EXPECT_EQ(exposureFileName(frameName, c.frame), c.exposureFile);
        EXPECT_EQ(awbCcFileName(frameName, c.frame), c.awbCcFile);
    }
}

// The extension starts at the last dot, so in.raw.gz counts as .gz and the dot in a directory name
// does no harm to dir.d/in.raw. The match is exact and case sensitive, and a name without a dot
// gives an empty extension of unknown type.
TEST(InputSeries, ClassifiesExtensionsExactly) {
    struct Case {
        const char* name;
        const char* extension;
        InputFileType type;
    };
    const Case cases[] = {
        {"in.raw", ".raw", InputFileType::Headerless},
        {"in.bayer", ".bayer", InputFileType::Headerless},
        {"in.pgm", ".pgm", InputFileType::Pgm},
        {"in.vaw", ".vaw", InputFileType::Vaw},
        {"in.dng", ".dng", InputFileType::Dng},
        {"env_isp0_sensor0_hdr0_780x438_frame0.txt", ".txt", InputFileType::Text},
        {"in.PGM", ".PGM", InputFileType::Unknown},  // case counts
        {"in.jpg", ".jpg", InputFileType::Unknown},
        {"in", "", InputFileType::Unknown},
        {"dir.d/in.raw", ".raw", InputFileType::Headerless},
        {"in.raw.gz", ".gz", InputFileType::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inputExtension(c.name), c.extension);
        EXPECT_EQ(inputFileTypeOf(inputExtension(c.name)), c.type);
    }
}

// Width and height are written in lower-case hex without a prefix, 1920x1080 as 780x438, while the
// exposure and frame numbers are decimal, as 11 and 13 show.
TEST(InputSeries, NamesTheDumpCaseFiles) {
    EXPECT_EQ(registerLogFileName(0), "dump_isp0_sensor0_register_frame0.txt");
    EXPECT_EQ(registerLogFileName(11), "dump_isp0_sensor0_register_frame11.txt");
    EXPECT_EQ(inputDumpFileName(0, 1920, 1080, 0), "env_isp0_sensor0_hdr0_780x438_frame0.txt");
    EXPECT_EQ(inputDumpFileName(2, 4000, 3000, 13), "env_isp0_sensor0_hdr2_fa0xbb8_frame13.txt");
    EXPECT_EQ(inputDumpFileName(1, 0, 0, 1), "env_isp0_sensor0_hdr1_0x0_frame1.txt");
}

// The reverse of the dump name: the part between underscores is split at its x and read as hex in
// either case, so 10x20 means 16 by 32. In 1g0xz2 the g and z drop out, leaving 10 and 2, which is
// 16 by 2. An x that stands only in .txt gives no size.
TEST(InputSeries, ReadsTheSizeOfAnInputDumpName) {
    struct Case {
        const char* name;
        bool parsed;
        int width, height;
    };
    const Case cases[] = {
        {"env_isp0_sensor0_hdr0_780x438_frame0.txt", true, 1920, 1080},
        {"case/env_isp0_sensor0_hdr2_FA0xBB8_frame13.txt", true, 4000, 3000},
        {"a_10x20_b.txt", true, 16, 32},
        // Characters that are not hex digits are skipped.
        {"a_1g0xz2_b.txt", true, 16, 2},
        {"plain.txt", false, -1, -1},
        {"no_size_here.txt", false, -1, -1},
        {"a_0123456789abcdef0123456789abcdef0x10_b.txt", false, -1, -1},  // width part of 33 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that a failed parse leaves both outputs as they were; the rows
        // without a size expect -1 back.
        int width = -1, height = -1;
        EXPECT_EQ(parseSizeFromFileName(c.name, &width, &height), c.parsed);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// Values are rounded to three decimals, not cut: 12.3456 becomes 12.346, and 0.0333 becomes 0.033.
// The width of 4 matters only for texts shorter than that, such as nan, which gets one leading
// space.
TEST(ExposureFile, HoldsTimeAndGainWithThreeDecimals) {
    struct Case {
        float integrationTime, gain;
        const char* text;
    };
    const Case cases[] = {
        {0.016f, 8.0f, "exposure_time=0.016\ngain=8.000\n"},  // the configuration's defaults
        {0.0333f, 1.5f, "exposure_time=0.033\ngain=1.500\n"},
        {0.0005f, 4.0f, "exposure_time=0.001\ngain=4.000\n"},  // 0.0005f is just above one half
        {12.3456f, 0.25f, "exposure_time=12.346\ngain=0.250\n"},
        {0.0f, 123.0f, "exposure_time=0.000\ngain=123.000\n"},
        {-1.0f, NAN, "exposure_time=-1.000\ngain= nan\n"},  // %4.3f pads short texts to four
    };
    for (const Case& c : cases) EXPECT_EQ(exposureFileText(c.integrationTime, c.gain), c.text);
}

}  // namespace
