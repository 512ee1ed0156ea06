// Text report of the tuning values a run used ("-rpt"): "<outputname>.rpt".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>

// Longest report line in characters; a longer one is cut, keeping its final newline.
constexpr size_t kReportLineMax = 499;

// The report's file for the output name `outputName`.
std::string reportFileName(const std::string& outputName);

// Creates the report and writes its header and time line when `reportEnabled` is 1.
// A report that cannot be created gets the checked output's "error:" line, and the run
// ends non-zero once configuration is done.
void openReport(std::time_t now);

// Closes the report when open, giving it its final name.
void closeReport();
// Closes it without naming it: a report already there keeps its bytes.
void discardReport();

// Appends one printf-formatted line while the report is on and open.
void writeReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of one report line: at most kReportLineMax characters.
std::string formatReportLine(const char* format, va_list arguments);
