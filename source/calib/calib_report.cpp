// Calibration reader output: console trace and messages, diagnostic lines.
#include "calib/calib_report.h"

#include <iostream>
#include <tinyxml2.h>

#include "vpp_core/diagnostics.h"

namespace calibdb {
namespace {

std::ostream* consoleStream = &std::cout;
std::ostream* diagnosticStream = &std::cerr;
std::string sourceName = "<calibration>";

int lineOf(const tinyxml2::XMLNode* node) { return node ? node->GetLineNum() : 0; }

}  // namespace

void setCalibOutput(std::ostream& console, std::ostream& diagnostics) {
  consoleStream = &console;
  diagnosticStream = &diagnostics;
}

void resetCalibOutput() {
  consoleStream = &std::cout;
  diagnosticStream = &std::cerr;
}

ReportSource::ReportSource(std::string name) : previous_(std::move(sourceName)) {
  sourceName = std::move(name);
}

ReportSource::~ReportSource() { sourceName = std::move(previous_); }

void traceEnter(const char* step) { *consoleStream << step << " (enter)"; }

void traceExit(const char* step) { *consoleStream << step << " (exit)"; }

void consoleText(const std::string& text) { *consoleStream << text; }

void message(const tinyxml2::XMLNode* where, const std::string& text) {
  messageAtLine(lineOf(where), text);
}

void messageAtLine(int line, const std::string& text, const std::string& detail) {
  *consoleStream << text;
  warningAtLine(line, detail.empty() ? text : text + " (" + detail + ")");
}

void warning(const tinyxml2::XMLNode* where, const std::string& text) {
  warningAtLine(lineOf(where), text);
}

void warningAtLine(int line, const std::string& text) {
  // The console text before it comes first where both streams meet, and the trace's
  // open line is ended, so the diagnostic starts one.
  consoleStream->flush();
  if (consoleStream == &std::cout && diagnosticStream == &std::cerr) startDiagnosticLine();
  *diagnosticStream << sourceName << ':' << line << ": " << text << '\n';
}

}  // namespace calibdb
