#pragma once
#include <atomic>
#include <cstdint>

namespace Core {

// Busy-wait lock of the message queues, id free lists and delegates: never sleeps, not
// re-entrant, held for a few instructions only.
class SpinInterLock {
public:
    void lock()
    {
        std::uint32_t expected = 0;
        while (!m_word.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            expected = 0;
        }
    }
    void unlock()
    {
        std::uint32_t expected = 1;
        m_word.compare_exchange_strong(expected, 0, std::memory_order_release);
    }
    bool isHeld() const { return m_word.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<std::uint32_t> m_word{0};
};

} // namespace Core
