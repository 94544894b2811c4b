#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace os {

// A thread with a name that debuggers and tools show (at most 15 characters are kept).
// Destroying a thread that is still running waits for it.
class Thread {
public:
    using Body = std::function<void()>;

    Thread() = default;
    Thread(std::string_view name, Body body);
    Thread(Thread&& other) noexcept = default;
    // Waits for the thread this object held before taking the other one.
    Thread& operator=(Thread&& other) noexcept;
    ~Thread();

    bool joinable() const { return m_thread.joinable(); }
    void join();
    // True once the body has returned (and for an object without a thread).
    bool finished() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Names the calling thread.
void setCurrentThreadName(std::string_view name);
// The calling thread's name as the operating system keeps it.
std::string currentThreadName();

} // namespace os
