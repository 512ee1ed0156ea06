// Calibration reader tests: read XML text through the memory entry point with both output
// streams captured, and free the store afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "calib/calib_db.h"
#include "calib/calib_report.h"

class CalibReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { calibdb::setCalibOutput(console_, diagnostics_); }
  void TearDown() override {
    calibdb::resetCalibOutput();
    CalibDb::setSensorEntryRules(CalibDb::currentSensorEntryRules());
    calibDbDestroy();
  }

  CalibDbReadResult read(const std::string& xml) {
    console_.str("");
    diagnostics_.str("");
    return CalibDb::LoadCalibDbFromMemory(xml.data(), xml.size(), "mem.xml");
  }

  const CalibDbStore& store() const { return *calibDbHandle; }
  std::string console() const { return console_.str(); }
  std::string diagnostics() const { return diagnostics_.str(); }

 private:
  std::ostringstream console_;
  std::ostringstream diagnostics_;
};

// Elements of a calibration file: a double array, a char array and a cell list.
inline std::string dbl(const char* name, const char* value, const char* size = "[1 1]") {
  return std::string("<") + name + " type=\"double\" size=\"" + size + "\">" + value + "</" +
         name + ">";
}
inline std::string chr(const char* name, const std::string& value) {
  return std::string("<") + name + " type=\"char\" size=\"[1 " +
         std::to_string(value.empty() ? 1 : value.size()) + "]\">" + value + "</" + name + ">";
}
inline std::string cells(const char* list, const std::string& content, int count = 1) {
  return std::string("<") + list + " type=\"cell\" size=\"[1 " + std::to_string(count) + "]\">" +
         content + "</" + list + ">";
}

// A document holding `sensor` as the sensor element's content.
inline std::string sensorFile(const std::string& sensor) {
  return "<matfile><sensor>" + sensor + "</sensor></matfile>";
}

template <typename Record>
int listLength(const Record* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

template <typename Record>
const Record* nth(const Record* head, int index) {
  for (; head && index > 0; head = head->next) --index;
  return head;
}
