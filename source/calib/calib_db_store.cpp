// Calibration store: list operations, deep copies, release and the exit-time owner.
#include "calib/calib_db_store.h"

#include <cstring>
#include <new>

#include "calib/calib_text.h"

// Holds the calibration store that the reader fills, and keeps it the sole owner of its records.
// The add functions check a caller's record, copy it and link the copy at the end of a list, so
// the caller keeps its own record and arrays. Tables of member pointers tell the copy and release
// code which arrays a record owns and which count sizes each one. This handle is null until
// calibDbCreate succeeds and again after calibDbDestroy, which also runs at process exit.
CalibDbStore* calibDbHandle = nullptr;

namespace {

// The reason is optional and points to a string literal, so the caller must not free it. Failures
// that return a code directly, such as a null record or no memory, leave the caller's pointer as
// it was.
int reject(const char** reason, const char* why, int code) {
  if (reason) *reason = why;
  return code;
}

template <typename Record>
void appendRecord(Record*& head, Record* record) {
  // Walking the links rather than the records lets an empty list take the same path. Adding at the
  // end keeps insertion order, which is what calibDbGetResolutionIndex reports as a position.
  Record** tail = &head;
  while (*tail) tail = &(*tail)->next;
  *tail = record;
}

template <typename Record>
bool hasName(const Record* head, const char* name) {
  for (; head; head = head->next) {
    if (calibTextEqual(head->name, name)) return true;
  }
  return false;
}

// Copies member by member, so it suits only records that own no memory; those with arrays go
// through appendDeepCopy.
template <typename Record>
int appendCopy(Record*& head, const Record& record) {
  Record* copy = new (std::nothrow) Record(record);
  if (!copy) return kCalibDbOutOfMemory;
  // The copied link still points into the caller's list and would join that list to the store's.
  copy->next = nullptr;
  appendRecord(head, copy);
  return kCalibDbOk;
}

// A float array a record owns and the count field that gives its length.
template <typename Record>
struct OwnedArray {
  // Pointers to members, so one table serves every record of its type.
  float* Record::*array;
  uint16_t Record::*count;
};

using Globals = CalibDbAwbGlobals;
// Copying and freeing both run from this table. An owned array missing here would stay shared with
// the caller after a copy and would not be freed. With afRg1Count at 3, three floats each are
// copied for afRg1 and afMaxDist1.
const OwnedArray<Globals> kGlobalsArrays[] = {
    {&Globals::afRg1, &Globals::afRg1Count},
    {&Globals::afMaxDist1, &Globals::afRg1Count},
    {&Globals::afRg2, &Globals::afRg2Count},
    {&Globals::afMaxDist2, &Globals::afRg2Count},
    {&Globals::afGlobalFade1, &Globals::afGlobalFade1Count},
    {&Globals::afGlobalGainDistance1, &Globals::afGlobalFade1Count},
    {&Globals::afGlobalFade2, &Globals::afGlobalFade2Count},
    {&Globals::afGlobalGainDistance2, &Globals::afGlobalFade2Count},
    {&Globals::afFade2, &Globals::afFade2Count},
    {&Globals::afCbMinRegionMax, &Globals::afFade2Count},
    {&Globals::afCrMinRegionMax, &Globals::afFade2Count},
    {&Globals::afMaxCSumRegionMax, &Globals::afFade2Count},
    {&Globals::afCbMinRegionMin, &Globals::afFade2Count},
    {&Globals::afCrMinRegionMin, &Globals::afFade2Count},
    {&Globals::afMaxCSumRegionMin, &Globals::afFade2Count},
};

using Illumination = CalibDbAwbIllumination;
const OwnedArray<Illumination> kIlluminationArrays[] = {
    {&Illumination::satGains, &Illumination::satCount},
    {&Illumination::sat, &Illumination::satCount},
    {&Illumination::vigGains, &Illumination::vigCount},
    {&Illumination::vig, &Illumination::vigCount},
};

template <typename Record, size_t N>
void freeArrays(Record& record, const OwnedArray<Record> (&arrays)[N]) {
  for (const auto& owned : arrays) {
    delete[] (record.*owned.array);
    // Clearing the pointer makes a second call harmless, since delete[] on null does nothing. The
    // counts keep their values.
    record.*owned.array = nullptr;
  }
}

// A count without its array cannot be copied; the reader never hands such a record over.
template <typename Record, size_t N>
bool arraysPresent(const Record& record, const OwnedArray<Record> (&arrays)[N]) {
  for (const auto& owned : arrays) {
    // A null array with a count of 0 passes, as there is nothing to copy.
    if (record.*owned.count > 0 && record.*owned.array == nullptr) return false;
  }
  return true;
}

// Appends a copy whose arrays are new copies of the first `count` elements of the caller's.
template <typename Record, size_t N>
int appendDeepCopy(Record*& head, const Record& record, const OwnedArray<Record> (&arrays)[N]) {
  Record* copy = new (std::nothrow) Record(record);
  if (!copy) return kCalibDbOutOfMemory;
  copy->next = nullptr;
  // The member-wise copy still holds the caller's pointers. All of them are cleared before the
  // first allocation, so that freeArrays on the failure path deletes only new arrays and not the
  // caller's.
  for (const auto& owned : arrays) copy->*owned.array = nullptr;
  for (const auto& owned : arrays) {
    const uint16_t count = record.*owned.count;
    // A count of 0 still yields a non-null, zero-length array, which freeArrays later releases
    // like the others.
    float* values = new (std::nothrow) float[count];
    if (!values) {
      freeArrays(*copy, arrays);
      delete copy;
      return kCalibDbOutOfMemory;
    }
    // The source may be null when the count is 0, so memcpy is skipped then.
    if (count > 0) std::memcpy(values, record.*owned.array, count * sizeof(float));
    copy->*owned.array = values;
  }
  // Linked only once every array is in place, so running out of memory leaves the list unchanged.
  appendRecord(head, copy);
  return kCalibDbOk;
}

// Declared ahead because the two functions call each other: freeList calls freeOwned, and
// freeOwned for an ECM profile calls freeList on its schemes.
template <typename Record>
void freeList(Record*& head);

// Fallback for records that own nothing; the overloads below win for their exact types. A new
// overload must also stand above the body of freeList, or this empty version is chosen and the
// record's memory leaks.
template <typename Record>
void freeOwned(Record&) {}
void freeOwned(CalibDbAwbGlobals& record) { freeArrays(record, kGlobalsArrays); }
void freeOwned(CalibDbAwbIllumination& record) { freeArrays(record, kIlluminationArrays); }
void freeOwned(CalibDbEcmProfile& record) { freeList(record.prioritySchemes); }

template <typename Record>
void freeList(Record*& head) {
  while (head) {
    // The link has to be read before the record is deleted. The loop leaves head null, so the list
    // can be filled or freed again.
    Record* next = head->next;
    freeOwned(*head);
    delete head;
    head = next;
  }
}

// Every name-keyed list: record, store, mandatory name, duplicate scan, copy.
template <typename Record>
int addNamed(const Record* record, CalibDbStore* store, Record* CalibDbStore::*list,
             const char** reason) {
  if (!record) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(record->name)) return reject(reason, "empty name", kCalibDbInvalidArgument);
  if (hasName(store->*list, record->name)) {
    return reject(reason, "duplicate name", kCalibDbInvalidArgument);
  }
  return appendCopy(store->*list, *record);
}

// The profiles of one resolution also need the resolution's name.
template <typename Record>
int addResolutionProfile(const Record* record, CalibDbStore* store,
                         Record* CalibDbStore::*list, const char** reason) {
  // Tests the resolution only when record, store and name are good, leaving those errors to
  // addNamed. With both texts empty the reason is "empty name"; with an empty resolution and a
  // duplicate name it is "empty resolution".
  if (record && store && !calibTextEmpty(record->name) && calibTextEmpty(record->resolution)) {
    return reject(reason, "empty resolution", kCalibDbInvalidArgument);
  }
  return addNamed(record, store, list, reason);
}

// Releases the store at process exit, whether or not the driver's clean-up ran.
struct CalibDbExitRelease {
  ~CalibDbExitRelease() { calibDbDestroy(); }
};
// The destructor of this static runs at normal exit and finds a null handle if the store is
// already gone. Code that runs later during exit must not use the store.
CalibDbExitRelease calibDbExitRelease;

}  // namespace

int calibDbCreate() {
  CalibDbStore* store = new (std::nothrow) CalibDbStore{};
  if (!store) return kCalibDbOutOfMemory;
  // The old store is destroyed only after the new one is allocated, so a failed call keeps the old
  // data. After success, pointers into the old store are invalid.
  calibDbDestroy();
  calibDbHandle = store;
  return kCalibDbOk;
}

// Empties the store but does not delete the store object itself, which can be filled again;
// calibDbDestroy does the deleting.
int calibDbRelease(CalibDbStore* store) {
  if (!store) return kCalibDbNoStore;
  freeList(store->resolutions);
  freeList(store->awbGlobals);
  // A single record rather than a list, so it is deleted directly; deleting null is allowed.
  delete store->aecGlobals;
  store->aecGlobals = nullptr;
  freeList(store->ecmProfiles);
  freeList(store->illuminations);
  freeList(store->lscProfiles);
  freeList(store->ccProfiles);
  freeList(store->blsProfiles);
  freeList(store->cacProfiles);
  freeList(store->dpfProfiles);
  freeList(store->dpccProfiles);
  *store = CalibDbStore{};
  return kCalibDbOk;
}

void calibDbDestroy() {
  if (!calibDbHandle) return;
  calibDbRelease(calibDbHandle);
  delete calibDbHandle;
  // Resetting the handle lets calibDbCreate, clean-up code and the exit object call this in any
  // order without a double delete.
  calibDbHandle = nullptr;
}

// For the caller's own record: the store holds separate copies of the arrays, so freeing these
// does not touch it. The arrays must come from new[] or be null.
void calibDbFreeArrays(CalibDbAwbGlobals* globals) {
  if (globals) freeArrays(*globals, kGlobalsArrays);
}

void calibDbFreeArrays(CalibDbAwbIllumination* illumination) {
  if (illumination) freeArrays(*illumination, kIlluminationArrays);
}

int calibDbAddResolution(const CalibDbResolution* resolution, CalibDbStore* store,
                         const char** reason) {
  if (!resolution) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(resolution->name)) {
    return reject(reason, "empty name", kCalibDbInvalidArgument);
  }
  if (resolution->width == 0) return reject(reason, "width is 0", kCalibDbInvalidArgument);
  if (resolution->height == 0) return reject(reason, "height is 0", kCalibDbInvalidArgument);
  // Both id and name must be unique, and the first stored record that clashes decides the reason.
  // With id 1 "A" and id 2 "B" stored, a new id 2 "A" gives "duplicate name", because "A" is
  // reached first.
  for (const CalibDbResolution* r = store->resolutions; r; r = r->next) {
    if (r->id == resolution->id) return reject(reason, "duplicate id", kCalibDbInvalidArgument);
    if (calibTextEqual(r->name, resolution->name)) {
      return reject(reason, "duplicate name", kCalibDbInvalidArgument);
    }
  }
  return appendCopy(store->resolutions, *resolution);
}

int calibDbAddAwbGlobals(const CalibDbAwbGlobals* globals, CalibDbStore* store,
                         const char** reason) {
  if (!globals) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(globals->name)) return reject(reason, "empty name", kCalibDbInvalidArgument);
  if (calibTextEmpty(globals->resolution)) {
    return reject(reason, "empty resolution", kCalibDbInvalidArgument);
  }
  // Must come before the deep copy, which would otherwise read through a null array.
  if (!arraysPresent(*globals, kGlobalsArrays)) {
    return reject(reason, "curve array missing for its count", kCalibDbInvalidArgument);
  }
  if (hasName(store->awbGlobals, globals->name)) {
    return reject(reason, "duplicate name", kCalibDbInvalidArgument);
  }
  return appendDeepCopy(store->awbGlobals, *globals, kGlobalsArrays);
}

int calibDbAddIllumination(const CalibDbAwbIllumination* illumination, CalibDbStore* store,
                           const char** reason) {
  if (!illumination) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(illumination->name)) {
    return reject(reason, "empty name", kCalibDbInvalidArgument);
  }
  if (!arraysPresent(*illumination, kIlluminationArrays)) {
    return reject(reason, "curve array missing for its count", kCalibDbInvalidArgument);
  }
  if (hasName(store->illuminations, illumination->name)) {
    return reject(reason, "duplicate name", kCalibDbInvalidArgument);
  }
  return appendDeepCopy(store->illuminations, *illumination, kIlluminationArrays);
}

int calibDbAddLscProfile(const CalibDbLscProfile* profile, CalibDbStore* store,
                         const char** reason) {
  if (!profile) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(profile->name)) return reject(reason, "empty name", kCalibDbInvalidArgument);
  if (calibTextEmpty(profile->resolution)) {
    return reject(reason, "empty resolution", kCalibDbInvalidArgument);
  }
  if (calibTextEmpty(profile->illumination)) {
    return reject(reason, "empty illumination", kCalibDbInvalidArgument);
  }
  // The negated test also rejects NaN, which a test for vignetting <= 0 would let through.
  if (!(profile->vignetting > 0)) {
    return reject(reason, "vignetting not above 0", kCalibDbOutOfRange);
  }
  if (hasName(store->lscProfiles, profile->name)) {
    return reject(reason, "duplicate name", kCalibDbInvalidArgument);
  }
  return appendCopy(store->lscProfiles, *profile);
}

int calibDbAddCcProfile(const CalibDbCcProfile* profile, CalibDbStore* store,
                        const char** reason) {
  if (!profile) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(profile->name)) return reject(reason, "empty name", kCalibDbInvalidArgument);
  // Rejects 0, negative values and NaN alike, with the range code instead of the invalid-argument
  // code.
  if (!(profile->saturation > 0)) {
    return reject(reason, "saturation not above 0", kCalibDbOutOfRange);
  }
  if (hasName(store->ccProfiles, profile->name)) {
    return reject(reason, "duplicate name", kCalibDbInvalidArgument);
  }
  return appendCopy(store->ccProfiles, *profile);
}

// This and the next three functions differ only in the list member they pass, which also fixes the
// record type of the shared template.
int calibDbAddBlsProfile(const CalibDbBlsProfile* profile, CalibDbStore* store,
                         const char** reason) {
  return addResolutionProfile(profile, store, &CalibDbStore::blsProfiles, reason);
}

int calibDbAddCacProfile(const CalibDbCacProfile* profile, CalibDbStore* store,
                         const char** reason) {
  return addResolutionProfile(profile, store, &CalibDbStore::cacProfiles, reason);
}

int calibDbAddDpfProfile(const CalibDbDpfProfile* profile, CalibDbStore* store,
                         const char** reason) {
  return addResolutionProfile(profile, store, &CalibDbStore::dpfProfiles, reason);
}

int calibDbAddDpccProfile(const CalibDbDpccProfile* profile, CalibDbStore* store,
                          const char** reason) {
  return addResolutionProfile(profile, store, &CalibDbStore::dpccProfiles, reason);
}

// Copies the profile first and then its schemes one at a time through calibDbAddEcmPriorityScheme,
// so each gets the same name checks as a scheme added singly. A duplicate name returns
// kCalibDbDuplicateName here, where the other lists return kCalibDbInvalidArgument.
int calibDbAddEcmProfile(CalibDbStore* schemeStore, const CalibDbEcmProfile* profile,
                         CalibDbStore* store, const char** reason) {
  if (!profile) return kCalibDbNoRecord;
  if (!store) return kCalibDbNoStore;
  if (calibTextEmpty(profile->name)) return reject(reason, "empty name", kCalibDbInvalidArgument);
  if (hasName(store->ecmProfiles, profile->name)) {
    return reject(reason, "duplicate name", kCalibDbDuplicateName);
  }
  CalibDbEcmProfile* copy = new (std::nothrow) CalibDbEcmProfile(*profile);
  if (!copy) return kCalibDbOutOfMemory;
  copy->next = nullptr;
  // The copy must build its own list; keeping the caller's pointer would have both sides own the
  // same schemes.
  copy->prioritySchemes = nullptr;
  appendRecord(store->ecmProfiles, copy);
  for (const CalibDbEcmPriorityScheme* s = profile->prioritySchemes; s; s = s->next) {
    const int status = calibDbAddEcmPriorityScheme(schemeStore, copy, s, reason);
    if (status != kCalibDbOk) return status;
  }
  return kCalibDbOk;
}

int calibDbAddEcmPriorityScheme(CalibDbStore* store, CalibDbEcmProfile* profile,
                                const CalibDbEcmPriorityScheme* scheme, const char** reason) {
  if (!store) return kCalibDbNoStore;
  if (!profile) return kCalibDbInvalidArgument;
  if (!scheme) return kCalibDbNoRecord;
  if (calibTextEmpty(scheme->name)) {
    return reject(reason, "priority scheme with an empty name", kCalibDbInvalidArgument);
  }
  if (hasName(profile->prioritySchemes, scheme->name)) {
    return reject(reason, "duplicate priority scheme name", kCalibDbDuplicateName);
  }
  // The scheme joins the profile's own list, so its name has to be unique within that profile but
  // may recur in another.
  return appendCopy(profile->prioritySchemes, *scheme);
}

int calibDbGetResolutionName(const CalibDbStore* store, uint16_t width, uint16_t height,
                             char (&name)[kCalibResolutionNameLength + 1]) {
  if (!store) return kCalibDbNoStore;
  for (const CalibDbResolution* r = store->resolutions; r; r = r->next) {
    // Sizes need not be unique, as calibDbAddResolution checks only id and name; the resolution
    // added first wins.
    if (r->width == width && r->height == height) {
      // The length is bounded by the field's limit, so the read stays inside the array even
      // without a NUL.
      setCalibText(name, std::string_view(r->name, strnlen(r->name, calibTextLimit(r->name))));
      return kCalibDbOk;
    }
  }
  // The parameter is a reference to the array, so sizeof covers all of it and not just a pointer.
  std::memset(name, 0, sizeof(name));
  return kCalibDbNotFound;
}

// Gives the zero-based place in insertion order, so the third resolution added has index 2. An
// unknown name also returns kCalibDbOk, with the index at -1, so callers must test the index and
// not just the status.
int calibDbGetResolutionIndex(const char* name, int* index, const CalibDbStore* store) {
  if (!index || !name) return kCalibDbInvalidArgument;
  if (!store) return kCalibDbNoStore;
  int position = 0;
  for (const CalibDbResolution* r = store->resolutions; r; r = r->next, ++position) {
    // quirk: only the stored name's length is compared, so a longer argument that begins with
    // a stored name matches it.
    const size_t storedLength = strnlen(r->name, calibTextLimit(r->name));
    // With "1920x1080" stored, nine characters are compared: "1920x1080_30" matches, while
    // "1920x10" does not, because its NUL differs from the stored "8".
    if (std::strncmp(name, r->name, storedLength) == 0) {
      *index = position;
      return kCalibDbOk;
    }
  }
  *index = -1;
  return kCalibDbOk;
}
