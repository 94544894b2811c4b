#pragma once
// Keeps the texts of the reports raised while it lives, in place of the process's report sink.
#include "core/Report.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

class RecordedReports {
public:
    RecordedReports() : m_previous(Core::replaceReportSink(&record)) { lines().clear(); }
    ~RecordedReports() { Core::replaceReportSink(m_previous); }
    RecordedReports(const RecordedReports&) = delete;
    RecordedReports& operator=(const RecordedReports&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }

private:
    // Reports may come from several threads at once (a host updated on a thread of its own).
    static void record(std::uint32_t, int, const char* text, int length)
    {
        static std::mutex lock;
        const std::lock_guard<std::mutex> guard(lock);
        lines().emplace_back(text, static_cast<std::size_t>(length));
    }

    Core::ReportSink m_previous;
};

} // namespace TestSupport
