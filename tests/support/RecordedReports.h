#pragma once
// Keeps the texts of the reports raised while it lives, in place of the process's report sink.
#include "core/Report.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class RecordedReports {
public:
    RecordedReports() : m_previous(Core::replaceReportSink(&record))
    {
        const std::lock_guard<std::mutex> guard(lock());
        lines().clear();
    }
    ~RecordedReports() { Core::replaceReportSink(m_previous); }
    RecordedReports(const RecordedReports&) = delete;
    RecordedReports& operator=(const RecordedReports&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    // How many reports so far hold the text; safe while other threads still report.
    static int count(std::string_view text)
    {
        const std::lock_guard<std::mutex> guard(lock());
        int found = 0;
        for (const std::string& line : lines()) {
            found += line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }
    static bool said(std::string_view text) { return count(text) > 0; }

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    // Reports may come from several threads at once (a host updated on a thread of its own).
    static void record(std::uint32_t, int, const char* text, int length)
    {
        const std::lock_guard<std::mutex> guard(lock());
        lines().emplace_back(text, static_cast<std::size_t>(length));
    }

    Core::ReportSink m_previous;
};

} // namespace TestSupport
