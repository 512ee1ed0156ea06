// Text report of the tuning values a run used.
#include "driver/report.h"

#include <cstdio>
#include <cstring>

#include "driver/shared/tuning_values.h"
#include "vpp_core/output/output_file.h"

namespace {
// Owns the file behind reportFile, so the two must be opened and closed together.
OutputFile reportOutput;
}  // namespace

void openReport(std::time_t now) {
    // Only the value 1 opens a report. An earlier one is closed first, so its stream is not lost.
    if (reportEnabled != 1) return;
    closeReport();
    const std::string name = reportFileName(outputname);
    reportOutput.open(name);
    reportFile = reportOutput.stream();
    // reportFile stays null here, which makes writeReportLine do nothing for the rest of the run.
    if (!reportFile) return;
    std::fputs("-------------------------[OBX ISP Simulator Report]-------------------------\n", reportFile);
    char timeLine[64];
    const std::tm* local = std::localtime(&now);
    // If the time cannot be converted or formatted, only the time line is left out.
    if (local && std::strftime(timeLine, sizeof timeLine, "Time:%Y-%m-%d %H:%M:%S\n\n", local) > 0)
        std::fputs(timeLine, reportFile);
}

std::string reportFileName(const std::string& outputName) { return outputName + ".rpt"; }

void closeReport() { closeOutputStream(reportOutput, reportFile); }

void discardReport() { discardOutputStream(reportOutput, reportFile); }

std::string formatReportLine(const char* format, va_list arguments) {
    char line[kReportLineMax + 1];
    // vsnprintf returns the full length even when it cuts: a 600-character line returns 600 and
    // stores 499, whose last character then becomes the newline.
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    if (length < 0) return std::string();
    const size_t formatLength = std::strlen(format);
    // A cut line keeps its newline, so the next line still starts on its own.
    if (static_cast<size_t>(length) > kReportLineMax && formatLength > 0 && format[formatLength - 1] == '\n')
        line[kReportLineMax - 1] = '\n';
    return line;
}

void writeReportLine(const char* format, ...) {
    if (!reportEnabled || !reportFile) return;
    va_list arguments;
    va_start(arguments, format);
    const std::string line = formatReportLine(format, arguments);
    va_end(arguments);
    // fputs, because the finished text may itself contain a percent sign.
    std::fputs(line.c_str(), reportFile);
}
