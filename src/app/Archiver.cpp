#include "app/Archiver.h"

#include "app/CoreSession.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/Vfs/archive/FukHelper.h"
#include "core/Vfs/archive/FukWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace App {

namespace {

Core::ReportSink g_previousSink = nullptr;

// Shows the builder's and the writer's reports (what is written, what failed) on the
// standard output; everything else goes where it went before.
void archiverSink(std::uint32_t code, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport &&
        (code == Core::FukHelper::kReportCode || code == Core::FukWriter::kReportCode)) {
        std::string_view line(text, static_cast<std::size_t>(length));
        // "file(line) : Report from 'function' : message": the message is what matters here.
        if (const std::size_t at = line.find("' : "); at != std::string_view::npos) {
            line.remove_prefix(at + 4);
        }
        std::printf("archiver: %.*s", static_cast<int>(line.size()), line.data());
        if (!line.ends_with('\n')) {
            std::printf("\n");
        }
        std::fflush(stdout);
        return;
    }
    if (g_previousSink != nullptr) {
        g_previousSink(code, level, text, length);
    }
}

} // namespace

ArchiverReports::ArchiverReports() { g_previousSink = Core::replaceReportSink(&archiverSink); }

ArchiverReports::~ArchiverReports() { Core::replaceReportSink(g_previousSink); }

int reportArchiverResult(const std::vector<std::string>& errors)
{
    if (!errors.empty()) {
        std::fprintf(stderr, "merchant -archiver: %zu archive(s) not brought up to date:\n", errors.size());
        for (const std::string& error : errors) {
            std::fprintf(stderr, "  %s\n", error.c_str());
        }
        return 1;
    }
    std::printf("archiver: done\n");
    return 0;
}

int runArchiver(const CommandLine& commandLine)
{
    std::vector<std::string> errors;
    {
        const ArchiverReports reports;
        CoreSession session(commandLine);
        const auto builder = Core::makeRef<Core::FukHelper>();
        // One frame: the per-frame tick (the disk watch among others), one builder step, then
        // the main thread's messages.
        bool working = true;
        while (working) {
            working = builder->step();
            session.frame();
        }
        errors = builder->errors();
    }
    return reportArchiverResult(errors);
}

} // namespace App
