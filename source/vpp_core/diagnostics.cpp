// Diagnostics on standard error, in order with standard output.
#include "vpp_core/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string>

#include "vpp_core/logger.h"
#include "vpp_core/string_format.h"

namespace {

void printDiagnostic(int level, const char* prefix, const char* format, va_list args) {
    std::string line = prefix;
    appendFormatV(line, format, args);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::cout.flush();
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    countPrintedLine(level, line);
}

}  // namespace

void printError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printDiagnostic(LOG_ERROR, "error: ", format, args);
    va_end(args);
}

void printWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printDiagnostic(LOG_WARNING, "warning: ", format, args);
    va_end(args);
}
