// The local clock the process reads its time of day from: an installed clock answers in place of
// the system's until it is taken away again. The system's clock itself is not read here.
#include "platform/os/LocalClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class FixedClock : public os::LocalClock {
public:
    explicit FixedClock(std::optional<os::LocalTime> time) : m_time(time) {}
    std::optional<os::LocalTime> now() const override { return m_time; }

private:
    std::optional<os::LocalTime> m_time;
};

TEST(LocalClock, AnInstalledClockAnswersUntilItIsTakenAway)
{
    const os::LocalClock* system = &os::LocalClock::instance();
    os::LocalClock::replaceInstance(std::make_unique<FixedClock>(os::LocalTime{12, 59, 30}));
    EXPECT_NE(&os::LocalClock::instance(), system);
    const std::optional<os::LocalTime> time = os::LocalClock::instance().now();
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(time->hour, 12);
    EXPECT_EQ(time->minute, 59);
    EXPECT_EQ(time->second, 30);

    os::LocalClock::replaceInstance(std::make_unique<FixedClock>(std::nullopt));
    EXPECT_FALSE(os::LocalClock::instance().now().has_value()) << "a clock that cannot be read";

    os::LocalClock::replaceInstance(nullptr);
    EXPECT_EQ(&os::LocalClock::instance(), system) << "the system's clock again";
}

} // namespace
