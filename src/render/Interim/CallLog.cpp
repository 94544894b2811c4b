#include "render/Interim/CallLog.h"

#include <atomic>

namespace Render::Interim {

namespace {

std::atomic<bool>& logEnabled()
{
    static std::atomic<bool> enabled{false};
    return enabled;
}

} // namespace

// Main thread only, as the renderer is.
std::vector<std::string>& callLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void logCall(std::string line)
{
    if (logEnabled().load(std::memory_order_relaxed)) {
        callLog().push_back(std::move(line));
    }
}

void enableCallLog(bool enabled) { logEnabled().store(enabled, std::memory_order_relaxed); }

} // namespace Render::Interim
