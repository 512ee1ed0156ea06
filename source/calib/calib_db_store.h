// Calibration store: the one in-memory calibration database of the process and its lists.
#pragma once

#include <cstdint>

#include "calib/calib_db_records.h"

// Status codes of the store operations (and of the firmware that reads the store).
enum CalibDbStatus : int {
  kCalibDbOk = 0,
  kCalibDbNotFound = 2,
  kCalibDbOutOfMemory = 5,
  kCalibDbOutOfRange = 6,
  kCalibDbNoStore = 8,
  kCalibDbNoRecord = 9,
  kCalibDbDuplicateName = 10,   // exposure-priority profiles and schemes
  kCalibDbInvalidArgument = 13, // empty name, missing value or output, duplicate (other lists)
};

// The process-wide store; null until calibDbCreate runs.
extern CalibDbStore* calibDbHandle;

// Allocates an empty store and makes it calibDbHandle; a store already there is released and
// freed once the new one exists. 5 when the allocation fails (the handle is then unchanged).
int calibDbCreate();

// Frees every list with what its records own and zeroes the store; the store object stays
// allocated and calibDbHandle keeps pointing at it. 8 for a null store.
int calibDbRelease(CalibDbStore* store);

// Releases and frees calibDbHandle's store and clears the handle (also done at process exit).
void calibDbDestroy();

// Frees the curve arrays a record owns and clears their pointers (the reader's local records).
void calibDbFreeArrays(CalibDbAwbGlobals* globals);
void calibDbFreeArrays(CalibDbAwbIllumination* illumination);

// Add operations: the store copies the caller's record (deep for the AWB records and the ECM
// profile) and appends it to its list. When `reason` is given and the record is rejected, it
// points at a short static text saying why ("duplicate name", "vignetting not above 0", ...).
int calibDbAddResolution(const CalibDbResolution* resolution, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddAwbGlobals(const CalibDbAwbGlobals* globals, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddIllumination(const CalibDbAwbIllumination* illumination, CalibDbStore* store,
                           const char** reason = nullptr);
int calibDbAddLscProfile(const CalibDbLscProfile* profile, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddCcProfile(const CalibDbCcProfile* profile, CalibDbStore* store,
                        const char** reason = nullptr);
int calibDbAddBlsProfile(const CalibDbBlsProfile* profile, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddCacProfile(const CalibDbCacProfile* profile, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddDpfProfile(const CalibDbDpfProfile* profile, CalibDbStore* store,
                         const char** reason = nullptr);
int calibDbAddDpccProfile(const CalibDbDpccProfile* profile, CalibDbStore* store,
                          const char** reason = nullptr);
// `schemeStore` is only handed on to the scheme additions (the reader passes the store twice).
// The profile is appended first; the first scheme that fails ends the operation with its code
// and leaves the profile in the store with the schemes added before it.
int calibDbAddEcmProfile(CalibDbStore* schemeStore, const CalibDbEcmProfile* profile,
                         CalibDbStore* store, const char** reason = nullptr);
int calibDbAddEcmPriorityScheme(CalibDbStore* store, CalibDbEcmProfile* profile,
                                const CalibDbEcmPriorityScheme* scheme,
                                const char** reason = nullptr);

// The name of the first resolution of that size; 2 and an all-NUL name when none matches.
int calibDbGetResolutionName(const CalibDbStore* store, uint16_t width, uint16_t height,
                             char (&name)[kCalibResolutionNameLength + 1]);

// The list position of the first resolution whose whole name begins `name` (so "1920x1080_30"
// finds "1920x1080"); the index is -1 and the result still 0 when none matches.
// 13 for a null name or output, 8 for a null store.
int calibDbGetResolutionIndex(const char* name, int* index, const CalibDbStore* store);
