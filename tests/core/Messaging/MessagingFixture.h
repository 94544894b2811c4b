#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageCentral.h"
#include "core/StringDatabase.h"
#include "platform/kit/SingletonList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace MessagingTest {

// A message that counts its destruction and carries a number.
class TestMessage : public Core::Message {
public:
    TestMessage(std::uint32_t id, int value = 0) : Core::Message(id), value(value) { ++s_live; }
    ~TestMessage() override { --s_live; }

    int value;
    static inline std::atomic<int> s_live{0};
};

// Installs a fresh string database and message central for one test and removes them after.
class MessagingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestMessage::s_live = 0;
        m_strings = new Core::StringDatabase();
        m_previousStrings = Core::StringDatabase::singletonRecord().instance;
        Core::StringDatabase::singletonRecord().instance = m_strings;
        m_central = new Core::MessageCentral();
        m_previousCentral = Core::MessageCentral::installInstance(m_central);
    }
    void TearDown() override
    {
        Core::MessageCentral::installInstance(m_previousCentral);
        m_central->removeReference();
        Core::StringDatabase::singletonRecord().instance = m_previousStrings;
        m_strings->removeReference();
        EXPECT_EQ(TestMessage::s_live.load(), 0) << "a message outlived the test";
    }

    Core::MessageCentral& central() { return *m_central; }
    Core::StringDatabase& strings() { return *m_strings; }

private:
    Core::StringDatabase* m_strings = nullptr;
    void* m_previousStrings = nullptr;
    Core::MessageCentral* m_central = nullptr;
    Core::MessageCentral* m_previousCentral = nullptr;
};

} // namespace MessagingTest
