/*
 * Gives messaging tests a string database and a message central of their own, so state from one
 * test cannot leak into the next. Test bodies reach both through accessors, while messages they
 * create add to a shared live count that SetUp zeroes and TearDown expects back at zero.
 */
#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageCentral.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace MessagingTest {

// A message that counts its destruction and carries a number.
class TestMessage : public Core::Message {
public:
    TestMessage(std::uint32_t id, int value = 0) : Core::Message(id), value(value) { ++s_live; }
    ~TestMessage() override { --s_live; }

    int value;
    // Atomic because tests create messages on several threads at once.
    static inline std::atomic<int> s_live{0};
};

// Installs a fresh string database and message central for one test and removes them after.
class MessagingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestMessage::s_live = 0;
        m_strings = Core::makeRef<Core::StringDatabase>();
        m_replacedStrings.emplace(m_strings.get());
        m_central = Core::makeRef<Core::MessageCentral>();
        m_replacedCentral.emplace(m_central.get());
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: a replacement ends before the reference behind it is dropped.
        // The live count is checked last, after the central has been let go.
        m_replacedCentral.reset();
        m_central.reset();
        m_replacedStrings.reset();
        m_strings.reset();
        EXPECT_EQ(TestMessage::s_live.load(), 0) << "a message outlived the test";
    }

    Core::MessageCentral& central() { return *m_central; }
    Core::StringDatabase& strings() { return *m_strings; }

private:
    Core::RefPtr<Core::StringDatabase> m_strings;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_replacedStrings;
    Core::RefPtr<Core::MessageCentral> m_central;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> m_replacedCentral;
};

} // namespace MessagingTest
