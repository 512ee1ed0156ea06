// Calibration XML reader: what the entries share (cell counts, rejections, profile cells).
#pragma once

#include <string>

#include "calib/calib_db.h"
#include "calib/calib_xml_fields.h"

namespace calibdb {

// The count of a cell list from its "size"; an invalid size reads no cell (warned).
int cellCount(const tinyxml2::XMLElement* list);

// Warns that the store refused a record: kind, name, reason and code.
void warnRejected(const tinyxml2::XMLElement* where, const char* kind, const char* name,
                  int status, const char* reason);

// Reads a name list's notes into warnings.
void warnNameList(const tinyxml2::XMLElement* where, unsigned notes, size_t limit);

// One profile cell: every child by the table, then the record goes to the store.
template <typename Record, size_t N>
bool readProfileCell(CalibDbStore** handle, const tinyxml2::XMLElement* cell, const char* step,
                     const FieldRule<Record> (&rules)[N], const char* prefix,
                     int (*add)(const Record*, CalibDbStore*, const char**), const char* kind,
                     const char* suffix = ")") {
  traceEnter(step);
  Record record{};
  if (!readCellFields(cell, rules, record, prefix, suffix)) return false;
  if (handle && *handle) {
    const char* reason = "";
    const int status = add(&record, *handle, &reason);
    if (status != kCalibDbOk) warnRejected(cell, kind, record.name, status, reason);
  }
  traceExit(step);
  return true;
}

}  // namespace calibdb
