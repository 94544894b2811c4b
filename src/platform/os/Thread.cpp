/*
 * Wraps std::thread so that the new thread names itself, runs the body and then raises a shared
 * flag that finished reads without blocking.
 */
#include "platform/os/Thread.h"

#include <atomic>
#include <pthread.h>

namespace os {

namespace {
// The kernel keeps 15 characters and the terminator.
constexpr std::size_t kMaxNameLength = 15;
} // namespace

struct Thread::State {
    std::atomic<bool> finished{false};
};

Thread::Thread(std::string_view name, Body body)
    : m_state(std::make_shared<State>())
{
    // The lambda holds its own reference to the state, so the flag outlives a Thread that is moved
    // from or reassigned.
    m_thread = std::thread([state = m_state, name = std::string(name), body = std::move(body)] {
        setCurrentThreadName(name);
        body();
        state->finished.store(true, std::memory_order_release);
    });
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        // Assigning over a std::thread that is still joinable would end the program.
        join();
        m_state = std::move(other.m_state);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

Thread::~Thread() { join(); }

void Thread::join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool Thread::finished() const
{
    // Pairs with the release store: a caller that sees true also sees what the body wrote.
    return m_state == nullptr || m_state->finished.load(std::memory_order_acquire);
}

void setCurrentThreadName(std::string_view name)
{
    // pthread_setname_np refuses longer names outright, so the cut comes first.
    const std::string shortName(name.substr(0, kMaxNameLength));
    pthread_setname_np(pthread_self(), shortName.c_str());
}

std::string currentThreadName()
{
    char name[kMaxNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) {
        return {};
    }
    return name;
}

} // namespace os
