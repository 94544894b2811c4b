#pragma once
// A server over rule tables of its own, with its queues owned as an initialised server has them.
#include "core/RefPtr.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ServerTest {

class ServerFixture : public ::testing::Test {
protected:
    ServerFixture()
    {
        m_server.sendQueue().setOwner(&m_server);
        m_server.receiveQueue().setOwner(&m_server);
        m_server.eventQueue().setServer(&m_server);
    }

    // What one flush of the send queue writes.
    std::vector<std::uint8_t> flush()
    {
        std::vector<std::uint8_t> stream;
        m_server.sendQueue().flush(stream);
        return stream;
    }

    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Server::ServerData m_server{*m_rules};
};

} // namespace ServerTest
