/*
 * Keeps one process-wide list of lines, appended to under a mutex and only while an atomic flag,
 * off at first, is set.
 */
#include "render/Interim/CallLog.h"

#include <atomic>
#include <mutex>

namespace Render::Interim {

namespace {

std::mutex& logLock()
{
    static std::mutex lock;
    return lock;
}

std::atomic<bool>& logEnabled()
{
    static std::atomic<bool> enabled{false};
    return enabled;
}

} // namespace

// Returns the list itself without taking the lock, so don't read it while other threads may log.
std::vector<std::string>& callLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void logCall(std::string line)
{
    if (!logEnabled().load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard lock(logLock());
    callLog().push_back(std::move(line));
}

void enableCallLog(bool enabled) { logEnabled().store(enabled, std::memory_order_relaxed); }

} // namespace Render::Interim
