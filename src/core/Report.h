#pragma once
#include <cstdint>
#include <initializer_list>

namespace Core {

// Levels of the report sink.
enum ReportLevel : int { ReportLevelError = 0, ReportLevelReport = 1, ReportLevelAssert = 2, ReportLevelWarning = 3 };

// Takes (site code, level, text, text length in bytes). The installed sink shows errors in
// the "Internal Error" box and ends the process with a non-zero code; it drops every other level.
using ReportSink = void (*)(std::uint32_t code, int level, const char* text, int length);
// Answers whether reports with the code are wanted.
using ReportFilter = bool (*)(std::uint32_t code);

ReportSink reportSink();
ReportFilter reportFilter();
// Test seam: installs another sink and returns the previous one.
ReportSink replaceReportSink(ReportSink sink);

// The optional set of enabled report codes: without it every code is enabled.
void enableReportCodes(std::initializer_list<std::uint32_t> codes);
void freeEnabledReportCodes();

// Formats "%s(%d) : Error in '%s' :\n%s\n" and hands it to the sink at level 0; never returns.
[[noreturn]] void raiseError(std::uint32_t code, const char* file, int line, const char* function,
                             const char* message);
[[noreturn]] void raiseErrorF(std::uint32_t code, const char* file, int line, const char* function,
                              const char* format, ...) __attribute__((format(printf, 5, 6)));
// When the code is enabled, formats "%s(%d) : Report from '%s' : %s\n" and hands it to the
// sink at level 1.
void raiseReport(std::uint32_t code, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

} // namespace Core

// Error and report at the call site: a site code, the qualified function name and a message.
#define CORE_ERROR(code, function, ...) ::Core::raiseErrorF((code), __FILE__, __LINE__, (function), __VA_ARGS__)
#define CORE_REPORT(code, function, ...) ::Core::raiseReport((code), __FILE__, __LINE__, (function), __VA_ARGS__)
