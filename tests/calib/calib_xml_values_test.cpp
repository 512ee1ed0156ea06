// Calibration XML value syntax: number lists, name lists, decimals and sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calib/calib_xml_values.h"

namespace {

// Feeds texts to the parsers for number lists, name lists, decimals and sizes, and compares the
// return value, the destination and, where there are any, the note flags. Each suite is a table of
// cases run by one body. Destinations are mostly filled beforehand with a value that the case does
// not expect from parsing, because these parsers can leave a slot alone, reset it to 0 or store a
// number, and the three must be told apart. For float lists that value is 7, which appears in none
// of the texts.
constexpr float kUntouched = 7.0f;

struct FloatListCase {
  const char* text;
  // Also the length of the expected values: the vectors are compared whole, so a case has to list
  // exactly this many.
  int capacity;
  int result;
  std::vector<float> values;  // the whole destination afterwards
  unsigned notes;
};
void PrintTo(const FloatListCase& c, std::ostream* os) { *os << c.text; }

class FloatListTest : public ::testing::TestWithParam<FloatListCase> {};

TEST_P(FloatListTest, ReadsAsTheWalkDefines) {
  const FloatListCase& c = GetParam();
  // The destination is exactly as long as the capacity passed on, so a write beyond it would leave
  // the vector's storage.
  std::vector<float> values(c.capacity, kUntouched);
  unsigned notes = 0;
  EXPECT_EQ(parseFloatArray(c.text, values.data(), c.capacity, &notes), c.result);
  EXPECT_EQ(values, c.values);
  EXPECT_EQ(notes, c.notes);
}

// A result of 0 has two meanings: "[ ]" holds no value and leaves the destination alone, while "[a
// 2]" fails to scan and zeroes all of it, which the note reports. In "[5] " with room for 3, the 5
// is stored, the walk goes on to the "]", fails there and wipes the 5 again. With room for 1 it
// stops as soon as the 5 is in.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FloatListTest,
    ::testing::Values(
        FloatListCase{"[1.5, 2.5 ,3.5]", 3, 3, {1.5f, 2.5f, 3.5f}, 0},
        FloatListCase{"[1 2 3 4]", 3, 3, {1, 2, 3}, 0},
        FloatListCase{"[1,2,3]", 3, 3, {1, 2, 3}, 0},
        // a value that does not scan resets the whole destination
        FloatListCase{"[a 2]", 3, 0, {0, 0, 0}, kNoteValuesReset},
        FloatListCase{"[ ]", 3, 0, {kUntouched, kUntouched, kUntouched}, 0},
        FloatListCase{"[]", 2, 0, {kUntouched, kUntouched}, 0},
        // quirk: the last character ends the list, so the "]" before a blank is scanned
        FloatListCase{"[5] ", 3, 0, {0, 0, 0}, kNoteValuesReset},
        FloatListCase{"[5] ", 1, 1, {5}, 0},
        FloatListCase{"[1 2]", 4, 2, {1, 2, kUntouched, kUntouched}, 0},
        FloatListCase{"[-1e3 inf]", 2, 2, {-1000.0f, INFINITY}, 0},
        // blanks before "[" store nothing
        FloatListCase{" [1 2]", 2, kListNotOpened, {kUntouched, kUntouched}, 0},
        FloatListCase{"1 2", 2, kListNotOpened, {kUntouched, kUntouched}, 0},
        FloatListCase{"", 2, kListNotOpened, {kUntouched, kUntouched}, 0},
        // no "]": refused instead of walking past the text or losing the last value
        FloatListCase{"[12", 2, kListNotClosed, {kUntouched, kUntouched}, 0},
        FloatListCase{"[1 2 3", 3, kListNotClosed, {kUntouched, kUntouched, kUntouched}, 0},
        FloatListCase{"[", 1, kListNotClosed, {kUntouched}, 0},
        // a line break is no separator: "3" is skipped and the walk reads "4"
        FloatListCase{"[1 2\n3 4]", 4, 3, {1, 2, 4, kUntouched}, kNoteOtherWhiteSpace}));

TEST(NumberListTest, ReadsAllSamplesOfTheLensShadingGrid) {
  std::string text = "[";
  // Writes 290 numbers for 289 places, so the reading has to end at the capacity and not at the
  // closing bracket.
  for (int i = 1; i <= 290; ++i) text += std::to_string(i) + (i < 290 ? " " : "]");
  std::vector<uint16_t> grid(289, 0);
  EXPECT_EQ(parseUShortArray(text, grid.data(), 289), 289);
  EXPECT_EQ(grid.front(), 1);
  EXPECT_EQ(grid.back(), 289);  // the 290th value is ignored
}

TEST(NumberListTest, UnsignedShortsWrapAsScanfDoes) {
  uint16_t values[3] = {9, 9, 9};
  EXPECT_EQ(parseUShortArray("[70000 -1 5]", values, 3), 3);
  // 70000 - 65536 = 4464; -1 wraps to the top value 65535 in the same way. Neither is treated as
  // an error.
  EXPECT_EQ(values[0], 70000 % 65536);
  EXPECT_EQ(values[1], 65535);
  EXPECT_EQ(values[2], 5);
}

// Shared by the short and the byte tests; the int holds the results of both types.
struct SingleValueCase {
  const char* text;
  int result;
  int value;  // after the call, starting from 99
};
void PrintTo(const SingleValueCase& c, std::ostream* os) { *os << c.text; }

class ShortValueTest : public ::testing::TestWithParam<SingleValueCase> {};
TEST_P(ShortValueTest, ReadsTheFirstValue) {
  int16_t value = 99;
  // No capacity is passed, since just one value is read: "[ 7 8]" gives 7 and the 8 is ignored.
  EXPECT_EQ(parseShortArray(GetParam().text, &value), GetParam().result);
  EXPECT_EQ(value, GetParam().value);
}
// The starting 99 separates the two results of 0: "[]" leaves it in place, "[x]" replaces it with
// 0. The two refusals for a missing bracket also leave it.
INSTANTIATE_TEST_SUITE_P(Syntax, ShortValueTest,
                         ::testing::Values(SingleValueCase{"[-12]", 1, -12},
                                           SingleValueCase{"[ 7 8]", 1, 7},
                                           SingleValueCase{"[]", 0, 99},
                                           SingleValueCase{"[x]", 0, 0},
                                           SingleValueCase{"-12", kListNotOpened, 99},
                                           SingleValueCase{"[-12", kListNotClosed, 99}));

class ByteValueTest : public ::testing::TestWithParam<SingleValueCase> {};
TEST_P(ByteValueTest, KeepsTheLowEightBits) {
  uint8_t value = 99;
  EXPECT_EQ(parseUShort1ToByte(GetParam().text, &value), GetParam().result);
  EXPECT_EQ(value, GetParam().value);
}
// 300 is 256 + 44, so the low eight bits are 44, and the call still counts one value read.
INSTANTIATE_TEST_SUITE_P(Syntax, ByteValueTest,
                         ::testing::Values(SingleValueCase{"[300]", 1, 44},
                                           SingleValueCase{"[7]", 1, 7},
                                           SingleValueCase{"[ ]", 0, 99},
                                           SingleValueCase{"[z]", 0, 0},
                                           SingleValueCase{"300", kListNotOpened, 99}));

struct NameListCase {
  const char* text;
  int result;
  std::vector<std::string> names;  // the first names afterwards
  unsigned notes;
};
void PrintTo(const NameListCase& c, std::ostream* os) { *os << c.text; }

class NameListTest : public ::testing::TestWithParam<NameListCase> {};

TEST_P(NameListTest, ReadsBlankSeparatedWords) {
  const NameListCase& c = GetParam();
  // The slots start zeroed, so an empty one after the call means that no word was stored there.
  char names[kCalibCcProfileSlots][kCalibTextLength + 1] = {};
  unsigned notes = 0;
  EXPECT_EQ(parseStringList10(c.text, names, &notes), c.result);
  for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::string(names[i]), c.names[i]);
  // Checks the slots behind the expected names too, so a surplus word fails the case even if the
  // count is right.
  for (size_t i = c.names.size(); i < kCalibCcProfileSlots; ++i) EXPECT_EQ(names[i][0], '\0');
  EXPECT_EQ(notes, c.notes);
}

// The 30-character word is cut to its first 20, and the rest is dropped instead of becoming the
// next name, which is "XY". Of the twelve words N0 to N11 the first ten fill the slots; the other
// two are ignored without a note.
INSTANTIATE_TEST_SUITE_P(
    Syntax, NameListTest,
    ::testing::Values(
        NameListCase{"AB CD", 2, {"AB", "CD"}, 0},
        // quirk: a last word of one character is not read
        NameListCase{"AB C", 1, {"AB"}, kNoteLastWordSkipped},
        NameListCase{"C", 0, {}, kNoteLastWordSkipped},
        NameListCase{"  A_100 A_74  ", 2, {"A_100", "A_74"}, 0},
        // a comma written after a word belongs to it
        NameListCase{"AB, CD", 2, {"AB,", "CD"}, 0},
        NameListCase{"", 0, {}, 0},
        NameListCase{"    ", 0, {}, 0},
        NameListCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 XY", 2, {"ABCDEFGHIJKLMNOPQRST", "XY"},
                     kNoteWordCut},
        NameListCase{"N0 N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N11", 10,
                     {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"}, 0}));

TEST(NameListTest, FiveNameListCutsAtTwentyFiveCharacters) {
  char names[kCalibLscProfileSlots][kCalibLscNameLength + 1];
  // No terminator is in place beforehand, so the names compare equal only if the parser ends each
  // one itself, including the word cut at 25 characters.
  std::memset(names, 'x', sizeof(names));
  unsigned notes = 0;
  const std::string thirty(30, 'Q');
  // Seven words for five slots: the long one and B1 to B4 are kept. B5 and B6 are left out
  // silently, so the cut is the only note.
  EXPECT_EQ(parseStringList5(thirty + " B1 B2 B3 B4 B5 B6", names, &notes), 5);
  EXPECT_EQ(std::string(names[0]), std::string(25, 'Q'));
  EXPECT_EQ(std::string(names[4]), "B4");
  EXPECT_EQ(notes, unsigned{kNoteWordCut});
}

struct DecimalCase {
  const char* text;
  DecimalStatus status;
  uint32_t value;
};
void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.text; }

class DecimalTest : public ::testing::TestWithParam<DecimalCase> {};
TEST_P(DecimalTest, ReadsLikeStoulWithin32Bits) {
  // 77 stays in place whenever the status is not Ok; the parser writes only on success.
  uint32_t value = 77;
  EXPECT_EQ(parseDecimalU32(GetParam().text, &value), GetParam().status);
  EXPECT_EQ(value, GetParam().value);
}
// Reading stops at the first character that is no decimal digit, so "12abc" is 12 and "0x10" is 0.
// A minus sign wraps the value, so "-1" becomes 4294967295. The range check applies to the digits
// before that, which is why "-4294967296" is refused instead of wrapping to 0.
INSTANTIATE_TEST_SUITE_P(
    Syntax, DecimalTest,
    ::testing::Values(DecimalCase{"42", DecimalStatus::Ok, 42},
                      DecimalCase{" \t+7", DecimalStatus::Ok, 7},
                      DecimalCase{"12abc", DecimalStatus::Ok, 12},
                      DecimalCase{"0x10", DecimalStatus::Ok, 0},
                      DecimalCase{"-1", DecimalStatus::Ok, 4294967295u},
                      DecimalCase{"4294967295", DecimalStatus::Ok, 4294967295u},
                      DecimalCase{"4294967296", DecimalStatus::OutOfRange, 77},
                      DecimalCase{"-4294967296", DecimalStatus::OutOfRange, 77},
                      DecimalCase{"99999999999999999999999", DecimalStatus::OutOfRange, 77},
                      DecimalCase{"abc", DecimalStatus::NoDigits, 77},
                      DecimalCase{"", DecimalStatus::NoDigits, 77},
                      DecimalCase{"-", DecimalStatus::NoDigits, 77}));

struct SizeCase {
  const char* text;
  SizeStatus status;
  int count;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.text; }

class SizeAttributeTest : public ::testing::TestWithParam<SizeCase> {};
TEST_P(SizeAttributeTest, CountsRowsTimesColumns) {
  // No case expects -5, so the 0 seen after a refusal was written by the parser.
  int count = -5;
  EXPECT_EQ(parseSizeAttribute(GetParam().text, &count), GetParam().status);
  EXPECT_EQ(count, GetParam().count);
}
// The limit lies on the product: 255 * 257 = 65535 passes and 256 * 256 = 65536 does not. In 32
// bits, 65536 * 65536 would wrap to 0 and 2147483647 squared to 1, so the product needs a wider
// type or a check beforehand. The sign is judged on the product as well: "[-2 -3]" gives 6 and is
// valid.
INSTANTIATE_TEST_SUITE_P(
    Syntax, SizeAttributeTest,
    ::testing::Values(SizeCase{"[1 1]", SizeStatus::Valid, 1},
                      SizeCase{"[17 17]", SizeStatus::Valid, 289},
                      SizeCase{"[ 1\t5 ]", SizeStatus::Valid, 5},
                      SizeCase{"[1 5", SizeStatus::Valid, 5},  // the "]" is not checked
                      SizeCase{"[-2 -3]", SizeStatus::Valid, 6},
                      SizeCase{"[255 257]", SizeStatus::Valid, 65535},
                      SizeCase{"[256 256]", SizeStatus::TooLarge, 0},
                      SizeCase{"[65536 65536]", SizeStatus::TooLarge, 0},
                      SizeCase{"[2147483647 2147483647]", SizeStatus::TooLarge, 0},
                      SizeCase{"[1 0]", SizeStatus::NotPositive, 0},
                      SizeCase{"[-1 4]", SizeStatus::NotPositive, 0},
                      SizeCase{"[1]", SizeStatus::Unscannable, 0},
                      SizeCase{"1 1", SizeStatus::Unscannable, 0},
                      SizeCase{" [1 1]", SizeStatus::Unscannable, 0},
                      SizeCase{"[99999999999 1]", SizeStatus::Unscannable, 0},
                      SizeCase{"", SizeStatus::Unscannable, 0}));

}  // namespace
