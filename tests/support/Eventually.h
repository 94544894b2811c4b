#pragma once
// Waits for a condition that another thread brings about: polls it with a short pause between
// polls and gives up at a generous deadline, failing with what it waited for.
//
//     ASSERT_TRUE(TestSupport::eventually([&] { return queue.size() == 3; }, "three queued messages"));
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace TestSupport {

inline constexpr std::chrono::milliseconds kEventuallyTimeout{30000};

template <class Condition>
::testing::AssertionResult eventually(Condition condition, std::string_view what,
                                      std::chrono::milliseconds timeout = kEventuallyTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition() ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure()
                                     << "gave up after " << timeout.count() << " ms waiting for " << what;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

} // namespace TestSupport
