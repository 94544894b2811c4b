/*
 * Gives the network tests a replaced environment: SetUp() installs a new string database, a new
 * message central and a factory for scripted peers, and TearDown() puts the former ones back. A
 * test usually calls startedSystem(), feeds or inspects the connection through peer(), and
 * attaches an EventLog to see what the system posts. ManualClock replaces the global time source
 * for tests that depend on elapsed time. Much of the state is static, such as the clock value, the
 * prepared peer and the report lines, so these helpers suit one test at a time.
 */
#pragma once
#include "core/Messaging/MessageCentral.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "network/AddressMessage.h"
#include "network/DataMessage.h"
#include "network/GuidMessage.h"
#include "network/System.h"
#include "platform/net/GetTime.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"
#include "support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NetworkTest {

// One event a system posted on its queue.
struct Event {
    // The fields beyond code keep these defaults when the message is not of the class that carries
    // them, so a guid of 0 can also mean that no GUID came along.
    std::uint8_t code = 0;
    std::uint64_t guid = 0;
    std::string address;
    std::uint16_t port = 0;
    Core::RefPtr<Network::Message> payload;
};

// Records every event posted under a system's channel, in dispatch order.
class EventLog {
public:
    explicit EventLog(const Network::System& system)
    {
        // Subscriptions are made per key of code and channel, so catching everything takes one for
        // each of the 256 values a code can have. They hold this, so the log must stay at its
        // address while it is connected.
        for (int code = 0; code < 256; ++code) {
            m_connections.push_back(system.queue().connect(
                Network::NetMessage::key(static_cast<std::uint8_t>(code), system.channel()), this, &EventLog::onEvent));
        }
    }

    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Event& event : events) {
            out.push_back(event.code);
        }
        return out;
    }
    bool has(int code) const
    {
        for (const Event& event : events) {
            if (event.code == code) {
                return true;
            }
        }
        return false;
    }
    // The pointer leads into events, so it is no longer valid once another event is recorded or
    // the list is cleared.
    const Event* first(int code) const
    {
        for (const Event& event : events) {
            if (event.code == code) {
                return &event;
            }
        }
        return nullptr;
    }

    // Public so that a test can clear it between steps and compare just the events of the next
    // one.
    std::vector<Event> events;

private:
    void onEvent(const Core::Message& message)
    {
        // The keys subscribed above are all NetMessage keys, which is what this unchecked cast
        // relies on. The checks that follow are independent of each other, and a message matching
        // none of them is recorded by its code alone.
        const auto& net = static_cast<const Network::NetMessage&>(message);
        Event event;
        event.code = net.code();
        if (const auto* guid = dynamic_cast<const Network::GuidMessage*>(&message)) {
            event.guid = guid->guid();
        }
        if (const auto* address = dynamic_cast<const Network::AddressMessage*>(&message)) {
            event.address = address->address();
            event.port = address->port();
        }
        if (const auto* data = dynamic_cast<const Network::DataMessage*>(&message)) {
            event.payload = data->payloadMessage();
        }
        events.push_back(std::move(event));
    }

    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

// A clock the test moves by hand (milliseconds).
class ManualClock {
public:
    // The value is static and survives from one clock to the next, so it is set to 1000 again
    // here. The former source is kept and restored by the destructor, which is also why copying is
    // ruled out: a copy would restore it a second time.
    ManualClock() : m_previous(net::replaceTimeSource(&now)) { s_now = 1000; }
    ~ManualClock() { net::replaceTimeSource(m_previous); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(std::uint64_t ms) { s_now += ms; }
    static std::uint64_t now() { return s_now.load(); }

private:
    static inline std::atomic<std::uint64_t> s_now{1000};
    net::TimeSource m_previous;
};

// A fresh string database and message central, the reports recorded, and systems made over
// scripted peers unless a test says otherwise.
class NetworkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown() undoes these steps in reverse order. Each replacement is given a raw pointer,
        // so it is reset before the reference that owns the object is let go.
        m_strings = Core::makeRef<Core::StringDatabase>();
        m_replacedStrings.emplace(m_strings.get());
        m_central = Core::makeRef<Core::MessageCentral>();
        m_replacedCentral.emplace(m_central.get());
        m_previousFactory = net::RakPeerInterface::replaceFactory(&TestSupport::ScriptedPeer::create);
    }
    void TearDown() override
    {
        net::RakPeerInterface::replaceFactory(m_previousFactory);
        // Covers a peer that is still prepared when the test ends; deleting null does nothing. The
        // pointer is static, so it must be cleared or the next test would find a dangling one.
        delete TestSupport::ScriptedPeer::prepared();
        TestSupport::ScriptedPeer::prepared() = nullptr;
        m_replacedCentral.reset();
        m_central.reset();
        m_replacedStrings.reset();
        m_strings.reset();
    }

    // Reports raised so far that contain the text.
    static int reportsContaining(const std::string& text)
    {
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        int count = 0;
        for (const std::string& line : TestSupport::RecordedReports::lines()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // A started system over a scripted peer on port 2300.
    Core::RefPtr<Network::System> startedSystem(Network::System::Settings settings = {})
    {
        auto system = Core::makeRef<Network::System>();
        // The settings hold a pointer to the port, and start() writes the port it used through it,
        // so the variable is a member that outlives this call. It is set to 2300 each time because
        // an earlier start may have changed it; a port given by the caller is replaced.
        m_port = 2300;
        settings.port = &m_port;
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // one. After a failure the test goes on with a system that has not started.
        EXPECT_TRUE(system->start(settings));
        return system;
    }
    // Refers to the peer created last, so after a second startedSystem() it is the second system's
    // peer. One must have been created before the call.
    static TestSupport::ScriptedPeer& peer() { return *TestSupport::ScriptedPeer::last(); }

    TestSupport::RecordedReports m_reports;
    std::uint16_t m_port = 0;

private:
    Core::RefPtr<Core::StringDatabase> m_strings;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_replacedStrings;
    Core::RefPtr<Core::MessageCentral> m_central;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> m_replacedCentral;
    net::RakPeerInterface::Factory m_previousFactory = nullptr;
};

// The bytes of a payload message with the identifier and the rest.
inline Core::RefPtr<Network::Message> payload(std::uint8_t identifier, const std::vector<std::uint8_t>& rest,
                                              std::uint64_t target = 0)
{
    auto message = Core::makeRef<Network::Message>(identifier, 0);
    // An empty rest leaves a message of the identifier alone. With a rest, payload(140, {2}) gives
    // the bytes 140, 2. A target of 0 stays a broadcast.
    if (!rest.empty()) {
        message->append(rest.data(), static_cast<std::int32_t>(rest.size()), false);
    }
    message->target().guid = target;
    return message;
}

} // namespace NetworkTest
