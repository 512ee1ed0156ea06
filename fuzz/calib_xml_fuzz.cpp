// Fuzz target: the calibration XML reader on bytes in memory. After each read it walks the
// store the way the firmware does (every curve up to its count, every profile-list row), so
// an inconsistent record is caught here and not in a later run; the store is freed per input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "calib/calib_db.h"
#include "calib/calib_report.h"

namespace {

// Takes everything written to it, so the messages are formatted but not printed.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};
DiscardBuffer discardBuffer;
std::ostream discard(&discardBuffer);

volatile float sink;

void touch(const float* values, int count) {
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) sum += values[i];
  sink = sum;
}

template <size_t N>
void requireTerminated(const char (&text)[N]) {
  if (std::memchr(text, '\0', N) == nullptr) __builtin_trap();
}

void walkStore(const CalibDbStore& store) {
  for (const CalibDbResolution* r = store.resolutions; r; r = r->next) {
    requireTerminated(r->name);
    char name[kCalibResolutionNameLength + 1];
    if (calibDbGetResolutionName(&store, r->width, r->height, name) != kCalibDbOk) {
      __builtin_trap();
    }
    int index = -1;
    calibDbGetResolutionIndex(name, &index, &store);
    if (index < 0) __builtin_trap();
  }
  for (const CalibDbAwbGlobals* g = store.awbGlobals; g; g = g->next) {
    touch(g->afRg1, g->afRg1Count);
    touch(g->afMaxDist1, g->afRg1Count);
    touch(g->afRg2, g->afRg2Count);
    touch(g->afMaxDist2, g->afRg2Count);
    touch(g->afGlobalFade1, g->afGlobalFade1Count);
    touch(g->afGlobalGainDistance1, g->afGlobalFade1Count);
    touch(g->afGlobalFade2, g->afGlobalFade2Count);
    touch(g->afGlobalGainDistance2, g->afGlobalFade2Count);
    for (const float* region : {g->afFade2, g->afCbMinRegionMax, g->afCrMinRegionMax,
                                g->afMaxCSumRegionMax, g->afCbMinRegionMin, g->afCrMinRegionMin,
                                g->afMaxCSumRegionMin}) {
      touch(region, g->afFade2Count);
    }
  }
  for (const CalibDbAwbIllumination* ill = store.illuminations; ill; ill = ill->next) {
    touch(ill->satGains, ill->satCount);
    touch(ill->sat, ill->satCount);
    touch(ill->vigGains, ill->vigCount);
    touch(ill->vig, ill->vigCount);
    if (ill->ccProfileCount < 0 || ill->ccProfileCount > int{kCalibCcProfileSlots}) {
      __builtin_trap();
    }
    for (int i = 0; i < ill->ccProfileCount; ++i) requireTerminated(ill->CC_PROFILE_LIST[i]);
    if (ill->alscCount < 0 || ill->alscCount > int{kCalibLscResolutionSlots}) __builtin_trap();
    for (int r = 0; r < ill->alscCount; ++r) {
      const int count = ill->lscProfileCount[r];
      if (count < 0 || count > int{kCalibLscProfileSlots}) __builtin_trap();
      for (int i = 0; i < count; ++i) requireTerminated(ill->LSC_PROFILE_LIST[r][i]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  calibdb::setCalibOutput(discard, discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CalibDb::LoadCalibDbFromMemory(reinterpret_cast<const char*>(data), size, "fuzz-input");
  if (calibDbHandle) walkStore(*calibDbHandle);
  calibDbRelease(calibDbHandle);
  calibDbDestroy();
  return 0;
}
