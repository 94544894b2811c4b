/*
 * Formats one kit message into a single line and passes it to the report sink with a level chosen
 * from its kind.
 */
#include "core/TsError.h"

#include "core/Report.h"

#include <cstdio>
#include <string>

namespace Core {

int TsError::message(int kind, std::uint32_t id, const char* description, const char* file, int line)
{
    const char* kindName = "Error";
    int level = ReportLevelError;
    switch (kind) {
    case Report:
        kindName = "Report";
        level = ReportLevelReport;
        break;
    case Warning:
        kindName = "Warning";
        level = ReportLevelWarning;
        break;
    case Assert:
        kindName = "Assert";
        level = ReportLevelAssert;
        break;
    // A kind not listed above keeps the initial values, so it is reported as an error and returns
    // 1.
    default:
        break;
    }
    const char* path = file ? file : "";
    const char* desc = description ? description : "";
    // The first call only measures. The buffer gets one extra unit for the terminator, which is
    // cut off before the length goes to the sink.
    const int n = std::snprintf(nullptr, 0, "%s(%d): [%08X] %s : %s\n", path, line, id, kindName, desc);
    std::string text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    std::snprintf(text.data(), text.size(), "%s(%d): [%08X] %s : %s\n", path, line, id, kindName, desc);
    text.resize(text.size() - 1);
    reportSink()(id, level, text.c_str(), static_cast<int>(text.size()));
    return level == ReportLevelError ? 1 : 0;
}

} // namespace Core
