// Calibration XML reader: the auto-exposure entry with its exposure-priority profiles and
// schemes.
#include <cstring>
#include <memory>
#include <new>

#include "calib/calib_db.h"
#include "calib/calib_db_entries.h"

using namespace calibdb;
using tinyxml2::XMLElement;

namespace {

using Aec = CalibDbAecGlobals;
// Each row ties an element name to the field it fills. A new plain setting needs a row here, or
// its element is reported as unknown; "ECM" has none because it holds a list of cells and is
// handled before the table is tried.
const FieldRule<Aec> kAecFields[] = {
    {"SetPoint", Condition::Double, numberField<&Aec::SetPoint>},
    {"ClmTolerance", Condition::Double, numberField<&Aec::ClmTolerance>},
    {"DampOver", Condition::Double, numberField<&Aec::DampOver>},
    {"DampUnder", Condition::Double, numberField<&Aec::DampUnder>},
    {"DampOverVideo", Condition::Double, numberField<&Aec::DampOverVideo>},
    {"DampUnderVideo", Condition::Double, numberField<&Aec::DampUnderVideo>},
    {"aFpsMaxGain", Condition::Double, numberField<&Aec::aFpsMaxGain>},
};

using Profile = CalibDbEcmProfile;
const FieldRule<Profile> kProfileFields[] = {
    {"name", Condition::Char, upperTextField<&Profile::name>},
};

using Scheme = CalibDbEcmPriorityScheme;
const FieldRule<Scheme> kSchemeFields[] = {
    {"name", Condition::Char, upperTextField<&Scheme::name>},
    {"OffsetT0Fac", Condition::Double, numberField<&Scheme::OffsetT0Fac>},
    {"SlopeA0", Condition::Double, numberField<&Scheme::SlopeA0>},
};

constexpr const char* kAecUnknown = "parse error in AEC section (unknow tag: ";
constexpr const char* kEcmUnknown = "parse error in ECM section (unknow tag: ";

// The profile being read owns the schemes its cells produced until the store has copied them.
struct LocalProfile {
  // Value-initialised so that the scheme list starts out null and the destructor can run after any
  // early return.
  Profile profile{};
  ~LocalProfile() {
    while (Scheme* scheme = profile.prioritySchemes) {
      // The head moves on before the delete, because next cannot be read from a freed scheme.
      profile.prioritySchemes = scheme->next;
      delete scheme;
    }
  }
};

}  // namespace

// Plain settings gather in a local record that reaches the store only after the last child, and
// those absent from the file stay zero. ECM profiles go to the store as their cells are read, so
// when a later cell fails, the earlier profiles remain although the settings are never stored.
bool CalibDb::parseEntryAec(const XMLElement* aec) {
  traceEnter("CalibDb::parseEntryAec");
  Aec settings{};
  for (const XMLElement* child = aec->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (std::strcmp(child->Name(), "ECM") == 0) {
      if (!parseEntryCell(&calibDbHandle, child, cellCount(child), &parseEntryAecEcm, nullptr)) {
        message(child, unknownTag("parse error in AEC section (", child));
        return false;
      }
      continue;
    }
    // An unknown or unfit child is reported and skipped.
    if (!readByRule(kAecFields, child, settings)) message(child, unknownTag(kAecUnknown, child));
  }
  if (CalibDbStore* store = calibDbHandle) {
    if (store->aecGlobals) {
      warning(aec, "a further \"AEC\" entry: the first one's settings are kept");
    } else {
      store->aecGlobals = new (std::nothrow) Aec(settings);
    }
  }
  traceExit("CalibDb::parseEntryAec");
  return true;
}

// Reads one profile cell. Unlike in the AEC entry, an unknown or unfit child here ends the read
// with false, before the profile is offered to the store; the local record then frees the schemes
// collected so far.
bool CalibDb::parseEntryAecEcm(CalibDbStore** handle, const XMLElement* cell, void*) {
  traceEnter("CalibDb::parseEntryAecEcm");
  LocalProfile local;
  for (const XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (std::strcmp(child->Name(), "PrioritySchemes") == 0) {
      if (!parseEntryCell(handle, child, cellCount(child), &parseEntryAecEcmPriorityScheme,
                          &local.profile)) {
        message(child, unknownTag("parse error in ECM section (", child));
        return false;
      }
      continue;
    }
    if (!readByRule(kProfileFields, child, local.profile)) {
      message(child, unknownTag(kEcmUnknown, child));
      return false;
    }
  }
  // A profile the store rejects costs only a warning: the function still returns true, so the
  // rejection does not fail the AEC entry.
  if (handle && *handle) {
    const char* reason = "";
    const int status = calibDbAddEcmProfile(*handle, &local.profile, *handle, &reason);
    if (status != kCalibDbOk) {
      warnRejected(cell, "exposure-priority profile", local.profile.name, status, reason);
    }
  }
  traceExit("CalibDb::parseEntryAecEcm");
  return true;
}

// userData must be the profile being filled by parseEntryAecEcm; null returns false. The store
// handle is not needed, since schemes reach the store only as part of their profile.
bool CalibDb::parseEntryAecEcmPriorityScheme(CalibDbStore**, const XMLElement* cell,
                                             void* userData) {
  traceEnter("CalibDb::parseEntryAecEcmPriorityScheme");
  auto* profile = static_cast<Profile*>(userData);
  // The smart pointer owns the scheme until it is linked into the profile, so leaving early frees
  // it.
  std::unique_ptr<Scheme> scheme(new (std::nothrow) Scheme{});
  if (!profile || !scheme) return false;
  for (const XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (!readByRule(kSchemeFields, child, *scheme)) {
      // The scheme is dropped and the rest of its cell is not read; the profile goes on.
      message(child, unknownTag(kEcmUnknown, child));
      warning(cell, "priority scheme discarded");
      // Emptying the pointer makes the append below skip this scheme while the function still
      // returns true. If the second of three cells has an unknown child, the profile ends up with
      // the first and third.
      scheme.reset();
      break;
    }
  }
  if (scheme) {
    // Appending at the end keeps the schemes in file order. The walk starts at the address of the
    // head pointer, so an empty list needs no case of its own, and release() passes ownership to
    // the profile's list.
    Scheme** tail = &profile->prioritySchemes;
    while (*tail) tail = &(*tail)->next;
    *tail = scheme.release();
  }
  traceExit("CalibDb::parseEntryAecEcmPriorityScheme");
  return true;
}
