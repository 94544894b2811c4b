/*
 * Covers two services of the message central: handing out dynamic message numbers per key and
 * looking up channels by name. Numbers come from the released ones first and from a rising counter
 * otherwise, while a channel appears with its first queue and is dropped with its last. Further
 * tests check the fatal exits, the singleton record that creates and releases the central, and
 * allocation from several threads.
 */
#include "MessagingFixture.h"

#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/TsError.h"
#include "platform/kit/Error.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Fatal.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using Core::MessageCentral;
using MessagingTest::MessagingFixture;

using MessageCentralTest = MessagingFixture;

TEST_F(MessageCentralTest, DynamicNumbersStartAtOneAndReuseTheOldestReleasedFirst)
{
    EXPECT_EQ(central().allocDynamicId(1), 1u);
    EXPECT_EQ(central().allocDynamicId(1), 2u);
    central().releaseDynamicId(1, 1);
    EXPECT_EQ(central().allocDynamicId(1), 1u);
    EXPECT_EQ(central().allocDynamicId(1), 3u);

    EXPECT_EQ(central().allocDynamicId(9), 1u) << "one counter per key";
    central().releaseDynamicId(1, 3);
    central().releaseDynamicId(1, 2);
    // 3 was released before 2, so it comes back first; with none left over, the counter goes on at
    // 4.
    EXPECT_EQ(central().allocDynamicId(1), 3u);
    EXPECT_EQ(central().allocDynamicId(1), 2u);
    EXPECT_EQ(central().allocDynamicId(1), 4u);
}

TEST_F(MessageCentralTest, ReleasingForAKeyThatNeverHadANumberIsTheKitError)
{
    central().allocDynamicId(1);
    // EXPECT_EXIT runs the statement in a child process, so the replaced kit::Error instance and
    // the exit do not affect this one.
    EXPECT_EXIT(
        {
            kit::Error::replaceInstance(std::make_unique<Core::TsError>());
            central().releaseDynamicId(2, 1);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "\\.\\\\Messaging\\\\MessageCentral\\(115\\): \\[12345678\\] Error : "
        "Releasing a dynamic ID that is not registered!\n");
}

TEST_F(MessageCentralTest, RunningOutOfNumbersIsFatalInsteadOfReusingALiveId)
{
    // Takes every number there is. After that only a released one can be had: 700 is given back
    // and taken again, and the next request finds nothing.
    for (std::uint32_t expected = 1; expected <= MessageCentral::kMaxDynamicNumber; ++expected) {
        ASSERT_EQ(central().allocDynamicId(3), expected);
    }
    central().releaseDynamicId(3, 700);
    EXPECT_EQ(central().allocDynamicId(3), 700u) << "a released number is still available";
    EXPECT_EXIT(central().allocDynamicId(3), ::testing::ExitedWithCode(os::kFatalExitCode),
                "Error in 'Core::MessageCentral::allocDynamicId' :\n"
                "All 65535 dynamic message numbers of type 3 are in use!\n");
}

TEST_F(MessageCentralTest, ChannelsAreNamedByInternedNamesAndDroppedWhenEmpty)
{
    const std::size_t before = strings().size();
    // A separate buffer, so that comparing pointers below shows that the channel does not keep the
    // caller's string.
    std::string name = "Sound";
    // The raw new leaves one reference with the test, so removeReference below destroys the queue
    // at a chosen point.
    Core::MessageQueue* a = new Core::MessageQueue(name.c_str());
    Core::MessageChannel* channel = central().findChannel("Sound");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(strings().size(), before + 1);
    EXPECT_NE(channel->name(), name.c_str());
    EXPECT_EQ(a->channel(), channel);

    // Joining twice keeps one membership.
    EXPECT_EQ(central().joinChannel(a, "Sound"), channel);
    EXPECT_EQ(channel->memberCount(), 1u);

    Core::RefPtr<Core::MessageChannel> held(channel);
    a->removeReference();
    EXPECT_EQ(central().findChannel("Sound"), nullptr);
    EXPECT_EQ(held->memberCount(), 0u) << "a channel lives while a reference holds it";
}

TEST(MessageCentralSingleton, RecordCreatesAndReleasesTheCentral)
{
    kit::SingletonRecord& record = MessageCentral::singletonRecord();
    EXPECT_STREQ(record.name, "MessageCentral");
    ASSERT_NE(record.create, nullptr);
    // create returns an object with one reference for the caller; release gives it back at the
    // end, after the slot has dropped its own.
    void* made = record.create();
    auto* central = static_cast<MessageCentral*>(made);
    EXPECT_EQ(central->referenceCount(), 1);
    EXPECT_EQ(central->allocDynamicId(1), 1u);

    {
        const TestSupport::ReplacedInstance<MessageCentral> replaced(central);
        EXPECT_EQ(MessageCentral::instance(), central);
        EXPECT_EQ(central->referenceCount(), 2) << "the slot holds a reference";
    }
    EXPECT_NE(MessageCentral::instance(), central);
    record.release(made);
}

TEST_F(MessageCentralTest, ConcurrentAllocationsNeverHandOutANumberTwice)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // One vector per thread, so the threads append without a lock.
    std::vector<std::vector<std::uint32_t>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, &kept, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::uint32_t n = central().allocDynamicId(1);
                // Even rounds give the number back for reuse, odd rounds keep it. That leaves 4 *
                // 1000 numbers that were not released, so a repeated one would make the set
                // smaller than the total.
                if (i % 2 == 0) {
                    central().releaseDynamicId(1, n);
                } else {
                    kept[t].push_back(n);
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<std::uint32_t> all;
    std::size_t total = 0;
    for (const auto& numbers : kept) {
        all.insert(numbers.begin(), numbers.end());
        total += numbers.size();
    }
    EXPECT_EQ(all.size(), total);
}

} // namespace
