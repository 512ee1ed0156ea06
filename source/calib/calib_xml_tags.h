// Calibration XML element access: "type" and "size" attributes, texts and decimals.
#pragma once

#include <cstdint>
#include <string>

#include "calib/calib_xml_values.h"

namespace tinyxml2 {
class XMLElement;
}

// Type codes of xmlTagIsType; they may be combined.
enum CalibXmlType : int { kXmlTypeChar = 1, kXmlTypeDouble = 2, kXmlTypeCell = 4 };

// The element's count: the product of its "size" attribute, 0 when missing or not valid.
int xmlTagSize(const tinyxml2::XMLElement* element);
// Why the "size" attribute is not valid, or nullptr when it is.
const char* xmlTagSizeProblem(const tinyxml2::XMLElement* element);
// The element's text (the content of its first child when that is text), or nullptr.
const char* xmlTagText(const tinyxml2::XMLElement* element);
// The text with every letter upper-cased; empty when there is none.
std::string xmlTagTextUpper(const tinyxml2::XMLElement* element);
// The text as a 32-bit decimal; the status tells why it is not one.
DecimalStatus xmlTagUInt(const tinyxml2::XMLElement* element, uint32_t* value);
// Whether the "type" attribute names one of the given types. quirk: "struct" matches no code.
bool xmlTagIsType(const tinyxml2::XMLElement* element, int typeCodes);
