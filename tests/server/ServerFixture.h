#pragma once
// A server over rule tables of its own, with its queues owned as an initialised server has them,
// applying its rules with blank maps unless the test hands it its own (setNavMap, setNames).
#include "core/RefPtr.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/BlankMaps.h"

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
        m_server.eventQueue().setServer(&m_server);
        m_server.setNavMap(m_blank.navMap.get());
        m_server.setNames(m_blank.names.get());
    }

    // What one flush of the send queue writes.
    std::vector<std::uint8_t> flush()
    {
        std::vector<std::uint8_t> stream;
        m_server.sendQueue().flush(stream);
        return stream;
    }

    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    TestSupport::BlankMaps m_blank;
    Server::ServerData m_server{*m_rules};
};

} // namespace ServerTest
