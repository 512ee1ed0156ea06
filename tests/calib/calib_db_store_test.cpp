// Calibration store: add checks and codes per list, deep copies, lookups, release.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "calib/calib_db_store.h"
#include "calib/calib_text.h"
#include "calib_test_support.h"

namespace {

// Adds, looks up and releases records in a calibration store that is created fresh for each
// fixture test and destroyed after it. The store hangs on the global calibDbHandle, so the tests
// share that one pointer and cannot run side by side in one process. Records are built zeroed with
// a name, given the fields a case needs, and passed to their list's add function. Two
// parameterised suites wrap those functions in callables, so that one body checks duplicate names
// and another checks refusals with their reasons; the remaining tests look at copies, lookups and
// release directly.
class CalibStoreTest : public ::testing::Test {
 protected:
  // A failed create is a fatal failure, and gtest then skips the test body, which would otherwise
  // work on an unusable handle.
  void SetUp() override { ASSERT_EQ(calibDbCreate(), kCalibDbOk); }
  void TearDown() override { calibDbDestroy(); }
  CalibDbStore* store() { return calibDbHandle; }
};

// Adds a valid record of one list under the given name.
using AddNamed = std::function<int(CalibDbStore*, const std::string&)>;

// Value-initialises the record, so pointers start null and counts and sizes start at 0 unless the
// type sets its own defaults. The rejection cases lean on this: a field they leave out is the zero
// or empty value that the add function has to refuse.
template <typename Record>
Record namedRecord(const std::string& name) {
  Record record{};
  setCalibText(record.name, name);
  return record;
}

const AddNamed kAddResolution = [](CalibDbStore* s, const std::string& name) {
  // Ids must differ within a store, or the add is refused as "duplicate id". The counter runs on
  // across calls, so a refusal in the duplicate test comes from the name. Width and height stay
  // the same for each record, which the store accepts.
  static uint32_t nextId = 100;
  auto r = namedRecord<CalibDbResolution>(name);
  r.width = 640;
  r.height = 480;
  r.id = nextId++;
  return calibDbAddResolution(&r, s);
};
const AddNamed kAddGlobals = [](CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<CalibDbAwbGlobals>(name);
  setCalibText(r.resolution, "640x480");
  return calibDbAddAwbGlobals(&r, s);
};
// Needs no more than a name: the curve counts stay 0, so the null curve arrays are accepted.
const AddNamed kAddIllumination = [](CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<CalibDbAwbIllumination>(name);
  return calibDbAddIllumination(&r, s);
};
// Sets the three fields this list insists on besides the name: a resolution, an illumination and a
// vignetting above 0.
const AddNamed kAddLsc = [](CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<CalibDbLscProfile>(name);
  setCalibText(r.resolution, "640x480");
  setCalibText(r.illumination, "A");
  r.vignetting = 100.0f;
  return calibDbAddLscProfile(&r, s);
};
const AddNamed kAddCc = [](CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<CalibDbCcProfile>(name);
  r.saturation = 100.0f;
  return calibDbAddCcProfile(&r, s);
};
// Taking the add function as a template argument makes each instantiation a plain function with
// the AddNamed signature. A default argument is not part of a function pointer's type, so the
// reason pointer has to be passed explicitly as nullptr.
template <typename Record, int (*Add)(const Record*, CalibDbStore*, const char**)>
int addWithResolution(CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<Record>(name);
  setCalibText(r.resolution, "640x480");
  return Add(&r, s, nullptr);
}
// This add function takes a store both before and after the record; the tests pass the same one in
// both places.
const AddNamed kAddEcm = [](CalibDbStore* s, const std::string& name) {
  auto r = namedRecord<CalibDbEcmProfile>(name);
  return calibDbAddEcmProfile(s, &r, s);
};

struct DuplicateCase {
  const char* list;
  AddNamed add;
  // Number of leading characters that decide whether two names are equal. It must be at least 1,
  // because the test builds a stem of compareLength - 1 characters and 0 would wrap around in
  // size_t.
  size_t compareLength;
  int duplicateCode;
};
// gtest finds this overload through the argument's namespace and prints the list name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.list; }

class StoreDuplicateTest : public CalibStoreTest,
                           public ::testing::WithParamInterface<DuplicateCase> {};

// Names are cut and compared at the list's length: two names differing only after it are
// duplicates, two differing at its last character are not.
TEST_P(StoreDuplicateTest, ComparesNamesOverTheListLength) {
  const DuplicateCase& c = GetParam();
  // With a length of 10 the stem is nine characters, so "A" or "B" lands on the tenth and last one
  // compared. The "X" of stem + "BX" is the eleventh and gets cut off, which leaves the stored
  // stem + "B".
  const std::string stem(c.compareLength - 1, 'N');
  EXPECT_EQ(c.add(store(), stem + "A"), kCalibDbOk);
  EXPECT_EQ(c.add(store(), stem + "B"), kCalibDbOk);
  // By now two records are stored, so this also shows that the search covers the whole list and
  // not just the record added last.
  EXPECT_EQ(c.add(store(), stem + "A"), c.duplicateCode);
  EXPECT_EQ(c.add(store(), stem + "BX"), c.duplicateCode);
  // An empty name gives the invalid argument code on each list, even on ecmProfiles, whose
  // duplicates have a code of their own.
  EXPECT_EQ(c.add(store(), ""), kCalibDbInvalidArgument);
}

// The lengths belong to the individual lists and range from 10 for blsProfiles to 25 for
// lscProfiles. The list name also becomes the suffix of the test name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, StoreDuplicateTest,
    ::testing::Values(
        DuplicateCase{"resolutions", kAddResolution, 15, kCalibDbInvalidArgument},
        DuplicateCase{"awbGlobals", kAddGlobals, 20, kCalibDbInvalidArgument},
        DuplicateCase{"illuminations", kAddIllumination, 20, kCalibDbInvalidArgument},
        DuplicateCase{"lscProfiles", kAddLsc, 25, kCalibDbInvalidArgument},
        DuplicateCase{"ccProfiles", kAddCc, 20, kCalibDbInvalidArgument},
        DuplicateCase{"blsProfiles", addWithResolution<CalibDbBlsProfile, calibDbAddBlsProfile>,
                      10, kCalibDbInvalidArgument},
        DuplicateCase{"cacProfiles", addWithResolution<CalibDbCacProfile, calibDbAddCacProfile>,
                      20, kCalibDbInvalidArgument},
        DuplicateCase{"dpfProfiles", addWithResolution<CalibDbDpfProfile, calibDbAddDpfProfile>,
                      20, kCalibDbInvalidArgument},
        DuplicateCase{"dpccProfiles",
                      addWithResolution<CalibDbDpccProfile, calibDbAddDpccProfile>, 20,
                      kCalibDbInvalidArgument},
        DuplicateCase{"ecmProfiles", kAddEcm, 20, kCalibDbDuplicateName}),
    [](const auto& info) { return std::string(info.param.list); });

struct RejectionCase {
  const char* name;
  std::function<int(CalibDbStore*, const char**)> add;
  int code;
  const char* reason;
};
void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.name; }

class StoreRejectionTest : public CalibStoreTest,
                           public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(StoreRejectionTest, RefusesWithCodeAndReason) {
  // Starts null, so a refusal that sets no reason stops at the assertion below.
  const char* reason = nullptr;
  EXPECT_EQ(GetParam().add(store(), &reason), GetParam().code);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, GetParam().reason);
}

CalibDbResolution resolution(const char* name, uint16_t w, uint16_t h, uint32_t id) {
  auto r = namedRecord<CalibDbResolution>(name);
  r.width = w;
  r.height = h;
  r.id = id;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StoreRejectionTest,
    ::testing::Values(
        RejectionCase{"IdClash",
                      [](CalibDbStore* s, const char** why) {
                        // The two records differ in name and size, which leaves the id as the sole
                        // clash. The first add gets no reason pointer, so the text checked
                        // afterwards can come only from the second.
                        auto a = resolution("640x480", 640, 480, 1);
                        auto b = resolution("1920x1080", 1920, 1080, 1);
                        calibDbAddResolution(&a, s);
                        return calibDbAddResolution(&b, s, why);
                      },
                      kCalibDbInvalidArgument, "duplicate id"},
        RejectionCase{"WidthZero",
                      [](CalibDbStore* s, const char** why) {
                        auto a = resolution("640x480", 0, 480, 1);
                        return calibDbAddResolution(&a, s, why);
                      },
                      kCalibDbInvalidArgument, "width is 0"},
        RejectionCase{"HeightZero",
                      [](CalibDbStore* s, const char** why) {
                        auto a = resolution("640x480", 640, 0, 1);
                        return calibDbAddResolution(&a, s, why);
                      },
                      kCalibDbInvalidArgument, "height is 0"},
        RejectionCase{"VignettingZero",
                      [](CalibDbStore* s, const char** why) {
                        // The vignetting is left at 0 while the other required fields are filled.
                        // The limit itself is refused: a value has to be above 0.
                        auto r = namedRecord<CalibDbLscProfile>("A_100");
                        setCalibText(r.resolution, "640x480");
                        setCalibText(r.illumination, "A");
                        return calibDbAddLscProfile(&r, s, why);
                      },
                      kCalibDbOutOfRange, "vignetting not above 0"},
        RejectionCase{"LscWithoutIllumination",
                      [](CalibDbStore* s, const char** why) {
                        auto r = namedRecord<CalibDbLscProfile>("A_100");
                        setCalibText(r.resolution, "640x480");
                        // A valid vignetting leaves the missing illumination as the one thing to
                        // refuse.
                        r.vignetting = 1.0f;
                        return calibDbAddLscProfile(&r, s, why);
                      },
                      kCalibDbInvalidArgument, "empty illumination"},
        RejectionCase{"SaturationMinusOne",
                      [](CalibDbStore* s, const char** why) {
                        auto r = namedRecord<CalibDbCcProfile>("A_100");
                        r.saturation = -1.0f;
                        return calibDbAddCcProfile(&r, s, why);
                      },
                      kCalibDbOutOfRange, "saturation not above 0"},
        RejectionCase{"SaturationNaN",
                      [](CalibDbStore* s, const char** why) {
                        auto r = namedRecord<CalibDbCcProfile>("A_100");
                        // NaN compares false with any number, so a check of the form "saturation
                        // <= 0" would let it through. The test pins that it is refused like a
                        // negative value.
                        r.saturation = std::nanf("");
                        return calibDbAddCcProfile(&r, s, why);
                      },
                      kCalibDbOutOfRange, "saturation not above 0"},
        RejectionCase{"GlobalsWithoutResolution",
                      [](CalibDbStore* s, const char** why) {
                        auto r = namedRecord<CalibDbAwbGlobals>("G");
                        return calibDbAddAwbGlobals(&r, s, why);
                      },
                      kCalibDbInvalidArgument, "empty resolution"},
        RejectionCase{"CurveCountWithoutArray",
                      [](CalibDbStore* s, const char** why) {
                        auto r = namedRecord<CalibDbAwbIllumination>("A");
                        // A count of 3 with the curve pointers still null; the add must refuse
                        // this before it reads through them.
                        r.satCount = 3;
                        return calibDbAddIllumination(&r, s, why);
                      },
                      kCalibDbInvalidArgument, "curve array missing for its count"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibStoreTest, NullRecordAndNullStoreHaveTheirCodes) {
  auto cc = namedRecord<CalibDbCcProfile>("A");
  cc.saturation = 1.0f;
  EXPECT_EQ(calibDbAddCcProfile(nullptr, store()), kCalibDbNoRecord);
  EXPECT_EQ(calibDbAddCcProfile(&cc, nullptr), kCalibDbNoStore);
  EXPECT_EQ(calibDbRelease(nullptr), kCalibDbNoStore);
  auto profile = namedRecord<CalibDbEcmProfile>("P");
  auto scheme = namedRecord<CalibDbEcmPriorityScheme>("S");
  // With all three arguments null the store's code is returned, so the store is checked ahead of
  // the other two. The next two calls show that a null profile is an invalid argument, while a
  // null scheme counts as a missing record.
  EXPECT_EQ(calibDbAddEcmPriorityScheme(nullptr, nullptr, nullptr), kCalibDbNoStore);
  EXPECT_EQ(calibDbAddEcmPriorityScheme(store(), nullptr, &scheme), kCalibDbInvalidArgument);
  EXPECT_EQ(calibDbAddEcmPriorityScheme(store(), &profile, nullptr), kCalibDbNoRecord);
}

// A repeated scheme name ends the profile's addition, which keeps the schemes before it.
TEST_F(CalibStoreTest, PartialExposurePriorityProfileStaysWithItsFirstSchemes) {
  CalibDbEcmPriorityScheme schemes[3] = {namedRecord<CalibDbEcmPriorityScheme>("NORMAL"),
                                         namedRecord<CalibDbEcmPriorityScheme>("NORMAL"),
                                         namedRecord<CalibDbEcmPriorityScheme>("LOW")};
  // The second scheme repeats the first one's name and the third has a new one. "LOW" would be
  // acceptable by itself, so its absence from the stored profile shows that the walk stops at the
  // refusal instead of skipping one entry.
  schemes[0].next = &schemes[1];
  schemes[1].next = &schemes[2];
  schemes[0].SlopeA0 = 1.5f;
  auto profile = namedRecord<CalibDbEcmProfile>("DEFAULT");
  profile.prioritySchemes = &schemes[0];
  const char* reason = nullptr;
  EXPECT_EQ(calibDbAddEcmProfile(store(), &profile, store(), &reason), kCalibDbDuplicateName);
  EXPECT_STREQ(reason, "duplicate priority scheme name");
  // The add reported an error, yet the profile is in the list. A caller that sees this code must
  // not assume that the store is unchanged.
  ASSERT_EQ(listLength(store()->ecmProfiles), 1);
  const CalibDbEcmProfile* stored = store()->ecmProfiles;
  ASSERT_EQ(listLength(stored->prioritySchemes), 1);
  EXPECT_STREQ(stored->prioritySchemes->name, "NORMAL");
  EXPECT_EQ(stored->prioritySchemes->SlopeA0, 1.5f);
  EXPECT_NE(stored->prioritySchemes, &schemes[0]);  // a copy
}

TEST_F(CalibStoreTest, AwbGlobalsCopyTheirArraysWithTheLeadersCounts) {
  float rg[3] = {0.5f, 1.0f, 1.5f};
  // afMaxDist1 has no count set here; its length follows afRg1Count. With a count of 3 the fourth
  // element, 99.0, lies outside the part to be copied.
  float dist[4] = {0.1f, 0.2f, 0.3f, 99.0f};
  auto globals = namedRecord<CalibDbAwbGlobals>("G");
  setCalibText(globals.resolution, "640x480");
  globals.afRg1 = rg;
  globals.afMaxDist1 = dist;
  globals.afRg1Count = 3;
  ASSERT_EQ(calibDbAddAwbGlobals(&globals, store()), kCalibDbOk);
  // Changing the source after the add exposes a shared pointer: the stored arrays would then read
  // -1 instead of 0.5 and 0.1.
  rg[0] = dist[0] = -1.0f;  // the caller's arrays stay the caller's
  const CalibDbAwbGlobals* stored = store()->awbGlobals;
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->afRg1, rg);
  EXPECT_EQ(stored->afRg1[0], 0.5f);
  EXPECT_EQ(stored->afMaxDist1[2], 0.3f);
  EXPECT_EQ(stored->afRg2Count, 0);
  EXPECT_NE(stored->afRg2, nullptr);  // zero-length arrays
}

TEST_F(CalibStoreTest, ResolutionLookupsMatchSizeAndNamePrefix) {
  auto full = resolution("1920x1080", 1920, 1080, 2);
  auto small = resolution("640x480", 640, 480, 1);
  ASSERT_EQ(calibDbAddResolution(&full, store()), kCalibDbOk);
  ASSERT_EQ(calibDbAddResolution(&small, store()), kCalibDbOk);

  char name[kCalibResolutionNameLength + 1];
  EXPECT_EQ(calibDbGetResolutionName(store(), 640, 480, name), kCalibDbOk);
  EXPECT_STREQ(name, "640x480");
  // Filling the buffer first makes the loop below meaningful: a failed lookup has to clear all of
  // it, not just write one terminator.
  std::memset(name, 'x', sizeof(name));
  EXPECT_EQ(calibDbGetResolutionName(store(), 800, 600, name), kCalibDbNotFound);
  for (char c : name) EXPECT_EQ(c, '\0');
  EXPECT_EQ(calibDbGetResolutionName(nullptr, 640, 480, name), kCalibDbNoStore);

  int index = 42;
  EXPECT_EQ(calibDbGetResolutionIndex("640x480", &index, store()), kCalibDbOk);
  // The index counts from 0 in the order of adding: 1920x1080 went in first and has 0, 640x480 has
  // 1.
  EXPECT_EQ(index, 1);
  // quirk: a text that begins with a stored name matches it
  EXPECT_EQ(calibDbGetResolutionIndex("1920x1080_30fps", &index, store()), kCalibDbOk);
  EXPECT_EQ(index, 0);
  // The prefix rule works one way only. "1920" is shorter than the stored name and does not match,
  // and the call still returns kCalibDbOk, so callers have to test the index for -1.
  EXPECT_EQ(calibDbGetResolutionIndex("1920", &index, store()), kCalibDbOk);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(calibDbGetResolutionIndex("640x480", nullptr, store()), kCalibDbInvalidArgument);
  // Set again because the lookup before left -1; the value must survive a call without a store.
  index = 42;
  EXPECT_EQ(calibDbGetResolutionIndex("640x480", &index, nullptr), kCalibDbNoStore);
  EXPECT_EQ(index, 42);
}

TEST_F(CalibStoreTest, ReleaseEmptiesEveryListAndKeepsTheStore) {
  CalibDbStore* before = store();
  setCalibText(store()->creator, "someone");
  store()->afpsDefault = 1;
  // Set directly instead of through an add function, so that the release also meets a record that
  // is no list entry.
  store()->aecGlobals = new CalibDbAecGlobals{};
  // The same name goes into each list without a clash, since names have to be unique only within
  // their own list.
  for (const AddNamed& add : {kAddResolution, kAddGlobals, kAddIllumination, kAddLsc, kAddCc,
                              kAddEcm}) {
    ASSERT_EQ(add(store(), "X"), kCalibDbOk);
  }
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  ASSERT_EQ((addWithResolution<CalibDbBlsProfile, calibDbAddBlsProfile>(store(), "X")), 0);
  ASSERT_EQ((addWithResolution<CalibDbCacProfile, calibDbAddCacProfile>(store(), "X")), 0);
  ASSERT_EQ((addWithResolution<CalibDbDpfProfile, calibDbAddDpfProfile>(store(), "X")), 0);
  ASSERT_EQ((addWithResolution<CalibDbDpccProfile, calibDbAddDpccProfile>(store(), "X")), 0);

  EXPECT_EQ(calibDbRelease(store()), kCalibDbOk);
  // The release empties the store in place; the handle still points to the same object and can be
  // filled again.
  EXPECT_EQ(calibDbHandle, before);
  const CalibDbStore empty{};
  // Comparing against a zeroed store covers the creator text, the afpsDefault flag and the list
  // heads in one step, so a pointer left behind shows up here.
  EXPECT_EQ(std::memcmp(store(), &empty, sizeof(empty)), 0);
  EXPECT_EQ(calibDbRelease(store()), kCalibDbOk);  // a second release finds nothing
}

// Uses no fixture, because the test makes the create and destroy calls itself and checks the
// handle between them.
TEST(CalibStoreLifecycleTest, CreateReplacesAndDestroyClearsTheHandle) {
  ASSERT_EQ(calibDbCreate(), kCalibDbOk);
  auto cc = namedRecord<CalibDbCcProfile>("A");
  cc.saturation = 1.0f;
  ASSERT_EQ(calibDbAddCcProfile(&cc, calibDbHandle), kCalibDbOk);
  ASSERT_EQ(calibDbCreate(), kCalibDbOk);  // the first store is freed (no leak under ASan)
  EXPECT_EQ(calibDbHandle->ccProfiles, nullptr);
  calibDbDestroy();
  EXPECT_EQ(calibDbHandle, nullptr);
  // Destroying again with a null handle has to be harmless; the fixture's tear-down could meet the
  // same state.
  calibDbDestroy();
}

}  // namespace
