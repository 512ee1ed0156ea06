// Calibration reader output: the console trace and messages, and one diagnostic line per event.
//
// The console stream (std::cout) gets the reader's own texts exactly, without line breaks: the
// trace ("CalibDb::parseEntryLsc (enter)") and the messages ("parse error in LSC section
// (unknow tag: LSC_No)"). The diagnostic stream (std::cerr) gets every message again and every
// warning, cut and rejection, each one line "FILE:LINE: text"; the console is flushed before
// each such line, so where both streams meet the texts keep their order.
#pragma once

#include <ostream>
#include <string>

namespace tinyxml2 {
class XMLNode;
}

namespace calibdb {

// Redirects both streams (tests, the fuzz target); resetCalibOutput restores cout and cerr.
void setCalibOutput(std::ostream& console, std::ostream& diagnostics);
void resetCalibOutput();

// Names the file being read in the diagnostic lines while it lives.
class ReportSource {
 public:
  explicit ReportSource(std::string name);
  ~ReportSource();
  ReportSource(const ReportSource&) = delete;
  ReportSource& operator=(const ReportSource&) = delete;

 private:
  std::string previous_;
};

void traceEnter(const char* step);
void traceExit(const char* step);

// Console text that is no error ("tag: AF"): console only.
void consoleText(const std::string& text);
// A message of the reader: console text and diagnostic line at the node's line; `detail`, when
// given, is added to the diagnostic line only.
void message(const tinyxml2::XMLNode* where, const std::string& text);
void messageAtLine(int line, const std::string& text, const std::string& detail = "");
// A warning: diagnostic line only.
void warning(const tinyxml2::XMLNode* where, const std::string& text);
void warningAtLine(int line, const std::string& text);

}  // namespace calibdb
