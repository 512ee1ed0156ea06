// Calibration XML reader: the sensor entry, which dispatches the sensor's children.
// The child dispatch is shared; which further children are known and what an unknown
// child does come from the program's rules (CalibDb::setSensorEntryRules).
#include <cstring>
#include <string>

#include "calib/calib_db.h"
#include "calib/calib_db_entries.h"

using namespace calibdb;
using tinyxml2::XMLElement;

namespace {

// Cell lists of profiles; a failed list writes its section's message when it has one.
struct SensorList {
  const char* name;
  CalibDb::CellCallback callback;
  const char* failurePrefix;
};
const SensorList kSensorLists[] = {
    {"LSC", &CalibDb::parseEntryLsc, nullptr},
    {"CC", &CalibDb::parseEntryCc, nullptr},
    {"BLS", &CalibDb::parseEntryBls, "parse error in BLS section (unknow tag: "},
    {"CAC", &CalibDb::parseEntryCac, "parse error in CAC section (unknow tag: "},
    {"DPF", &CalibDb::parseEntryDpf, "parse error in DPF section (unknow tag: "},
    {"DPCC", &CalibDb::parseEntryDpcc, "parse error in DPCC section (unknow tag: "},
};

// Children that are only named on the console.
const char* const kNamedOnly[] = {"AF", "DEGAMMA", "WDR"};

bool is(const XMLElement* element, const char* name) {
  return std::strcmp(element->Name(), name) == 0;
}

// The static is filled from the defaults on the first call and handed out by reference, so
// setSensorEntryRules writes the same object that parsing reads, and a change applies to every
// CalibDb.
CalibSensorEntryRules& activeRules() {
  static CalibSensorEntryRules rules = CalibDb::currentSensorEntryRules();
  return rules;
}

}  // namespace

// Tests the built-in names first and the quiet names last, so listing "AWB" in quietChildren would
// not skip it. The result tells parseEntrySensor whether to go on, stop or report the tag.
CalibDb::SensorChild CalibDb::parseSensorChild(const XMLElement* child) {
  if (is(child, "AWB")) return parseEntryAwb(child) ? SensorChild::Read : SensorChild::Failed;
  for (const SensorList& list : kSensorLists) {
    if (!is(child, list.name)) continue;
    if (parseEntryCell(&calibDbHandle, child, cellCount(child), list.callback, nullptr)) {
      return SensorChild::Read;
    }
    if (list.failurePrefix) message(child, unknownTag(list.failurePrefix, child));
    return SensorChild::Failed;
  }
  for (const char* name : kNamedOnly) {
    if (!is(child, name)) continue;
    // The contents of these children are not read, yet they count as Read so that the sensor loop
    // moves on.
    consoleText(std::string("tag: ") + name);
    return SensorChild::Read;
  }
  if (is(child, "AEC")) {
    consoleText("tag: AEC");
    return parseEntryAec(child) ? SensorChild::Read : SensorChild::Failed;
  }
  for (const std::string& name : activeRules().quietChildren) {
    if (name == child->Name()) return SensorChild::Skipped;
  }
  return SensorChild::Unknown;
}

// Stops at the first child that fails, without the exit trace and without undoing what earlier
// children stored.
bool CalibDb::parseEntrySensor(const XMLElement* sensor) {
  traceEnter("CalibDb::parseEntrySensor");
  for (const XMLElement* child = sensor->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    switch (parseSensorChild(child)) {
      case SensorChild::Failed:
        return false;
      case SensorChild::Unknown:
        message(child, unknownTag("parse error in header section (unknow tag: ", child));
        // With children AWB, FOO, CC and the default rules, FOO is reported and CC is still read;
        // with unknownEndsRead set, the read fails at FOO and CC is not reached.
        if (activeRules().unknownEndsRead) return false;
        break;
      case SensorChild::Read:
      case SensorChild::Skipped:
        break;
    }
  }
  traceExit("CalibDb::parseEntrySensor");
  return true;
}

// Returns the built-in defaults, not rules set later, so passing the result to setSensorEntryRules
// restores them.
const CalibSensorEntryRules& CalibDb::currentSensorEntryRules() {
  static const CalibSensorEntryRules rules = {{"HDR"}, false};
  return rules;
}

void CalibDb::setSensorEntryRules(const CalibSensorEntryRules& rules) { activeRules() = rules; }
