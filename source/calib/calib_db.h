// Calibration XML reader: turns a calibration file into the store behind calibDbHandle.
//
// Every entry reads one element into a local record and hands it to the store; the reader keeps
// no state between calls. Trace and messages go to the console stream, diagnostics to the
// diagnostic stream (calib_report.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calib/calib_db_store.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// How a read ended: a file that is no calibration file at all is told apart from one that
// failed inside an entry (whose earlier records stay in the store).
enum class CalibDbReadResult {
  Ok,
  Unreadable,          // the file could not be opened or read
  NotCalibrationFile,  // not well-formed XML, empty, no root, or a root other than "matfile"
  EntryFailed,         // an entry failed; the store keeps what was added before
};

// How the sensor entry treats children it does not read: names known without a record
// (passed over silently), and whether a child of any other name ends the read (false: its
// message is written and the next child is read).
struct CalibSensorEntryRules {
  std::vector<std::string> quietChildren;
  bool unknownEndsRead;
};

class CalibDb {
 public:
  using CellCallback = bool (*)(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                                void* userData);

  // Creates a new store (releasing and freeing a previous one) and reads the file into it;
  // true when every entry present was read without failure.
  static bool CreateCalibDb(const std::string& fileName);
  static CalibDbReadResult LoadCalibDb(const std::string& fileName);
  // The same on bytes in memory; `sourceName` names them in diagnostics.
  static CalibDbReadResult LoadCalibDbFromMemory(const char* data, size_t size,
                                                 const std::string& sourceName);

  // Reads at most `count` "cell" children of `list` through `callback`.
  static bool parseEntryCell(CalibDbStore** handle, const tinyxml2::XMLElement* list, int count,
                             CellCallback callback, void* userData);

  static bool parseEntryHeader(const tinyxml2::XMLElement* header);
  static bool parseEntryResolution(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                                   void* userData);
  static bool parseEntrySensor(const tinyxml2::XMLElement* sensor);
  static bool parseEntrySystem(const tinyxml2::XMLElement* system);

  static bool parseEntryAec(const tinyxml2::XMLElement* aec);
  static bool parseEntryAecEcm(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                               void* userData);
  static bool parseEntryAecEcmPriorityScheme(CalibDbStore** handle,
                                             const tinyxml2::XMLElement* cell, void* profile);

  static bool parseEntryAwb(const tinyxml2::XMLElement* awb);
  static bool parseEntryAwbGlobals(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                                   void* userData);
  static bool parseEntryAwbIllumination(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                                        void* userData);
  static bool parseEntryAwbIlluminationAlsc(CalibDbStore** handle,
                                            const tinyxml2::XMLElement* cell,
                                            void* illumination);

  static bool parseEntryLsc(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                            void* userData);
  static bool parseEntryCc(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                           void* userData);
  static bool parseEntryBls(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                            void* userData);
  static bool parseEntryCac(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                            void* userData);
  static bool parseEntryDpf(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                            void* userData);
  static bool parseEntryDpcc(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                             void* userData);
  static bool parseEntryDpccRegisters(CalibDbStore** handle, const tinyxml2::XMLElement* cell,
                                      void* profile);

  // One child of "sensor" as both builds' sensor entries see it.
  enum class SensorChild {
    Read,     // a known child, read (or only traced) successfully
    Failed,   // a known child whose reading failed (its message is written)
    Skipped,  // a quiet child of the rules, nothing written
    Unknown,  // any other name, nothing written yet
  };
  static SensorChild parseSensorChild(const tinyxml2::XMLElement* child);

  // The rules parseEntrySensor follows; the current program's ("HDR" quiet, unknown
  // children passed over) until a program sets its own.
  static void setSensorEntryRules(const CalibSensorEntryRules& rules);
  static const CalibSensorEntryRules& currentSensorEntryRules();

 private:
  static CalibDbReadResult readDocument(const tinyxml2::XMLDocument& document);
};
