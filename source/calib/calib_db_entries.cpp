// Calibration XML reader: helpers shared by the entries.
#include "calib/calib_db_entries.h"

namespace calibdb {

int cellCount(const tinyxml2::XMLElement* list) {
  // The problem is only reported here; the caller still gets the number from xmlTagSize and passes
  // it to parseEntryCell as the limit.
  const char* problem = xmlTagSizeProblem(list);
  if (problem) warning(list, std::string("list \"") + list->Name() + "\" not read: " + problem);
  return xmlTagSize(list);
}

void warnRejected(const tinyxml2::XMLElement* where, const char* kind, const char* name,
                  int status, const char* reason) {
  warning(where, std::string(kind) + " \"" + name + "\" not stored: " + reason + " (" +
                     std::to_string(status) + ")");
}

void warnNameList(const tinyxml2::XMLElement* where, unsigned notes, size_t limit) {
  // The notes are independent bits, so one list can give up to three warnings. The limit appears
  // in the text of this one alone.
  if (notes & kNoteWordCut) {
    warning(where, "a name longer than " + std::to_string(limit) + " characters was cut");
  }
  if (notes & kNoteLastWordSkipped) {
    warning(where, "the last name has one character and is not read");
  }
  if (notes & kNoteValuesReset) warning(where, "no name could be read; the list is empty");
}

}  // namespace calibdb
