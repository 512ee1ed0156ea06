// Calibration XML value elements: conditions, readers into record fields, and rule tables.
//
// An entry reads each child of a cell through a table of rules {element name, condition,
// reader}. The condition is the element's type with a valid size; every value element also
// needs a text. A child that has no rule, fails its condition or whose reader refuses it takes
// the entry's unknown-tag path. The readers warn (diagnostic line) about what they cut, reset
// or ignore, and refuse a number list without "]" or a text that is no decimal.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include <tinyxml2.h>

#include "calib/calib_report.h"
#include "calib/calib_text.h"
#include "calib/calib_xml_tags.h"

namespace calibdb {

enum class Condition { None, Char, Double, Cell };

// Why the element does not meet the condition; empty when it does.
std::string conditionProblem(const tinyxml2::XMLElement* element, Condition condition);

// The element's text, or nullptr with a warning.
const char* requireText(const tinyxml2::XMLElement* element);

// A text value cut to the field (upper-cased when asked); a cut is warned.
bool readTextInto(const tinyxml2::XMLElement* element, char* field, size_t limit, size_t size,
                  bool upper);
// Number lists into `capacity` places: false only for a list without "]".
bool readNumbers(const tinyxml2::XMLElement* element, float* values, int capacity);
bool readNumbers(const tinyxml2::XMLElement* element, uint16_t* values, int capacity);
bool readNumber(const tinyxml2::XMLElement* element, int16_t* value);
bool readNumber(const tinyxml2::XMLElement* element, uint8_t* value);
// A decimal; false (with a warning naming the error) when the text is not one.
bool readDecimal(const tinyxml2::XMLElement* element, uint32_t* value);

// "parse error in LSC section (unknow tag: " + name + ")" and the like.
std::string unknownTag(const char* prefix, const tinyxml2::XMLElement* element,
                       const char* suffix = ")");

template <typename Record>
struct FieldRule {
  const char* name;
  Condition condition;
  bool (*read)(const tinyxml2::XMLElement* element, Record& record);
};

// Warns that `child` has a rule of its name but fails that rule's condition.
void warnConditionFailed(const tinyxml2::XMLElement* child, const std::string& problem);

// The first rule of the child's name whose condition holds, or nullptr.
template <typename Record, size_t N>
const FieldRule<Record>* findRule(const FieldRule<Record> (&rules)[N],
                                  const tinyxml2::XMLElement* child) {
  std::string problem;
  for (const FieldRule<Record>& rule : rules) {
    if (std::strcmp(rule.name, child->Name()) != 0) continue;
    problem = conditionProblem(child, rule.condition);
    if (problem.empty()) return &rule;
  }
  if (!problem.empty()) warnConditionFailed(child, problem);
  return nullptr;
}

// Reads one child by the table: false when it has no rule or its reader refuses it.
template <typename Record, size_t N>
bool readByRule(const FieldRule<Record> (&rules)[N], const tinyxml2::XMLElement* child,
                Record& record) {
  const FieldRule<Record>* rule = findRule(rules, child);
  return rule && rule->read(child, record);
}

// Reads every child element of a cell by the table; the first refused child writes the
// entry's message (prefix, name, suffix) and fails the cell.
template <typename Record, size_t N>
bool readCellFields(const tinyxml2::XMLElement* cell, const FieldRule<Record> (&rules)[N],
                    Record& record, const char* prefix, const char* suffix = ")") {
  for (const tinyxml2::XMLElement* child = cell->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (!readByRule(rules, child, record)) {
      message(child, unknownTag(prefix, child, suffix));
      return false;
    }
  }
  return true;
}

// Field readers for the tables, by member pointer.
template <typename T>
struct MemberTraits;
template <typename C, typename M>
struct MemberTraits<M C::*> {
  using Record = C;
  using Type = M;
};
template <auto Field>
using RecordOf = typename MemberTraits<decltype(Field)>::Record;

template <auto Field, bool Upper = false>
bool textField(const tinyxml2::XMLElement* element, RecordOf<Field>& record) {
  auto& field = record.*Field;
  return readTextInto(element, field, calibTextLimit(field), sizeof(field), Upper);
}

template <auto Field>
bool upperTextField(const tinyxml2::XMLElement* element, RecordOf<Field>& record) {
  return textField<Field, true>(element, record);
}

// Floats or unsigned 16-bit values: as many as the field holds (one for a scalar).
template <auto Field>
bool numberField(const tinyxml2::XMLElement* element, RecordOf<Field>& record) {
  auto& field = record.*Field;
  if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>) {
    return readNumbers(element, field, static_cast<int>(std::size(field)));
  } else {
    return readNumbers(element, &field, 1);
  }
}

// One signed 16-bit value, or one unsigned 16-bit value kept in 8 bits.
template <auto Field>
bool singleNumberField(const tinyxml2::XMLElement* element, RecordOf<Field>& record) {
  return readNumber(element, &(record.*Field));
}

template <auto Field>
bool decimalField(const tinyxml2::XMLElement* element, RecordOf<Field>& record) {
  return readDecimal(element, &(record.*Field));
}

// A value element that is accepted and not kept.
template <typename Record>
bool acceptField(const tinyxml2::XMLElement* element, Record&) {
  return requireText(element) != nullptr;
}

}  // namespace calibdb
