// Calibration XML reader: the frame (file, document, root) and the header, resolution and
// system entries.
#include <cstdio>
#include <cstring>
#include <memory>

#include "calib/calib_db.h"
#include "calib/calib_db_entries.h"

using namespace calibdb;
using tinyxml2::XMLElement;

namespace {

// Shared by every failure before the first entry is parsed: an unreadable file, bad XML, no root
// or a wrong root. The detail passed beside it tells them apart.
constexpr const char* kNotCalibrationFile = "Error: Not a calibration data file";

// The header texts, read into a local copy that reaches the store only when the whole
// header was read.
struct HeaderTexts {
  // Each array has one character more than its limit, for the terminator. parseEntryHeader copies
  // these arrays whole, so their sizes must fit the store's members of the same names.
  char creation_date[kCalibDateLength + 1];
  char creator[kCalibCreatorLength + 1];
  char generator_version[kCalibTextLength + 1];
  char sensor_name[kCalibTextLength + 1];
  char sample_name[kCalibTextLength + 1];
};

const FieldRule<HeaderTexts> kHeaderFields[] = {
    {"creation_date", Condition::Char, textField<&HeaderTexts::creation_date>},
    {"creator", Condition::Char, textField<&HeaderTexts::creator>},
    {"generator_version", Condition::Char, textField<&HeaderTexts::generator_version>},
    {"sensor_name", Condition::Char, textField<&HeaderTexts::sensor_name>},
    {"sample_name", Condition::Char, textField<&HeaderTexts::sample_name>},
};

using Resolution = CalibDbResolution;
// "framerate" has two rows because it may come as a number or as a cell; the cell form sets it to
// 0 without looking inside.
const FieldRule<Resolution> kResolutionFields[] = {
    {"name", Condition::Char, textField<&Resolution::name>},
    {"width", Condition::Double, numberField<&Resolution::width>},
    {"height", Condition::Double, numberField<&Resolution::height>},
    {"framerate", Condition::Double, numberField<&Resolution::framerate>},
    {"framerate", Condition::Cell,
     [](const XMLElement*, Resolution& r) {
       r.framerate = 0;
       return true;
     }},
    {"id", Condition::None, decimalField<&Resolution::id>},
};

bool readFile(const std::string& fileName, std::string* bytes, std::string* problem) {
  // The pointer closes the file on every return, including the one after a read error.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!file) {
    *problem = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  char chunk[65536];
  // The file is taken in pieces, so its size need not be known. For example, 150000 bytes arrive
  // as 65536, 65536 and 18928, and the next read gives 0.
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) bytes->append(chunk, got);
  // fread gives 0 both at the end of the file and on an error; without this test a partly read
  // file would be parsed as if it were complete.
  if (std::ferror(file.get())) {
    *problem = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  return true;
}

CalibDbReadResult parseBytes(const char* data, size_t size,
                             CalibDbReadResult (*read)(const tinyxml2::XMLDocument&)) {
  tinyxml2::XMLDocument document;
  if (size == 0 || document.Parse(data, size) != tinyxml2::XML_SUCCESS) {
    const std::string detail = size == 0 ? "the file is empty" : document.ErrorStr();
    messageAtLine(size == 0 ? 0 : document.ErrorLineNum(), kNotCalibrationFile, detail);
    return CalibDbReadResult::NotCalibrationFile;
  }
  // The document lives in this function, so the reader must not keep pointers to its elements
  // after it returns.
  return read(document);
}

// Every read starts from a new, empty store; the previous one is released and freed first,
// so nothing of an earlier file survives (when the allocation fails the entries read without
// a store).
void startStore() {
  calibDbDestroy();
  calibDbCreate();
}

}  // namespace

// Folds every kind of failure into false; LoadCalibDb tells which one it was.
bool CalibDb::CreateCalibDb(const std::string& fileName) {
  return LoadCalibDb(fileName) == CalibDbReadResult::Ok;
}

CalibDbReadResult CalibDb::LoadCalibDb(const std::string& fileName) {
  ReportSource source(fileName);
  // The store is renewed before the file is opened, so even a file that cannot be read leaves the
  // previous data gone.
  startStore();
  traceEnter("CalibDb::CreateCalibDb");
  std::string bytes;
  std::string problem;
  if (!readFile(fileName, &bytes, &problem)) {
    messageAtLine(0, kNotCalibrationFile, problem);
    return CalibDbReadResult::Unreadable;
  }
  return parseBytes(bytes.data(), bytes.size(), &CalibDb::readDocument);
}

CalibDbReadResult CalibDb::LoadCalibDbFromMemory(const char* data, size_t size,
                                                 const std::string& sourceName) {
  ReportSource source(sourceName);
  startStore();
  traceEnter("CalibDb::CreateCalibDb");
  return parseBytes(data, size, &CalibDb::readDocument);
}

// Reads the sections in a fixed order, whatever their order in the file. The header must come
// first: it puts the resolutions into the store, and the "aLSC" cells under "sensor" look them up
// there. Each section may be missing, and the first of each name is the one read. A failure stops
// the rest but does not remove what was already stored.
CalibDbReadResult CalibDb::readDocument(const tinyxml2::XMLDocument& document) {
  const XMLElement* root = document.FirstChildElement();
  if (!root) {
    messageAtLine(0, kNotCalibrationFile, "no element in the document");
    return CalibDbReadResult::NotCalibrationFile;
  }
  if (std::strcmp(root->Name(), "matfile") != 0) {
    messageAtLine(root->GetLineNum(), kNotCalibrationFile,
                  std::string("the root element is \"") + root->Name() + "\", not \"matfile\"");
    return CalibDbReadResult::NotCalibrationFile;
  }
  const XMLElement* header = root->FirstChildElement("header");
  if (header && !parseEntryHeader(header)) return CalibDbReadResult::EntryFailed;
  const XMLElement* sensor = root->FirstChildElement("sensor");
  if (sensor && !parseEntrySensor(sensor)) return CalibDbReadResult::EntryFailed;
  const XMLElement* system = root->FirstChildElement("system");
  if (system && !parseEntrySystem(system)) return CalibDbReadResult::EntryFailed;
  // Closes the step that LoadCalibDb or LoadCalibDbFromMemory opened; the failure returns above
  // leave it without an exit trace.
  traceExit("CalibDb::CreateCalibDb");
  return CalibDbReadResult::Ok;
}

// The common walker for lists of cells. It gives each cell to the callback with the handle and
// user data unchanged, and the first foreign tag or failing callback ends the list.
bool CalibDb::parseEntryCell(CalibDbStore** handle, const XMLElement* list, int count,
                             CellCallback callback, void* userData) {
  traceEnter("CalibDb::parseEntryCell");
  int taken = 0;
  const XMLElement* child = list->FirstChildElement();
  // The count is an upper limit: with a size of 3 and five cells, three are read. With a size of 8
  // and five cells the loop ends after the fifth, without a warning.
  for (; child && taken < count; child = child->NextSiblingElement(), ++taken) {
    if (std::strcmp(child->Name(), "cell") != 0) {
      message(child, std::string("unknown cell tag: ") + child->Name());
      return false;
    }
    if (!callback(handle, child, userData)) return false;
  }
  // The child is still set only if the limit stopped the loop, and then it is the first one left
  // out. A count of 0 gives no warning here, since cellCount has already warned about an invalid
  // size.
  if (child && count > 0) {
    warning(child, std::string("\"") + list->Name() + "\" holds more elements than its size " +
                       std::to_string(count) + ": the rest is ignored");
  }
  traceExit("CalibDb::parseEntryCell");
  return true;
}

bool CalibDb::parseEntryHeader(const XMLElement* header) {
  traceEnter("CalibDb::parseEntryHeader");
  HeaderTexts texts{};
  for (const XMLElement* child = header->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    // Resolutions go to the store cell by cell while the header is being read, so they stay there
    // even if a later header field fails; the texts do not.
    if (std::strcmp(child->Name(), "resolution") == 0) {
      if (!parseEntryCell(&calibDbHandle, child, cellCount(child), &parseEntryResolution,
                          nullptr)) {
        message(child, unknownTag("parse error in header resolution section (", child));
        return false;
      }
      continue;
    }
    if (!readByRule(kHeaderFields, child, texts)) {
      message(child, unknownTag("parse error in header section (unknow tag: ", child));
      return false;
    }
  }
  // The local copy starts zeroed, so a text missing from the header reaches the store as an empty
  // string. Without a store the header is still checked.
  if (CalibDbStore* store = calibDbHandle) {
    std::memcpy(store->creation_date, texts.creation_date, sizeof(texts.creation_date));
    std::memcpy(store->creator, texts.creator, sizeof(texts.creator));
    std::memcpy(store->generator_version, texts.generator_version,
                sizeof(texts.generator_version));
    std::memcpy(store->sensor_name, texts.sensor_name, sizeof(texts.sensor_name));
    std::memcpy(store->sample_name, texts.sample_name, sizeof(texts.sample_name));
  }
  traceExit("CalibDb::parseEntryHeader");
  return true;
}

bool CalibDb::parseEntryResolution(CalibDbStore** handle, const XMLElement* cell, void*) {
  const char* step = "CalibDb::parseEntryResolution";
  traceEnter(step);
  Resolution resolution{};
  if (!readCellFields(cell, kResolutionFields, resolution, "unknown tag: ", "")) return false;
  if (handle && *handle) {
    const char* reason = "";
    const int status = calibDbAddResolution(&resolution, *handle, &reason);
    if (status != kCalibDbOk) {
      std::string why = reason;
      // Adds the number that clashed, so an id of 7 gives "duplicate id 7"; other reasons are
      // passed on unchanged.
      if (why == "duplicate id") why += " " + std::to_string(resolution.id);
      warnRejected(cell, "resolution", resolution.name, status, why.c_str());
    }
  }
  traceExit(step);
  return true;
}

bool CalibDb::parseEntrySystem(const XMLElement* system) {
  traceEnter("CalibDb::parseEntrySystem");
  // Written to the store even when no "AFPS" is present, so 0 stands for a missing setting too.
  // With several readable ones, the last decides.
  uint32_t afpsDefault = 0;
  for (const XMLElement* child = system->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (std::strcmp(child->Name(), "AFPS") != 0) {
      message(child, unknownTag("parse error in system section (unknow tag: ", child));
      return false;
    }
    // Only the first child is looked at. Problems inside "AFPS" are warnings that skip it, unlike
    // an unknown tag directly under "system", which fails the entry.
    const XMLElement* setting = child->FirstChildElement();
    if (!setting) {
      warning(child, "\"AFPS\" without a child element: skipped");
      continue;
    }
    // The three steps build on each other: the condition is tested only under the right name, and
    // the text fetched only when the condition holds. The text is then searched as written, so
    // "ON" in capitals does not count as on.
    const bool named = std::strcmp(setting->Name(), "aFpsDefault") == 0;
    const std::string problem = named ? conditionProblem(setting, Condition::Char) : "";
    const char* text = named && problem.empty() ? requireText(setting) : nullptr;
    if (!text) {
      warning(setting, std::string("\"AFPS\" setting \"") + setting->Name() +
                           "\" not read" + (problem.empty() ? "" : ": " + problem));
      continue;
    }
    // The default is on when the text holds "on" anywhere ("on", "button", ...).
    afpsDefault = std::strstr(text, "on") ? 1 : 0;
  }
  if (CalibDbStore* store = calibDbHandle) store->afpsDefault = afpsDefault;
  traceExit("CalibDb::parseEntrySystem");
  return true;
}
