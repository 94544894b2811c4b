/*
 * Gives lobby tests a recording client and a fixture that runs net::LobbyServer in the test
 * process, with its own string database and message central. SetUp puts the two instances in place
 * before it starts the server, and TearDown undoes this in reverse. A test waits through until(),
 * whose rounds update the server first and then run the test's own step, and afterwards reads what
 * arrived from the client's lists.
 */
#pragma once
// The lobby service in this process on 127.0.0.1 (a port the system chooses) and what a lobby
// client needs around it: a string database and a message central.
#include "core/Messaging/MessageCentral.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/lobby/LobbyServer.h"
#include "services/integration/ClientApp.h"
#include "services/integration/Matchmaking/ProcessRequests.h"
#include "support/Loopback.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace IntegrationTest {

// A client of the lobby processes that records what it hears.
class RecordingClientApp : public Integration::ClientApp {
public:
    struct Result {
        int kind;
        std::uint32_t code;
        std::shared_ptr<Integration::ProcessCallbackBase> request;
    };
    struct Ended {
        int kind;
        bool cancelled;
        bool operator==(const Ended&) const = default;
    };

    bool onProcessResult(int kind, std::uint32_t code,
                         const std::shared_ptr<Integration::ProcessCallbackBase>& request) override
    {
        results.push_back(Result{kind, code, request});
        // Without holdRequests the entry keeps its kind and code but drops its reference, so the
        // list does not lengthen the request's life. The same flag is the return value, so a test
        // sets it before the result arrives.
        if (!holdRequests) {
            results.back().request.reset();
        }
        return holdRequests;
    }
    void onProcessEnded(int kind, bool cancelled) override { ended.push_back(Ended{kind, cancelled}); }

    bool holdRequests = false;
    std::vector<Result> results;
    std::vector<Ended> ended;
};

class LobbyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strings = Core::makeRef<Core::StringDatabase>();
        // The replacement is built from the raw pointer, so m_strings is filled before it and
        // reset after it; the message central follows the same rule.
        m_replacedStrings.emplace(m_strings.get());
        m_central = Core::makeRef<Core::MessageCentral>();
        m_replacedCentral.emplace(m_central.get());
        net::RakPeerInterface::replaceFactory(nullptr);
        net::LobbyServer::Settings settings;
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        // If the start fails, gtest skips the test body but still calls TearDown.
        ASSERT_TRUE(lobby.start(settings));
    }
    void TearDown() override
    {
        lobby.shutdown();
        m_replacedCentral.reset();
        m_central.reset();
        m_replacedStrings.reset();
        m_strings.reset();
    }

    // Updates the service and the step until the condition holds.
    bool until(const std::function<bool()>& condition, const std::function<void()>& step)
    {
        return TestSupport::pollUntil(condition, [&] {
            lobby.update();
            step();
        });
    }

    net::LobbyServer lobby;

private:
    Core::RefPtr<Core::StringDatabase> m_strings;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_replacedStrings;
    Core::RefPtr<Core::MessageCentral> m_central;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> m_replacedCentral;
};

} // namespace IntegrationTest
