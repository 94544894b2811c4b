#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <poll.h>

namespace os {

// A handle that another thread raises to end a wait: it is readable (see Poller) from the
// first raise until it is cleared. Safe to raise from any thread; clearing one that was not
// raised costs no system call.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();
    // Takes the raises so far back; true when there was one.
    bool clear();
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_raised{false};
};

// Waits for the first of a set of system handles (sockets, folder watches, wake signals) to
// become ready, or for a time to pass. The set is gathered anew before every wait.
class Poller {
public:
    // No bound: the wait lasts until a handle is ready.
    static constexpr std::int32_t kNoLimit = -1;

    // Forgets the handles and the bound of the previous wait.
    void clear();
    // The wait ends once the handle has bytes to read (or its peer closed, or it failed).
    // With `ready`, the wait stores there whether the handle was ready at its end; it must
    // stay valid until then.
    void watchRead(int handle, bool* ready = nullptr);
    // The wait ends once the handle takes bytes to send (or failed).
    void watchWrite(int handle);
    // The wait ends after at most this many milliseconds; the smallest bound given wins.
    void limitWaitMs(std::int32_t milliseconds);
    std::int32_t waitLimitMs() const { return m_limitMs; }
    std::size_t handleCount() const { return m_entries.size(); }

    // Waits until a handle is ready or the bound has passed; the number of ready handles
    // (0 after the bound, or when a signal broke the wait off).
    int wait();
    // Whether the handle was ready at the end of the last wait.
    bool isReady(int handle) const;
    // The same for the handle given in the order of the watch calls.
    bool isReadyAt(std::size_t index) const { return index < m_entries.size() && m_entries[index].revents != 0; }

private:
    std::vector<pollfd> m_entries;
    std::vector<bool*> m_readyFlags; // one per entry, null for none
    std::int32_t m_limitMs = kNoLimit;
};

// Tells which of many handles have news, without asking each one: a handle is reported once
// after bytes arrive on it (or its peer closed, or it failed), and again only after more
// arrive. Its own handle (see Poller) is readable while news waits to be taken. A handle
// leaves the set when it is closed.
class EventSet {
public:
    EventSet();
    ~EventSet();
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;

    // Reports the handle under the key from now on; false when the system refuses.
    bool add(int handle, std::uint64_t key);
    // Reports the handle no more (closing it does so too).
    void remove(int handle);
    // Appends the keys of the handles with news since the last call; never waits.
    void takeReady(std::vector<std::uint64_t>& keys);
    int handle() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace os
