/*
 * Wraps three system facilities for waiting: an event counter that one thread raises to wake
 * another, a poll set built for each wait, and an epoll set that lasts. The wake signal and the
 * epoll set expose their own descriptors, so both can be watched by the poll set. In the poll set,
 * entries and ready flags are parallel lists that must grow and be cleared together.
 */
#include "platform/os/Poller.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace os {

// Non-blocking, so that taking the count from an empty counter returns at once instead of hanging.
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
    // One read takes the whole count and resets it to zero: after three raises it yields 3, and
    // the descriptor is no longer readable.
    std::uint64_t count = 0;
    return ::read(m_fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count)) && count > 0;
}

void Poller::clear()
{
    m_entries.clear();
    m_readyFlags.clear();
    m_limitMs = kNoLimit;
}

void Poller::watchRead(int handle, bool* ready)
{
    // A negative handle is skipped and takes no position, so indexes count only the handles
    // accepted here.
    if (handle >= 0) {
        m_entries.push_back(pollfd{handle, POLLIN, 0});
        m_readyFlags.push_back(ready);
    }
}

void Poller::watchWrite(int handle)
{
    if (handle >= 0) {
        m_entries.push_back(pollfd{handle, POLLOUT, 0});
        m_readyFlags.push_back(nullptr);
    }
}

void Poller::limitWaitMs(std::int32_t milliseconds)
{
    // A negative bound would make the poll wait forever, so it becomes 0, which means do not wait.
    milliseconds = std::max<std::int32_t>(milliseconds, 0);
    // No limit is stored as -1, which a plain minimum would always prefer. Bounds of 50 and then
    // 20 leave 20.
    m_limitMs = m_limitMs == kNoLimit ? milliseconds : std::min(m_limitMs, milliseconds);
}

int Poller::wait()
{
    const int ready = ::poll(m_entries.data(), m_entries.size(), m_limitMs);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // After a failed poll the entries may hold stale results, so they are wiped before the
        // flags and later queries read them.
        if (ready <= 0) {
            m_entries[i].revents = 0;
        }
        // Any reported event counts, including hang-up and error, which the system reports without
        // being asked.
        if (m_readyFlags[i] != nullptr) {
            *m_readyFlags[i] = m_entries[i].revents != 0;
        }
    }
    return std::max(ready, 0);
}

bool Poller::isReady(int handle) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [handle](const pollfd& entry) { return entry.fd == handle && entry.revents != 0; });
}

EventSet::EventSet() : m_fd(::epoll_create1(EPOLL_CLOEXEC)) {}

EventSet::~EventSet()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool EventSet::add(int handle, std::uint64_t key)
{
    epoll_event event{};
    // Edge-triggered: news is reported when it arrives, not for as long as bytes remain. A reader
    // should therefore drain the handle, or the rest stays unannounced until more arrives.
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.u64 = key;
    return m_fd >= 0 && ::epoll_ctl(m_fd, EPOLL_CTL_ADD, handle, &event) == 0;
}

void EventSet::remove(int handle)
{
    epoll_event unused{};
    ::epoll_ctl(m_fd, EPOLL_CTL_DEL, handle, &unused);
}

void EventSet::takeReady(std::vector<std::uint64_t>& keys)
{
    std::array<epoll_event, 256> events;
    int count = 0;
    do {
        // A full batch may mean that more is waiting, so the loop asks again: 300 events come as
        // 256 and then 44, which ends it. A failure returns -1 and ends it too.
        count = ::epoll_wait(m_fd, events.data(), static_cast<int>(events.size()), 0);
        for (int i = 0; i < count; ++i) {
            keys.push_back(events[static_cast<std::size_t>(i)].data.u64);
        }
    } while (count == static_cast<int>(events.size()));
}

} // namespace os
