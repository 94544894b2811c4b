// The server's send queue (actions applied on the server, written in the order they were
// applied) and its receive queue (request classes by number; an own stream with a number without
// one is fatal, a peer's is refused).
#include "server/ServerFixture.h"

#include "core/Report.h"
#include "platform/os/Fatal.h"
#include "server/Engine/SystemActions.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ServerTest::ServerFixture;

class ActionQueueTest : public ServerFixture {};

TEST_F(ActionQueueTest, AnActionInForceAtOnceIsWrittenAheadOfPendingOnes)
{
    m_server.sendQueue().push(new Server::ServerActionSystemFailure());
    m_server.sendQueue().push(new Server::ServerActionSystemSpeed(m_server, 2));
    m_server.sendQueue().push(new Server::ServerActionSystemTime(0x01020304));
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u);
    EXPECT_EQ(m_server.simulation().timer().speedIndex(), 2) << "in force before it is written";
    EXPECT_EQ(flush(), (Bytes{0x83, 0x02, 0x85, 0x04, 0x03, 0x02, 0x01, 0x87}));
    EXPECT_TRUE(m_server.sendQueue().empty());
    EXPECT_TRUE(flush().empty());
}

TEST_F(ActionQueueTest, ActionsQueuedWhileOneIsAppliedFollowItInTheSameFlush)
{
    // The pause action queues what the clients see of it when it is applied.
    m_server.sendQueue().push(new Server::ServerActionSystemPause(4, m_server, true));
    m_server.sendQueue().push(new Server::ServerActionSystemFailure());
    EXPECT_EQ(flush(), (Bytes{0x81, 0x87, 0x82, 0x01}));
}

TEST_F(ActionQueueTest, WithoutAnOwnerNothingIsWritten)
{
    m_server.sendQueue().setOwner(nullptr);
    m_server.sendQueue().push(new Server::ServerActionSystemFailure());
    m_server.sendQueue().push(nullptr);
    EXPECT_TRUE(flush().empty());
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u) << "it waits for an owner";
    m_server.sendQueue().setOwner(&m_server);
    EXPECT_EQ(flush(), (Bytes{0x87}));
}

TEST_F(ActionQueueTest, ActionsAppliedAndDiscardedAreNeverWritten)
{
    m_server.sendQueue().push(new Server::ServerActionSystemPause(4, m_server, true));
    m_server.sendQueue().applyAndDiscard();
    EXPECT_EQ(m_server.pauseReasons(), 5u);
    EXPECT_TRUE(flush().empty());
}

TEST_F(ActionQueueTest, ARequestNumberWithoutAClassEndsAnOwnStreamAndRefusesAPeers)
{
    const Bytes unknown{117};
    EXPECT_EXIT(m_server.receiveQueue().deserialize(unknown, m_server.translation()),
                ::testing::ExitedWithCode(os::kFatalExitCode), "m_Creators\\[117\\] == HK_NULL");
    const Bytes developer{116};
    const auto refused = m_server.receiveQueue().deserializePeer(developer, m_server.translation());
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(m_server.receiveQueue().empty());
}

} // namespace
