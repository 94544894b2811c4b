#pragma once
#include <mutex>

namespace os {

// A re-entrant lock: the owning thread may enter again and must leave as often. A waiting
// thread first tries `spinCount` times without sleeping. Works with std::lock_guard.
class CriticalSection {
public:
    explicit CriticalSection(unsigned spinCount = 0) : m_spinCount(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock();
    bool tryLock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

    unsigned spinCount() const { return m_spinCount; }

private:
    std::recursive_mutex m_mutex;
    unsigned m_spinCount;
};

} // namespace os
