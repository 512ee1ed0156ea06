// FileNamePattern: where the file number goes and how it is written.
#include "vpp_core/file_name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNamePatternTest, Names) {
    const struct {
        const char* pattern;
        int number;
        const char* name;
    } rows[] = {
        {"out_frame3_out.bmp", 1, "out_frame3_out0001.bmp"},
        {"out_frame3_out.bmp", 12345, "out_frame3_out12345.bmp"},  // never cut
        {"seq_0099.bmp", 1, "seq_0001.bmp"},
        {"seq_0099.bmp", 2, "seq_0002.bmp"},
        {"a/b.c/name", 1, "a/b.c/name0001"},  // a dot inside a folder name is no extension
        {"a\\b.c\\name", 1, "a\\b.c\\name0001"},
        {"noext", 7, "noext0007"},
        {"img.raw", 1, "img0001.raw"},
        {"img_0007_y.raw", 3, "img_0003_y.raw"},  // digits before a component tag
        {"frame_12_uv.yuv", 5, "frame_05_uv.yuv"},
        {"frame12-U.yuv", 5, "frame05-U.yuv"},
        {"7_u.bmp", 12, "12_u.bmp"},
        {"img_y.raw", 1, "img_y0001.raw"},  // a tag without digits: the number goes before the extension
        {"y.raw", 1, "y0001.raw"},  // a letter at the very start is no tag
        {"name_.bmp", 1, "name_0001.bmp"},
        {"img7_.bmp", 3, "img3_.bmp"},
        {"__.bmp", 1, "__0001.bmp"},  // separators up to the start of the name
        {".bmp", 1, "0001.bmp"},
        {"", 1, "0001"},
    };
    for (const auto& row : rows) {
        FileNamePattern pattern;
        pattern.parse(row.pattern);
        EXPECT_EQ(pattern.makeName(row.number), row.name) << row.pattern << " #" << row.number;
    }
}

TEST(FileNamePatternTest, ComponentTagPositions) {
    const struct {
        const char* pattern;
        int tagPos, tagLength, numberPos, digits;
    } rows[] = {
        {"img_0007_y.raw", 9, 1, 4, 4},
        {"frame_12_uv.yuv", 9, 2, 6, 2},
        {"out_frame3_out.bmp", -1, 0, 14, 0},
        {"x_B", 2, 1, 3, 0},
    };
    for (const auto& row : rows) {
        FileNamePattern pattern;
        pattern.parse(row.pattern);
        EXPECT_EQ(pattern.tagPos, row.tagPos) << row.pattern;
        EXPECT_EQ(pattern.tagLength, row.tagLength) << row.pattern;
        EXPECT_EQ(pattern.numberPos, row.numberPos) << row.pattern;
        EXPECT_EQ(pattern.existingDigits, row.digits) << row.pattern;
    }
}

}  // namespace
