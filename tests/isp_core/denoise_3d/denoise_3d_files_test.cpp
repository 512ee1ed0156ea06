// 3-D denoise state files: the 44-byte sensor record's layout, short and missing records,
// the reference frame's exact-size rule and its little-endian samples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/output_kinds.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"

namespace algmod::dnr3d {
namespace {

// Pins the byte position of each field, using values whose bytes tell the fields and their order
// apart.
TEST(Denoise3dFiles, SensorRecordLayoutIsLittleEndianWithCarriedBytes) {
    SensorInfo info;
    info.width = 0x11223344;
    info.height = 1080;
    for (int i = 0; i < 8; ++i) info.reserved0[i] = static_cast<uint8_t>(0xA0 + i);
    info.exposureTime = 1.0f;   // 0x3F800000
    info.analogGain = -2.0f;    // 0xC0000000
    for (int i = 0; i < 16; ++i) info.reserved1[i] = static_cast<uint8_t>(0xB0 + i);
    info.average = 1.5f;        // 0x3FC00000
    const std::array<uint8_t, kSensorInfoBytes> bytes = encodeSensorInfo(info);
    // Width fills bytes 0 to 3, height 4 to 7 (1080 is 0x0438), the first reserved block 8 to 15,
    // then exposure time and analog gain take four bytes each. The second reserved block follows
    // at 24 and the average at 40.
    const uint8_t expectedHead[24] = {0x44, 0x33, 0x22, 0x11, 0x38, 0x04, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3,
                                      0xA4, 0xA5, 0xA6, 0xA7, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], expectedHead[i]) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[24 + i], 0xB0 + i) << 24 + i;
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(bytes[41], 0);
    EXPECT_EQ(bytes[42], 0xC0);
    EXPECT_EQ(bytes[43], 0x3F);
    // Decoding and encoding again must return all 44 bytes, so the reserved ones have to be
    // carried along.
    EXPECT_EQ(encodeSensorInfo(decodeSensorInfo(bytes)), bytes);
}

TEST(Denoise3dFiles, SensorRecordsReadOnlyWhenWhole) {
    vpp_test::ScratchDir scratch;
    const StateFiles files(scratch.path());
    EXPECT_FALSE(files.readSensorInfo(kSensorFile).has_value());
    // One byte short of a record: the read must give nothing rather than a partly filled one.
    vpp_test::writeFile(scratch.file(kSensorFile), std::string(43, '\x01'));
    EXPECT_FALSE(files.readSensorInfo(kSensorFile).has_value());
    SensorInfo info;
    info.width = 7;
    info.average = 12.5f;
    // Both paths handed to writeSensorInfo below are named first, including the one whose
    // directory does not exist.
    test_outputs::plan(output_kinds::kStateFile,
                       {files.path(kLastSensorFile), StateFiles(scratch.file("missing")).path(kLastSensorFile)});
    ASSERT_TRUE(files.writeSensorInfo(kLastSensorFile, info));
    EXPECT_EQ(vpp_test::readFile(scratch.file(kLastSensorFile)).size(), kSensorInfoBytes);
    const std::optional<SensorInfo> back = files.readSensorInfo(kLastSensorFile);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->average, 12.5f);
    // Longer files give their first 44 bytes.
    vpp_test::writeFile(scratch.file(kSensorFile), vpp_test::readFile(scratch.file(kLastSensorFile)) + "tail");
    EXPECT_EQ(files.readSensorInfo(kSensorFile)->width, 7);
    // A directory that does not exist cannot take the record.
    EXPECT_FALSE(StateFiles(scratch.file("missing")).writeSensorInfo(kLastSensorFile, info));
}

// An empty vector stands for no usable reference, whether the file is missing or its size differs
// from width * height samples of two bytes.
TEST(Denoise3dFiles, ReferenceOfExactlyTheFrameSizeOnly) {
    vpp_test::ScratchDir scratch;
    const StateFiles files(scratch.path());
    EXPECT_TRUE(files.readReference(2, 2).empty());  // missing
    test_outputs::plan(output_kinds::kStateFile, {files.path(kReferenceFile)});
    ASSERT_TRUE(files.writeReference({0x0102, 0x0FFF, 0, 0xABCD}));
    // The explicit length of 8 is needed because the text contains zero bytes, which would
    // otherwise end it after four.
    EXPECT_EQ(vpp_test::readFile(files.path(kReferenceFile)), std::string("\x02\x01\xFF\x0F\x00\x00\xCD\xAB", 8));
    EXPECT_EQ(files.readReference(2, 2), (std::vector<uint16_t>{0x0102, 0x0FFF, 0, 0xABCD}));
    EXPECT_EQ(files.readReference(4, 1).size(), 4u);  // the size counts, not the shape
    // The file holds 8 bytes, while 3 x 1 needs 6 and 5 x 1 needs 10.
    EXPECT_TRUE(files.readReference(3, 1).empty());   // longer than the frame
    EXPECT_TRUE(files.readReference(5, 1).empty());   // shorter
    EXPECT_TRUE(files.readReference(0, 0).empty());
}

}  // namespace
}  // namespace algmod::dnr3d
