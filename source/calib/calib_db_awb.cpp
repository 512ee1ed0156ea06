// Calibration XML reader: the white-balance entry, its settings per resolution and its
// illuminations with their curves and profile lists.
#include <cstring>
#include <new>

#include "calib/calib_db.h"
#include "calib/calib_db_entries.h"

using namespace calibdb;
using tinyxml2::XMLElement;

namespace {

// The comparison is exact and case-sensitive: tag names must be spelt as in the tables, whereas
// text values are upper-cased by their readers.
bool is(const XMLElement* element, const char* name) {
  return std::strcmp(element->Name(), name) == 0;
}

// Whether the element meets the condition; warns why when it does not.
bool meets(const XMLElement* element, Condition condition) {
  // An empty problem text means the condition holds, so one string gives both the verdict and the
  // detail of the warning.
  const std::string problem = conditionProblem(element, condition);
  if (!problem.empty()) warnConditionFailed(element, problem);
  return problem.empty();
}

// ---- settings per resolution ("globals" cells)

using Globals = CalibDbAwbGlobals;

// Each row ties a tag name to the condition on its element and to the function that reads it. A
// row with acceptField names no member of the record: the tag counts as known, but the table gives
// its value no place to go.
const FieldRule<Globals> kGlobalsFields[] = {
    {"name", Condition::Char, textField<&Globals::name>},
    {"resolution", Condition::Char, textField<&Globals::resolution>},
    {"sensorFilename", Condition::Char, acceptField<Globals>},
    {"SVDMeanValue", Condition::Double, numberField<&Globals::SVDMeanValue>},
    {"PCAMatrix", Condition::Double, numberField<&Globals::PCAMatrix>},
    {"CenterLine", Condition::Double, numberField<&Globals::CenterLine>},
    {"K_Factor", Condition::Double, numberField<&Globals::K_Factor>},
    {"fRgProjIndoorMin", Condition::Double, numberField<&Globals::fRgProjIndoorMin>},
    {"fRgProjOutdoorMin", Condition::Double, numberField<&Globals::fRgProjOutdoorMin>},
    {"fRgProjMax", Condition::Double, numberField<&Globals::fRgProjMax>},
    {"fRgProjMaxSky", Condition::Double, numberField<&Globals::fRgProjMaxSky>},
    {"awb_clip_outdoor", Condition::Char, upperTextField<&Globals::awb_clip_outdoor>},
    {"RegionSize", Condition::Double, numberField<&Globals::RegionSize>},
    {"RegionSizeInc", Condition::Double, numberField<&Globals::RegionSizeInc>},
    {"RegionSizeDec", Condition::Double, numberField<&Globals::RegionSizeDec>},
};

// These rows apply to the children of an "IIR" element, yet they fill the same record as the table
// above. The two tables share no names, so a damping tag placed directly in the cell finds no row.
const FieldRule<Globals> kIirFields[] = {
    {"DampCoefAdd", Condition::Double, numberField<&Globals::DampCoefAdd>},
    {"DampCoefSub", Condition::Double, numberField<&Globals::DampCoefSub>},
    {"DampFilterThreshold", Condition::Double, numberField<&Globals::DampFilterThreshold>},
    {"DampingCoefMin", Condition::Double, numberField<&Globals::DampingCoefMin>},
    {"DampingCoefMax", Condition::Double, numberField<&Globals::DampingCoefMax>},
    {"DampingCoefInit", Condition::Double, numberField<&Globals::DampingCoefInit>},
    {"ExpPriorFilterSizeMax", Condition::Double, numberField<&Globals::ExpPriorFilterSizeMax>},
    {"ExpPriorFilterSizeMin", Condition::Double, acceptField<Globals>},
    {"ExpPriorMiddle", Condition::Double, numberField<&Globals::ExpPriorMiddle>},
};

// The curve arrays of a settings cell. A leading array's count is kept in the record; the
// arrays paired with it are stored with that count, so each must hold at least as many values.
struct Curve {
  const char* name;
  float* Globals::*array;
  // A paired array points at the same member as its leader, so the pair check reads the needed
  // count here without going through the leader's row.
  uint16_t Globals::*count;  // the leading array's count
  int leader;                // index of the leading array, -1 for a leader
};
// The numbers in the last column are positions in this table, so inserting or moving a row means
// renumbering them. For example, the six rows from "afCbMinRegionMax" on carry 8, the position of
// "afFade2", counting from 0.
const Curve kCurves[] = {
    {"afRg1", &Globals::afRg1, &Globals::afRg1Count, -1},
    {"afMaxDist1", &Globals::afMaxDist1, &Globals::afRg1Count, 0},
    {"afRg2", &Globals::afRg2, &Globals::afRg2Count, -1},
    {"afMaxDist2", &Globals::afMaxDist2, &Globals::afRg2Count, 2},
    {"afGlobalFade1", &Globals::afGlobalFade1, &Globals::afGlobalFade1Count, -1},
    {"afGlobalGainDistance1", &Globals::afGlobalGainDistance1, &Globals::afGlobalFade1Count, 4},
    {"afGlobalFade2", &Globals::afGlobalFade2, &Globals::afGlobalFade2Count, -1},
    {"afGlobalGainDistance2", &Globals::afGlobalGainDistance2, &Globals::afGlobalFade2Count, 6},
    {"afFade2", &Globals::afFade2, &Globals::afFade2Count, -1},
    {"afCbMinRegionMax", &Globals::afCbMinRegionMax, &Globals::afFade2Count, 8},
    {"afCrMinRegionMax", &Globals::afCrMinRegionMax, &Globals::afFade2Count, 8},
    {"afMaxCSumRegionMax", &Globals::afMaxCSumRegionMax, &Globals::afFade2Count, 8},
    {"afCbMinRegionMin", &Globals::afCbMinRegionMin, &Globals::afFade2Count, 8},
    {"afCrMinRegionMin", &Globals::afCrMinRegionMin, &Globals::afFade2Count, 8},
    {"afMaxCSumRegionMin", &Globals::afMaxCSumRegionMin, &Globals::afFade2Count, 8},
};
// Also sizes the bookkeeping arrays of LocalGlobals, which are indexed like the table and so grow
// with it.
constexpr size_t kCurveCount = sizeof(kCurves) / sizeof(kCurves[0]);

constexpr const char* kAwbUnknown = "parse error in AWB section (unknow tag: ";
constexpr const char* kIirUnknown = "parse error in AWB GLOBALS - IIR section (unknow tag: ";

// The record under construction, with what the pair check needs to know about each curve. The
// destructor releases the arrays on every way out, early failures included. It also does so after
// a successful add, which works because the store copies the values instead of taking over the
// pointers.
struct LocalGlobals {
  Globals record{};
  // Values allocated per curve, by position in kCurves. An array that was not given keeps 0, so it
  // fails the check as soon as its leader has values.
  int lengths[kCurveCount]{};
  // Borrowed from the XML document and used to place warnings; null for an array that was not
  // given.
  const XMLElement* elements[kCurveCount]{};
  ~LocalGlobals() { calibDbFreeArrays(&record); }
};

// A new array of the element's count, read once per cell.
bool readCurve(const XMLElement* element, size_t index, LocalGlobals& local) {
  const Curve& curve = kCurves[index];
  if (!meets(element, Condition::Double)) return false;
  // The record starts zeroed, so a pointer that is set means this curve was already read. Going on
  // would overwrite that pointer and lose the first allocation.
  if (local.record.*curve.array) {
    warning(element, std::string("\"") + curve.name + "\" given twice in one cell");
    return false;
  }
  const int count = xmlTagSize(element);
  // The trailing parentheses zero the values, so no element is left indeterminate if the reading
  // stops early. A failed allocation gives null here instead of an exception, and the cell is
  // refused.
  float* values = new (std::nothrow) float[count]();
  if (!values) return false;
  // The record owns the array before any number is read, so when readNumbers fails the destructor
  // of LocalGlobals still releases it.
  local.record.*curve.array = values;
  local.lengths[index] = count;
  local.elements[index] = element;
  // A paired array leaves the count alone. If it wrote its own length there, the later check would
  // compare that length with itself and miss a short array.
  if (curve.leader < 0) local.record.*curve.count = static_cast<uint16_t>(count);
  return readNumbers(element, values, count);
}

// Every array paired with a leader must hold the leader's count: the store copies that many.
bool checkCurvePairs(const XMLElement* cell, const LocalGlobals& local) {
  // Runs over the table after the whole cell was read, because a paired array may come before its
  // leader in the XML. With 5 values in "afRg1", an "afMaxDist1" of 4 fails and one of 6 passes,
  // its last value lying beyond the count. Without the leader the count is 0 and any length
  // passes.
  for (size_t i = 0; i < kCurveCount; ++i) {
    const Curve& curve = kCurves[i];
    const int needed = local.record.*curve.count;
    if (curve.leader < 0 || local.lengths[i] >= needed) continue;
    // Points at the short array itself, or at the cell when the array is missing altogether.
    const XMLElement* where = local.elements[i] ? local.elements[i] : cell;
    warning(where, std::string("\"") + curve.name + "\" holds " +
                       std::to_string(local.lengths[i]) + " values, \"" +
                       kCurves[curve.leader].name + "\" " + std::to_string(needed));
    // The cell is refused with the same wording as for an unknown tag, naming the short curve; the
    // warning before it carries the actual lengths.
    message(where, std::string(kAwbUnknown) + curve.name + ")");
    return false;
  }
  return true;
}

// ---- illuminations

using Illumination = CalibDbAwbIllumination;

bool readDoorType(const XMLElement* element, Illumination& illumination) {
  if (!requireText(element)) return false;
  // Upper-casing lets "Indoor" and "INDOOR" select the same value.
  const std::string text = xmlTagTextUpper(element);
  if (text == "INDOOR") {
    illumination.doorType = 1;
  } else if (text == "OUTDOOR") {
    illumination.doorType = 0;
  } else {
    // An unknown text is reported but does not fail the cell. The member keeps its earlier value,
    // which is 0 in a fresh record, the same as for "OUTDOOR".
    message(element, "invalid illumination doortype (" + text + ")");
  }
  return true;
}

bool readAwbType(const XMLElement* element, Illumination& illumination) {
  if (!requireText(element)) return false;
  const std::string text = xmlTagTextUpper(element);
  // Handled like the door type: an unknown text is reported and the member keeps its value, which
  // in a fresh record is 0, the same as "MANUAL".
  if (text == "MANUAL") {
    illumination.awbType = 0;
  } else if (text == "AUTO") {
    illumination.awbType = 1;
  } else {
    message(element, "invalid AWB type (" + text + ")");
  }
  return true;
}

// Covers the plain children of an illumination cell. The groups "GMM", "sat_CT", "vig_CT", "aLSC"
// and "aCC" are picked out by parseEntryAwbIllumination before this table is asked.
const FieldRule<Illumination> kIlluminationFields[] = {
    {"name", Condition::Char, upperTextField<&Illumination::name>},
    {"doorType", Condition::Char, readDoorType},
    {"awbType", Condition::Char, readAwbType},
    {"manualWB", Condition::Double, numberField<&Illumination::manualWB>},
    {"manualccMatrix", Condition::Double, numberField<&Illumination::manualccMatrix>},
    {"manualccOffsets", Condition::Double, numberField<&Illumination::manualccOffsets>},
};

// readGroup takes a table of exactly four rows, so adding a row here also needs a change to its
// parameter, or the call no longer compiles.
const FieldRule<Illumination> kGaussianFields[] = {
    {"GaussianMeanValue", Condition::Double, numberField<&Illumination::GaussianMeanValue>},
    {"invCovMatrix", Condition::Double, numberField<&Illumination::invCovMatrix>},
    {"GaussianScalingFactor", Condition::Double,
     numberField<&Illumination::GaussianScalingFactor>},
    {"tau", Condition::Double, numberField<&Illumination::tau>},
};

constexpr const char* kIlluminationUnknown =
    "parse error in AWB illumination section (unknow tag: ";
constexpr const char* kGaussianUnknown =
    "parse error in AWB gaussian mixture modell section (unknow tag: ";

// Works like LocalGlobals: the record is filled here, handed to the store and its arrays released
// by the destructor on every return. The two lengths stand beside the record because it has a
// count for "gains" alone.
struct LocalIllumination {
  Illumination record{};
  // Stays 0 while no "sat" was read, which checkCurveGroup treats as a curve without ordinates.
  int satLength = 0;
  int vigLength = 0;
  ~LocalIllumination() { calibDbFreeArrays(&record); }
};

// A curve group ("sat_CT", "vig_CT"): "gains" makes the curve's abscissas and count, the
// values element ("sat", "vig") its ordinates with their own length.
struct CurveGroup {
  // Also the name shown in the message when the ordinates are too short.
  const char* valuesName;
  const char* unknownPrefix;
  uint16_t Illumination::*count;
  float* Illumination::*gains;
  float* Illumination::*values;
  // A member of LocalIllumination, not of the record: the length is needed for the check and is
  // not part of what gets stored.
  int LocalIllumination::*valuesLength;
};
// With member pointers in the description, one reader and one check serve both curves; the two
// constants differ in names, message and targets.
const CurveGroup kSaturationCurve = {
    "sat", "parse error in AWB saturation curve section (unknow tag: ", &Illumination::satCount,
    &Illumination::satGains, &Illumination::sat, &LocalIllumination::satLength};
const CurveGroup kVignettingCurve = {
    "vig", "parse error in AWB vignetting curve section (unknow tag: ", &Illumination::vigCount,
    &Illumination::vigGains, &Illumination::vig, &LocalIllumination::vigLength};

// Reads into the array, making it with the element's count when it does not exist yet.
bool readCurveArray(const XMLElement* element, float*& array, int& length) {
  // When the tag comes a second time, the array is reused and the length it was made with goes to
  // readNumbers, not the size stated by the new element. The caller's length therefore keeps
  // describing the real allocation.
  if (!array) {
    const int count = xmlTagSize(element);
    array = new (std::nothrow) float[count]();
    if (!array) return false;
    length = count;
  }
  return readNumbers(element, array, length);
}

// Fills one curve from its group, in any order of children. An unknown tag, a failed condition, a
// failed allocation and a failed reading all end in the same message and refuse the illumination.
// The lengths are compared later by checkCurveGroup, so a repeated group simply continues on the
// same arrays.
bool readCurveGroup(const XMLElement* group, const CurveGroup& curve, LocalIllumination& local) {
  Illumination& record = local.record;
  for (const XMLElement* child = group->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    bool read = false;
    if (is(child, "gains") && meets(child, Condition::Double)) {
      // Starts from the stored count so that a second "gains" keeps the length of the existing
      // array; for a first one readCurveArray replaces the 0.
      int length = record.*curve.count;
      read = readCurveArray(child, record.*curve.gains, length);
      record.*curve.count = static_cast<uint16_t>(length);
    } else if (is(child, curve.valuesName) && meets(child, Condition::Double)) {
      read = readCurveArray(child, record.*curve.values, local.*curve.valuesLength);
    }
    if (!read) {
      message(child, unknownTag(curve.unknownPrefix, child));
      return false;
    }
  }
  return true;
}

// The ordinates are stored with the count of "gains", so they must hold at least that many.
bool checkCurveGroup(const XMLElement* cell, const CurveGroup& curve,
                     const LocalIllumination& local) {
  const int needed = local.record.*curve.count;
  const int length = local.*curve.valuesLength;
  // An illumination without the curve passes, since both numbers are 0. Ten gains with no
  // ordinates fail, as 0 is less than 10; more ordinates than gains are accepted.
  if (length >= needed) return true;
  warning(cell, std::string("\"") + curve.valuesName + "\" holds " + std::to_string(length) +
                    " values, \"gains\" " + std::to_string(needed));
  message(cell, std::string(curve.unknownPrefix) + curve.valuesName + ")");
  return false;
}

// Reads a group whose children all follow one table, straight into the illumination's record. It
// reports the failing child itself, so the caller just returns false without a second message.
bool readGroup(const XMLElement* group, const FieldRule<Illumination> (&rules)[4],
               Illumination& record, const char* unknownPrefix) {
  for (const XMLElement* child = group->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (!readByRule(rules, child, record)) {
      message(child, unknownTag(unknownPrefix, child));
      return false;
    }
  }
  return true;
}

bool readCcProfileLists(const XMLElement* group, Illumination& record) {
  for (const XMLElement* child = group->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    // The tests run from left to right, so the type and text of an element are looked at only when
    // its name fits. Any failure refuses the whole illumination.
    if (!is(child, "CC_PROFILE_LIST") || !meets(child, Condition::Char) || !requireText(child)) {
      message(child, unknownTag("parse error in AWB aCC (", child));
      return false;
    }
    unsigned notes = 0;
    // Names are upper-cased before splitting, as the colour-correction profiles' own names are
    // when read, so references match whatever the case in the XML. With several lists, the count
    // is that of the last one.
    record.ccProfileCount = parseStringList10(xmlTagTextUpper(child), record.CC_PROFILE_LIST,
                                              &notes);
    warnNameList(child, notes, kCalibTextLength);
  }
  return true;
}

}  // namespace

// Hands each list of cells to parseEntryCell, which calls the matching cell parser. An unknown tag
// at this level is reported and passed over, while a failing cell ends the entry. Cells parsed
// before a failure have already gone to the store, because each one is added as soon as it is
// complete.
bool CalibDb::parseEntryAwb(const XMLElement* awb) {
  traceEnter("CalibDb::parseEntryAwb");
  for (const XMLElement* child = awb->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (is(child, "globals")) {
      if (!parseEntryCell(&calibDbHandle, child, cellCount(child), &parseEntryAwbGlobals,
                          nullptr)) {
        message(child, unknownTag("parse error in AWB globals (", child));
        return false;
      }
    } else if (is(child, "illumination")) {
      if (!parseEntryCell(&calibDbHandle, child, cellCount(child), &parseEntryAwbIllumination,
                          nullptr)) {
        message(child, unknownTag("parse error in AWB illumination (", child));
        return false;
      }
    } else {
      message(child, unknownTag("parse error in AWB section (unknow tag: ", child));
    }
  }
  traceExit("CalibDb::parseEntryAwb");
  return true;
}

// Collects one settings cell in a local record and adds it to the store only when every child was
// read and the curve pairs agree.
bool CalibDb::parseEntryAwbGlobals(CalibDbStore** handle, const XMLElement* cell, void*) {
  traceEnter("CalibDb::parseEntryAwbGlobals");
  LocalGlobals local;
  for (const XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    bool read = false;
    // Ends at kCurveCount when the tag names no curve; below that it is the position shared by the
    // table and the bookkeeping arrays.
    size_t curve = 0;
    while (curve < kCurveCount && !is(child, kCurves[curve].name)) ++curve;
    if (curve < kCurveCount) {
      read = readCurve(child, curve, local);
    } else if (is(child, "IIR")) {
      for (const XMLElement* item = child->FirstChildElement(); item;
           item = item->NextSiblingElement()) {
        // A bad item returns at once with the IIR wording, so the general message for the cell is
        // not added on top. An "IIR" without children is accepted.
        if (!readByRule(kIirFields, item, local.record)) {
          message(item, unknownTag(kIirUnknown, item));
          return false;
        }
      }
      read = true;
    } else {
      read = readByRule(kGlobalsFields, child, local.record);
    }
    if (!read) {
      message(child, unknownTag(kAwbUnknown, child));
      return false;
    }
  }
  if (!checkCurvePairs(cell, local)) return false;
  // Without a store the cell is still read and checked in full, and its result is dropped.
  if (handle && *handle) {
    const char* reason = "";
    const int status = calibDbAddAwbGlobals(&local.record, *handle, &reason);
    // A refused record becomes a warning and the cell still counts as read, so the cells after it
    // are not lost.
    if (status != kCalibDbOk) {
      warnRejected(cell, "AWB globals", local.record.name, status, reason);
    }
  }
  traceExit("CalibDb::parseEntryAwbGlobals");
  return true;
}

// Builds one illumination from plain fields and nested groups. The nested parsers all write into
// the same local record, and the store receives it once, after the last child and both curve
// checks.
bool CalibDb::parseEntryAwbIllumination(CalibDbStore** handle, const XMLElement* cell, void*) {
  traceEnter("CalibDb::parseEntryAwbIllumination");
  LocalIllumination local;
  Illumination& record = local.record;
  for (const XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (is(child, "GMM")) {
      if (!readGroup(child, kGaussianFields, record, kGaussianUnknown)) return false;
    } else if (is(child, "sat_CT")) {
      if (!readCurveGroup(child, kSaturationCurve, local)) return false;
    } else if (is(child, "vig_CT")) {
      if (!readCurveGroup(child, kVignettingCurve, local)) return false;
    } else if (is(child, "aLSC")) {
      // The record travels as user data, so the nested cells fill its profile table directly. This
      // has to happen before the record is added, since the store gets whatever the table holds at
      // that moment.
      if (!parseEntryCell(handle, child, cellCount(child), &parseEntryAwbIlluminationAlsc,
                          &record)) {
        message(child, unknownTag("parse error in AWB aLSC (", child));
        return false;
      }
    } else if (is(child, "aCC")) {
      if (!readCcProfileLists(child, record)) return false;
    } else if (!readByRule(kIlluminationFields, child, record)) {
      message(child, unknownTag(kIlluminationUnknown, child));
      return false;
    }
  }
  // Checked after the loop because "gains" and its ordinates may come in either order. The second
  // curve is not examined when the first fails.
  if (!checkCurveGroup(cell, kSaturationCurve, local) ||
      !checkCurveGroup(cell, kVignettingCurve, local)) {
    return false;
  }
  if (handle && *handle) {
    const char* reason = "";
    const int status = calibDbAddIllumination(&record, *handle, &reason);
    if (status != kCalibDbOk) warnRejected(cell, "illumination", record.name, status, reason);
  }
  traceExit("CalibDb::parseEntryAwbIllumination");
  return true;
}

bool CalibDb::parseEntryAwbIlluminationAlsc(CalibDbStore** handle, const XMLElement* cell,
                                            void* userData) {
  traceEnter("CalibDb::parseEntryAwbIlluminationAlsc");
  auto* illumination = static_cast<Illumination*>(userData);
  // The cell has no record of its own: without the illumination passed by the caller there is
  // nowhere to put the list.
  if (!illumination) return false;
  int index = -1;
  std::string profiles;
  bool hasProfiles = false;
  for (const XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const bool known = is(child, "LSC_PROFILE_LIST") || is(child, "resolution");
    // An unknown tag and a known tag without text both leave this null and share the message
    // below.
    const char* text = known ? requireText(child) : nullptr;
    if (!text) {
      message(child, std::string("unknown aLSC tag: ") + child->Name());
      return false;
    }
    if (is(child, "LSC_PROFILE_LIST")) {
      // The list is only kept here and split after the loop, because the row it belongs to depends
      // on the resolution, which may follow it.
      profiles = xmlTagTextUpper(child);
      hasProfiles = true;
    } else {
      // Reset before each lookup, so a second "resolution" that is not found cannot fall back on
      // the index of the first. The name is looked up as written, without upper-casing, as
      // resolution names are stored.
      index = -1;
      calibDbGetResolutionIndex(text, &index, handle ? *handle : nullptr);
    }
  }
  // Only the first four resolutions have a row in the tables.
  std::string skip;
  if (!hasProfiles) {
    skip = "no \"LSC_PROFILE_LIST\"";
  } else if (index < 0) {
    skip = "its resolution is not in the store";
  } else if (index >= static_cast<int>(kCalibLscResolutionSlots)) {
    // The index counts from 0 and the message from 1: index 4 is reported as number 5.
    skip = "its resolution is number " + std::to_string(index + 1) + ", past the fourth";
  }
  // A cell that cannot be placed is skipped with a warning and reported as read, so the rest of
  // the illumination survives.
  if (!skip.empty()) {
    warning(cell, "aLSC cell skipped: " + skip);
    traceExit("CalibDb::parseEntryAwbIlluminationAlsc");
    return true;
  }
  // Must stay a reference to the array: the sizeof in the memset below then covers the whole row
  // of names, where a pointer would give just the pointer's size.
  auto& row = illumination->LSC_PROFILE_LIST[index];
  if (illumination->lscProfileCount[index] > 0 || row[0][0] != '\0') {
    warning(cell, "aLSC cell replaces the profile list of resolution number " +
                      std::to_string(index + 1));
  }
  // Clears the names of an earlier cell for the same resolution; otherwise a shorter new list
  // would leave the old tail behind it.
  std::memset(row, 0, sizeof(row));
  unsigned notes = 0;
  illumination->lscProfileCount[index] = parseStringList5(profiles, row, &notes);
  warnNameList(cell, notes, kCalibLscNameLength);
  // Counts placed cells, never past the rows there are (the firmware walks that many rows).
  if (illumination->alscCount < static_cast<int>(kCalibLscResolutionSlots)) {
    ++illumination->alscCount;
  }
  traceExit("CalibDb::parseEntryAwbIlluminationAlsc");
  return true;
}
