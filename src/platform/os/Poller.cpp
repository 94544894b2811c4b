#include "platform/os/Poller.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace os {

WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void WakeSignal::raise()
{
    const std::uint64_t one = 1;
    // A full counter is still readable: nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof(one));
    // Marked after the write, so that a clear that sees the mark finds the count to take.
    m_raised.store(true, std::memory_order_release);
}

bool WakeSignal::clear()
{
    if (!m_raised.exchange(false, std::memory_order_acq_rel)) {
        return false;
    }
    std::uint64_t count = 0;
    return ::read(m_fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count)) && count > 0;
}

void Poller::clear()
{
    m_entries.clear();
    m_limitMs = kNoLimit;
}

void Poller::watchRead(int handle)
{
    if (handle >= 0) {
        m_entries.push_back(pollfd{handle, POLLIN, 0});
    }
}

void Poller::watchWrite(int handle)
{
    if (handle >= 0) {
        m_entries.push_back(pollfd{handle, POLLOUT, 0});
    }
}

void Poller::limitWaitMs(std::int32_t milliseconds)
{
    milliseconds = std::max<std::int32_t>(milliseconds, 0);
    m_limitMs = m_limitMs == kNoLimit ? milliseconds : std::min(m_limitMs, milliseconds);
}

int Poller::wait()
{
    const int ready = ::poll(m_entries.data(), m_entries.size(), m_limitMs);
    if (ready <= 0) {
        for (pollfd& entry : m_entries) {
            entry.revents = 0;
        }
    }
    return std::max(ready, 0);
}

bool Poller::isReady(int handle) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [handle](const pollfd& entry) { return entry.fd == handle && entry.revents != 0; });
}

} // namespace os
