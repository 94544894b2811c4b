/*
 * Raises SIGINT and SIGTERM in the test's own process and reads the flag. After unwatch() SIGTERM
 * kills again, so the last one is raised in a death test's child process.
 */
#include "platform/os/StopSignal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(StopSignal, InterruptAndTerminateOnlyRaiseTheFlagWhileWatched)
{
    os::StopSignal::reset();
    ASSERT_TRUE(os::StopSignal::watch());
    EXPECT_FALSE(os::StopSignal::requested());
    std::raise(SIGINT);
    EXPECT_TRUE(os::StopSignal::requested());
    os::StopSignal::reset();
    std::raise(SIGTERM);
    EXPECT_TRUE(os::StopSignal::requested());
    os::StopSignal::unwatch();
    os::StopSignal::reset();
    EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
