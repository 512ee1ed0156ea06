// Calibration XML element access.
#include "calib/calib_xml_tags.h"

#include <cstring>
#include <tinyxml2.h>

#include "calib/calib_text.h"

namespace {

// Answers questions about one element from its attributes and text, and leaves number syntax to
// the value parsers. Each call looks the attribute or text up again and keeps nothing, so calls
// may come in any order. The element itself must not be null, as it is used unchecked.
struct TypeName {
  int code;
  const char* name;
};
constexpr TypeName kTypeNames[] = {
    {kXmlTypeChar, "char"}, {kXmlTypeDouble, "double"}, {kXmlTypeCell, "cell"}};

}  // namespace

// "[3 4]" gives 12. A 0 does not tell a missing attribute from an invalid one; xmlTagSizeProblem
// does.
int xmlTagSize(const tinyxml2::XMLElement* element) {
  const char* size = element->Attribute("size");
  int count = 0;
  if (!size || parseSizeAttribute(size, &count) != SizeStatus::Valid) return 0;
  return count;
}

const char* xmlTagSizeProblem(const tinyxml2::XMLElement* element) {
  const char* size = element->Attribute("size");
  if (!size) return "no \"size\" attribute";
  int count = 0;
  switch (parseSizeAttribute(size, &count)) {
    case SizeStatus::Valid: return nullptr;
    case SizeStatus::Unscannable: return "\"size\" is not \"[rows columns]\"";
    case SizeStatus::NotPositive: return "\"size\" holds no value";
    case SizeStatus::TooLarge: return "\"size\" holds more than 65535 values";
  }
  return nullptr;
}

const char* xmlTagText(const tinyxml2::XMLElement* element) { return element->GetText(); }

std::string xmlTagTextUpper(const tinyxml2::XMLElement* element) {
  const char* text = xmlTagText(element);
  std::string upper = text ? text : "";
  for (char& c : upper) c = calibUpper(c);
  return upper;
}

DecimalStatus xmlTagUInt(const tinyxml2::XMLElement* element, uint32_t* value) {
  // A missing text is parsed as an empty one, which ends in NoDigits with `value` untouched.
  const char* text = xmlTagText(element);
  return parseDecimalU32(text ? text : "", value);
}

bool xmlTagIsType(const tinyxml2::XMLElement* element, int typeCodes) {
  const char* type = element->Attribute("type");
  if (!type) return false;
  for (const TypeName& known : kTypeNames) {
    // The codes are single bits, so char and double combined (3) accept either name. The
    // comparison is exact: "Double" does not match.
    if ((typeCodes & known.code) && std::strcmp(type, known.name) == 0) return true;
  }
  return false;
}
