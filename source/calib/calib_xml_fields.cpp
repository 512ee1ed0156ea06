// Calibration XML value elements: conditions and the warned readers.
#include "calib/calib_xml_fields.h"

#include <algorithm>

namespace calibdb {
namespace {

// Judges one value element at a time and writes its value into the caller's field. A rule table
// asks conditionProblem first and runs a reader only when the answer is empty; the reader fetches
// the text, hands it to a parser and turns the parser's result and notes into warnings. A false
// return makes readCellFields give up the whole cell, while a warning with a true return lets
// reading go on. Nothing is kept here between calls.
constexpr size_t kQuotedLength = 40;

std::string named(const tinyxml2::XMLElement* element) {
  return std::string("\"") + element->Name() + "\"";
}

// The text in quotes, long texts cut to their start.
std::string quoted(std::string_view text) {
  if (text.size() <= kQuotedLength) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, kQuotedLength)) + "...\"";
}

struct ConditionType {
  Condition condition;
  int typeCode;
  const char* typeName;
};
// Condition::None has no row, so conditionProblem falls through its loop and accepts such an
// element without looking at its type or size.
constexpr ConditionType kConditionTypes[] = {
    {Condition::Char, kXmlTypeChar, "char"},
    {Condition::Double, kXmlTypeDouble, "double"},
    {Condition::Cell, kXmlTypeCell, "cell"},
};

// Shared by every number-list reader: the refusal and the warnings of one parse.
bool judgeList(const tinyxml2::XMLElement* element, const char* text, int result, int capacity,
               unsigned notes) {
  // The brackets are checked before any value is stored, so a text such as "[1 2" is refused with
  // the field untouched.
  if (result == kListNotClosed) {
    warning(element, named(element) + " array not closed: " + quoted(text));
    return false;
  }
  // Accepted all the same: the field keeps what it held before, and the entry goes on.
  if (result == kListNotOpened) {
    warning(element, named(element) + " does not begin with \"[\": nothing stored from " +
                         quoted(text));
  }
  // One value that does not scan wipes the list: "[1 x 3]" into four places first stores 1, then
  // stops at x and leaves 0 0 0 0, yet the element counts as read.
  if (notes & kNoteValuesReset) {
    warning(element, named(element) + ": a value of " + quoted(text) + " does not scan; all " +
                         std::to_string(capacity) + " places set to 0");
  }
  // With a tab between 1 and 2, "[1 2 3]" stores 1 and 3, since the walk past a value stops only
  // at a blank, comma or "]".
  if (notes & kNoteOtherWhiteSpace) {
    warning(element, named(element) +
                         ": tabs or line breaks inside the list are not separators; values "
                         "may be skipped or read twice");
  }
  return true;
}

// `capacity` must not exceed the places behind `values`, since a reset fills all of them.
template <typename T, typename Parse>
bool readList(const tinyxml2::XMLElement* element, T* values, int capacity, Parse parse) {
  const char* text = requireText(element);
  if (!text) return false;
  unsigned notes = 0;
  const int result = parse(text, values, capacity, &notes);
  return judgeList(element, text, result, capacity, notes);
}

}  // namespace

std::string conditionProblem(const tinyxml2::XMLElement* element, Condition condition) {
  for (const ConditionType& known : kConditionTypes) {
    if (known.condition != condition) continue;
    if (!element->Attribute("type")) return "no \"type\" attribute";
    if (!xmlTagIsType(element, known.typeCode)) {
      return std::string("type \"") + element->Attribute("type") + "\" where \"" +
             known.typeName + "\" is needed";
    }
    const char* sizeProblem = xmlTagSizeProblem(element);
    return sizeProblem ? sizeProblem : "";
  }
  return "";
}

void warnConditionFailed(const tinyxml2::XMLElement* child, const std::string& problem) {
  warning(child, named(child) + ": " + problem);
}

const char* requireText(const tinyxml2::XMLElement* element) {
  const char* text = xmlTagText(element);
  if (!text) warning(element, named(element) + " has no text");
  return text;
}

bool readTextInto(const tinyxml2::XMLElement* element, char* field, size_t limit, size_t size,
                  bool upper) {
  const char* text = requireText(element);
  if (!text) return false;
  const std::string value = upper ? xmlTagTextUpper(element) : std::string(text);
  const size_t kept = std::min(value.size(), limit);
  // Clears all `size` characters, then copies at most `limit`; textField passes a `size` one above
  // `limit`, so the last character stays NUL.
  std::fill(field, field + size, '\0');
  std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(kept), field);
  if (kept < value.size()) {
    warning(element, named(element) + " cut to " + std::to_string(limit) + " characters: " +
                         quoted(std::string_view(field, kept)));
  }
  return true;
}

bool readNumbers(const tinyxml2::XMLElement* element, float* values, int capacity) {
  return readList(element, values, capacity,
                  [](const char* t, float* v, int n, unsigned* notes) {
                    return parseFloatArray(t, v, n, notes);
                  });
}

bool readNumbers(const tinyxml2::XMLElement* element, uint16_t* values, int capacity) {
  return readList(element, values, capacity,
                  [](const char* t, uint16_t* v, int n, unsigned* notes) {
                    return parseUShortArray(t, v, n, notes);
                  });
}

bool readNumber(const tinyxml2::XMLElement* element, int16_t* value) {
  return readList(element, value, 1, [](const char* t, int16_t* v, int, unsigned* notes) {
    return parseShortArray(t, v, notes);
  });
}

bool readNumber(const tinyxml2::XMLElement* element, uint8_t* value) {
  return readList(element, value, 1, [](const char* t, uint8_t* v, int, unsigned* notes) {
    return parseUShort1ToByte(t, v, notes);
  });
}

bool readDecimal(const tinyxml2::XMLElement* element, uint32_t* value) {
  const char* text = requireText(element);
  if (!text) return false;
  // Digits are read up to the first other character, so "12abc" gives 12, and "-1" wraps to
  // 4294967295. "4294967296" is out of range; on failure `value` is left as it was.
  const DecimalStatus status = xmlTagUInt(element, value);
  if (status == DecimalStatus::Ok) return true;
  warning(element, named(element) + ": " + quoted(text) + " is not a 32-bit decimal (" +
                       decimalStatusText(status) + ")");
  return false;
}

std::string unknownTag(const char* prefix, const tinyxml2::XMLElement* element,
                       const char* suffix) {
  return std::string(prefix) + element->Name() + suffix;
}

}  // namespace calibdb
