#pragma once
// A client object with what the options and the controls use: its message queue, the control
// configuration, the user options and the platform a test gives it. The messages posted to its
// queue are recorded by id, in order.
#include "ClientDataDouble.h"

#include "client/ControlConfig.h"
#include "client/ControlDescriptions.h"
#include "client/UserOptions.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OptionsTest {

class OptionsClient final : public ClientTest::ClientDataDouble {
public:
    OptionsClient() : m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue()))
    {
        messageQueue = m_queue.get();
        for (const std::uint32_t id : {std::uint32_t(Client::UserOptions::kOptionsChangedId),
                                       std::uint32_t(Client::ControlConfig::kDefaultsLoadedId),
                                       std::uint32_t(Client::ControlDescriptions::kLoadedId)}) {
            m_recorders.push_back(m_queue->connect(id, this, &OptionsClient::record));
        }
    }
    ~OptionsClient() override
    {
        options.reset();
        controls.release();
        m_recorders.clear();
    }

    Client::UserOptions* getUserOptions() override { return &options; }
    Client::ControlConfig* getControlConfig() override { return &controls; }

    // Hands the queued messages to their handlers.
    void dispatch() { m_queue->dispatchAll(); }
    std::size_t count(std::uint32_t id) const
    {
        return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), id));
    }

    Client::ControlConfig controls;
    Client::UserOptions options;
    std::vector<std::uint32_t> posted;

private:
    void record(const Core::Message& message) { posted.push_back(message.id()); }

    Core::RefPtr<Core::MessageQueue> m_queue;
    std::vector<Core::MessageQueue::ConnectionRef> m_recorders;
};

} // namespace OptionsTest
