#pragma once
// A fatal report of the game's own data files (the rule tables and their cache) is an expected
// way out of their readers: in a fuzz target it unwinds to the target instead of ending the
// process, and the target tells whether the input may end that way.
#include "core/Report.h"

#include <cstdint>

struct FatalReport {};

inline void throwFatalReports(std::uint32_t, int level, const char*, int)
{
    if (level == Core::ReportLevelError) {
        throw FatalReport{};
    }
}

// Runs the reading; true when it ended in a fatal report.
template <class F>
bool endsInFatalReport(F&& read)
{
    const Core::ReportSink previous = Core::replaceReportSink(&throwFatalReports);
    bool fatal = false;
    try {
        read();
    } catch (const FatalReport&) {
        fatal = true;
    }
    Core::replaceReportSink(previous);
    return fatal;
}
