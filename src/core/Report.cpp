/*
 * Formats errors and reports with their call site and hands them to a replaceable sink. Errors
 * pass through raiseError(), which ends the process even if the sink returns. Reports reach a sink
 * only when it is not the installed one and the filter accepts their code.
 */
#include "core/Report.h"

#include "platform/os/Fatal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

namespace Core {

namespace {

void installedSink(std::uint32_t, int level, const char* text, int length)
{
    if (level != ReportLevelError) {
        return;
    }
    // A negative length would turn into a huge size in the cast, so it counts as empty.
    os::showFatalMessage("Internal Error", std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
    os::exitProcess(os::kFatalExitCode);
}

std::unique_ptr<std::unordered_set<std::uint32_t>> g_enabledCodes;

bool installedFilter(std::uint32_t code)
{
    // No set lets every code pass, while a set that exists but is empty lets none pass.
    return !g_enabledCodes || g_enabledCodes->count(code) != 0;
}

std::atomic<ReportSink> g_sink{&installedSink};

std::string vformat(const char* format, va_list args)
{
    // Measuring uses up an argument list, so it works on a copy and leaves args for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Covers both a formatting failure, which is negative, and an empty result.
    if (n <= 0) {
        return {};
    }
    // vsnprintf also writes a terminator, which needs one more byte: for "ab" n is 2, the buffer
    // 3, and the resize cuts the text back to 2.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

} // namespace

ReportSink reportSink() { return g_sink.load(); }

ReportFilter reportFilter() { return &installedFilter; }

// Null puts the installed sink back, so the stored pointer is never null and callers need no
// check.
ReportSink replaceReportSink(ReportSink sink) { return g_sink.exchange(sink ? sink : &installedSink); }

void enableReportCodes(std::initializer_list<std::uint32_t> codes)
{
    if (!g_enabledCodes) {
        g_enabledCodes = std::make_unique<std::unordered_set<std::uint32_t>>();
    }
    g_enabledCodes->insert(codes.begin(), codes.end());
}

void freeEnabledReportCodes() { g_enabledCodes.reset(); }

void raiseError(std::uint32_t code, const char* file, int line, const char* function, const char* message)
{
    // Printing a null pointer with %s is undefined, so a null message becomes an empty text.
    const std::string text = format("%s(%d) : Error in '%s' :\n%s\n", file, line, function, message ? message : "");
    reportSink()(code, ReportLevelError, text.c_str(), static_cast<int>(text.size()));
    // A sink that returns from an error does not make it recoverable.
    os::showFatalMessage("Internal Error", text);
    os::exitProcess(os::kFatalExitCode);
}

void raiseErrorF(std::uint32_t code, const char* file, int line, const char* function, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string message = vformat(fmt, args);
    va_end(args);
    // The finished message goes through %s there, so percent signs in it are not read as a format
    // again.
    raiseError(code, file, line, function, message.c_str());
}

void raiseReport(std::uint32_t code, const char* file, int line, const char* function, const char* fmt, ...)
{
    // Read once, so the sink compared below is also the one called, even if another thread
    // replaces it meanwhile.
    const ReportSink sink = reportSink();
    // The installed sink drops reports: no text is formatted for it.
    if (sink == &installedSink || !reportFilter()(code)) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    const std::string message = vformat(fmt, args);
    va_end(args);
    const std::string text = format("%s(%d) : Report from '%s' : %s\n", file, line, function, message.c_str());
    sink(code, ReportLevelReport, text.c_str(), static_cast<int>(text.size()));
}

} // namespace Core
